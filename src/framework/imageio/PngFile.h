// PNG through libpng: the chunks Qt drops on reading, and a writer that keeps metadata and uses both cores.
#pragma once

#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

// Adds the chunks that Exiv2 does not read to `metadata`: the colorimetry, and eXIf when Exiv2 found no EXIF.
void ReadPngMetadata(const QString& path, ImageMetadata* metadata);

// Decodes a grey or RGB PNG with a key colour (tRNS), whose key Qt's reader loses or, at 16 bits, misreads: as
// ARGB32, or RGBA64 at 16 bits, the key colour transparent. Null for any other file, and on failure.
QImage DecodePngWithKeyColour(const QString& path);

// Writes `image` with its metadata; the rows are filtered as libpng would, on both cores, and compressed by libdeflate.
bool EncodePng(const QImage& image, const ImageMetadata& metadata, QIODevice& device);

} // namespace voska
