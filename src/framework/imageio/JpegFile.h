// JPEG through libjpeg-turbo: decoding straight into the document's pixel format, encoding with metadata.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>

#include <vector>

class QIODevice;

namespace voska {

enum class Status;
struct PixelDamage;

// Encodes with full-resolution chroma at `quality` 0..100, with whatever of `metadata` a JPEG can hold; what it
// cannot hold is added to `losses`. Tells `progress` the rows written.
bool EncodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device,
                MetadataLosses* losses = nullptr, CodecProgress* progress = nullptr);

// Decodes a grey or colour JPEG as stored, not turned upright. Null with `status` UnknownImageFormat for a
// file it leaves to Qt's reader (CMYK, unreadable headers), OutOfMemory when the picture is too large to decode.
// A cut-off or damaged file decodes with the rows from the damage on made up, which `damage` describes. Tells
// `progress` the rows decoded.
QImage DecodeJpeg(const QString& path, Status* status, PixelDamage* damage, CodecProgress* progress = nullptr);

} // namespace voska
