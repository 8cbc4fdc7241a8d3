// GIF through giflib; Qt has no GIF writer.
#pragma once

#include <QImage>

class QIODevice;

namespace voska {

// Writes `image` with its colours quantised to one 256-entry palette. GIF holds no metadata.
bool EncodeGif(const QImage& image, QIODevice& device);

} // namespace voska
