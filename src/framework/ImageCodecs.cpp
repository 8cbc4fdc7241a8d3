// The encoder list and the encoders that Qt itself writes.
#include "framework/ImageCodecs.h"

#include <QImageWriter>

namespace voska {

// Lists the writable formats with their file patterns and sends a picture to the encoder for its
// format: JPEG and GIF have their own functions, while BMP, TIFF and PNG go through QImageWriter.
std::span<const ImageCodecInfo> ImageEncoders()
{
    static const ImageCodecInfo encoders[] = {
        {ImageFormatId::Bmp, "*.BMP;*.DIB;*.RLE"},
        {ImageFormatId::Jpeg, "*.JPG;*.JPEG;*.JPE;*.JFIF"},
        {ImageFormatId::Gif, "*.GIF"},
        {ImageFormatId::Tiff, "*.TIF;*.TIFF"},
        {ImageFormatId::Png, "*.PNG"},
    };
    return encoders;
}

bool EncodeImage(const QImage& image, ImageFormatId format, int quality, QIODevice& device)
{
    const char* qtFormat = nullptr;
    switch (format) {
    case ImageFormatId::Jpeg:
        // Any negative quality becomes 75 for JPEG; 0 is a real setting and is passed on.
        return EncodeJpeg(image, quality < 0 ? 75 : quality, device);
    case ImageFormatId::Gif:
        return EncodeGif(image, device);
    case ImageFormatId::Bmp:
        qtFormat = "bmp";
        break;
    case ImageFormatId::Tiff:
        qtFormat = "tiff";
        break;
    case ImageFormatId::Png:
        qtFormat = "png";
        break;
    case ImageFormatId::None:
        return false;
    }
    QImageWriter writer(&device, qtFormat);
    // A negative quality is not set, which leaves the writer's own default in force.
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

} // namespace voska
