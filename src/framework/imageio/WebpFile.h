// WebP files written through libwebp, with their EXIF, XMP and colour profile chunks.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

// The largest width and height a WebP holds.
constexpr int kMaxWebpSide = 16383;

// Whether the WebP in `file` stores its pixels losslessly (a VP8L bitstream); false for anything else.
bool IsLosslessWebp(QIODevice& file);

// Encodes `image` lossy at `quality` (0..100), or losslessly when `metadata.lossless`, with the metadata chunks.
// False on failure, and for a picture wider or higher than kMaxWebpSide.
bool EncodeWebp(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses, CodecProgress* progress);

} // namespace voska
