// TIFF: Qt writes the pixels, Exiv2 puts the metadata into the tags.
#pragma once

#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

// `quality` -1 for the writer's default. The metadata comes from `metadata` only, not from the image's texts or
// colour space; what is left out is added to `losses` (which may be null).
bool EncodeTiff(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses);

} // namespace voska
