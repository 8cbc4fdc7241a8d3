// PNG through libpng: the chunks Qt drops on reading, and a writer that keeps metadata and uses both cores.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

// Reads the metadata a PNG carries in its chunks before the pixels, each part on its own: one that cannot be read,
// or would take the metadata past kMaxMetadataBytes, is left out and added to `losses`.
void ReadPngMetadata(const QString& path, ImageMetadata* metadata, MetadataLosses* losses);

// Decodes a grey or RGB PNG with a key colour (tRNS), whose key Qt's reader loses or, at 16 bits, misreads: as
// ARGB32, or RGBA64 at 16 bits, the key colour transparent. Null for any other file, and on failure.
QImage DecodePngWithKeyColour(const QString& path);

// Decodes a PNG with Qt's reader, as stored, telling `progress` how much of the file it has read. Null on failure.
QImage DecodePng(const QString& path, CodecProgress* progress = nullptr);

// Writes `image` with its metadata; the rows are filtered as libpng would, on both cores, and compressed by libdeflate.
// What of the metadata the PNG cannot take is added to `losses`. Tells `progress` the rows filtered (the first half)
// and the compressed data written (the second).
bool EncodePng(const QImage& image, const ImageMetadata& metadata, QIODevice& device, MetadataLosses* losses = nullptr,
               CodecProgress* progress = nullptr);

} // namespace voska
