// PNG through libpng: the chunks Qt drops on reading, and a writer that keeps metadata and uses both cores.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

// The metadata chunks of a PNG before its pixels, each read on its own: one that cannot be read, or would take the
// metadata past kMaxMetadataBytes, is left out and noted in `losses`.
struct PngMetadataChunks {
    QByteArray exif;                                     // eXIf
    QByteArray icc;                                      // iCCP, inflated, not checked
    std::vector<std::pair<QByteArray, QByteArray>> texts; // tEXt, zTXt and iTXt: keyword, UTF-8 text
    PngColorimetry colorimetry;
    MetadataLosses losses;
};
PngMetadataChunks ReadPngChunks(const QString& path);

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
