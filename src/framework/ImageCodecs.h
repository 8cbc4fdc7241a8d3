// The image encoders the program can write, in the order it lists them, and the writers behind them.
#pragma once

#include <QImage>
#include <span>

class QIODevice;

namespace voska {

enum class ImageFormatId { None, Bmp, Jpeg, Gif, Tiff, Png };

struct ImageCodecInfo {
    ImageFormatId FormatID;
    const char* FilenameExtension; // upper-case patterns separated by ";"
};

std::span<const ImageCodecInfo> ImageEncoders();

// Encodes `image` into `device`; `quality` 0..100, or -1 for the encoder's default. False on failure.
bool EncodeImage(const QImage& image, ImageFormatId format, int quality, QIODevice& device);

bool EncodeJpeg(const QImage& image, int quality, QIODevice& device);
bool EncodeGif(const QImage& image, QIODevice& device);

} // namespace voska
