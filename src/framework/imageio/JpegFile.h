// JPEG through libjpeg-turbo: decoding straight into the document's pixel format, encoding with metadata.
#pragma once

#include "framework/imageio/ImageMetadata.h"

#include <QImage>

class QIODevice;

namespace voska {

enum class Status;

// Encodes with full-resolution chroma at `quality` 0..100, with whatever of `metadata` a JPEG can hold.
bool EncodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device);

// Decodes a grey or colour JPEG as stored, not turned upright. Null with `status` UnknownImageFormat for a
// file it leaves to Qt's reader (CMYK, damaged), OutOfMemory when the picture is too large to decode.
QImage DecodeJpeg(const QString& path, Status* status);

// The extended XMP packet of a JPEG, for the GUID its main packet names; empty when the file holds no complete one.
QByteArray ReadExtendedXmp(const QString& path, const QByteArray& guid);

} // namespace voska
