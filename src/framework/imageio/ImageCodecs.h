// The image decoders and encoders the program uses, the encoders in the order it lists them.
#pragma once

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <QImage>
#include <span>

class QIODevice;

namespace voska {

enum class ImageFormatId { None, Bmp, Jpeg, Gif, Tiff, Png, Heif, Avif, Webp };

struct ImageCodecInfo {
    ImageFormatId FormatID;
    const char* FilenameExtension; // upper-case patterns separated by ";"
};

std::span<const ImageCodecInfo> ImageEncoders();

// Encodes `image` into `device` with whatever of `metadata` the format can hold, and adds to `losses` what it
// cannot; `quality` 0..100, or -1 for the encoder's default. False on failure. JPEG, PNG and WebP tell `progress` how
// far they have come.
bool EncodeImage(const QImage& image, ImageFormatId format, int quality, const ImageMetadata& metadata,
                 QIODevice& device, MetadataLosses* losses = nullptr, CodecProgress* progress = nullptr);

// Turns a picture stored in an EXIF orientation (2 to 8) upright.
QImage Upright(const QImage& image, int orientation);

} // namespace voska
