// TIFF: Qt writes the pixels, Exiv2 puts the metadata into the tags.
#pragma once

#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

// The tags that say where and how a TIFF stores its own pixels: copied into another file they would describe
// nothing there, and a decoder needs them however large they are.
bool IsTiffPixelLayoutTag(quint16 tag);

// `quality` -1 for the writer's default. The metadata comes from `metadata` only, not from the image's texts or
// colour space; what is left out is added to `losses` (which may be null).
bool EncodeTiff(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses);

} // namespace voska
