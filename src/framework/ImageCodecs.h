// The image decoders and encoders the program uses, the encoders in the order it lists them.
#pragma once

#include "framework/ImageMetadata.h"

#include <QImage>
#include <span>

class QIODevice;

namespace voska {

enum class Status;

enum class ImageFormatId { None, Bmp, Jpeg, Gif, Tiff, Png };

struct ImageCodecInfo {
    ImageFormatId FormatID;
    const char* FilenameExtension; // upper-case patterns separated by ";"
};

std::span<const ImageCodecInfo> ImageEncoders();

// Encodes `image` into `device` with whatever of `metadata` the format can hold; `quality` 0..100, or -1 for the
// encoder's default. False on failure.
bool EncodeImage(const QImage& image, ImageFormatId format, int quality, const ImageMetadata& metadata, QIODevice& device);

bool EncodeJpeg(const QImage& image, int quality, const ImageMetadata& metadata, QIODevice& device);
bool EncodeGif(const QImage& image, QIODevice& device);

// Decodes a grey or colour JPEG as stored, not turned upright. Null with `status` UnknownImageFormat for a
// file it leaves to Qt's reader (CMYK, damaged), OutOfMemory when the picture is too large to decode.
QImage DecodeJpeg(const QString& path, Status* status);

// The extended XMP packet of a JPEG, for the GUID its main packet names; empty when the file holds no complete one.
QByteArray ReadExtendedXmp(const QString& path, const QByteArray& guid);

// Turns a picture stored in an EXIF orientation (2 to 8) upright.
QImage Upright(const QImage& image, int orientation);

} // namespace voska
