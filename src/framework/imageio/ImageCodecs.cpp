// The encoder list, the encoders that Qt itself writes (BMP), and turning pictures upright.
#include "framework/imageio/ImageCodecs.h"

#include "framework/imageio/GifFile.h"
#include "framework/imageio/HeifFile.h"
#include "framework/imageio/JpegFile.h"
#include "framework/imageio/PngFile.h"
#include "framework/imageio/TiffFile.h"
#include "framework/imageio/WebpFile.h"

#include <QImageWriter>
#include <QTransform>

namespace voska {

std::span<const ImageCodecInfo> ImageEncoders()
{
    static const ImageCodecInfo encoders[] = {
        {ImageFormatId::Bmp, "*.BMP;*.DIB;*.RLE"},
        {ImageFormatId::Jpeg, "*.JPG;*.JPEG;*.JPE;*.JFIF"},
        {ImageFormatId::Gif, "*.GIF"},
        {ImageFormatId::Tiff, "*.TIF;*.TIFF"},
        {ImageFormatId::Png, "*.PNG"},
        {ImageFormatId::Heif, "*.HEIC;*.HEIF"},
        {ImageFormatId::Avif, "*.AVIF"},
        {ImageFormatId::Webp, "*.WEBP"},
    };
    return encoders;
}

namespace {

// Visually the same photo, where the file does not say otherwise.
constexpr int kDefaultModernQuality = 90;

bool EncodeWithQt(const QImage& image, const char* format, int quality, QIODevice& device)
{
    QImageWriter writer(&device, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

} // namespace

bool EncodeImage(const QImage& image, ImageFormatId format, int quality, const ImageMetadata& metadata,
                 QIODevice& device, MetadataLosses* losses, CodecProgress* progress)
{
    switch (format) {
    case ImageFormatId::Jpeg:
        return EncodeJpeg(image, quality < 0 ? 75 : quality, metadata, device, losses, progress);
    case ImageFormatId::Png:
        return EncodePng(image, metadata, device, losses, progress);
    case ImageFormatId::Tiff:
        return EncodeTiff(image, quality, metadata, device, losses);
    case ImageFormatId::Heif:
    case ImageFormatId::Avif:
        return EncodeHeif(image, format == ImageFormatId::Heif ? HeifCodec::Hevc : HeifCodec::Av1,
            quality < 0 ? kDefaultModernQuality : quality, metadata, device, losses);
    case ImageFormatId::Webp:
        return EncodeWebp(image, quality < 0 ? kDefaultModernQuality : quality, metadata, device, losses, progress);
    case ImageFormatId::Gif: // GIF and BMP hold no metadata; it is left out, as other tools do
        return EncodeGif(image, device);
    case ImageFormatId::Bmp:
        return EncodeWithQt(image, "bmp", quality, device);
    case ImageFormatId::None:
        break;
    }
    return false;
}

QImage Upright(const QImage& image, int orientation)
{
    // EXIF's orientations as a mirroring followed by a quarter turn clockwise, the order Qt's reader applies.
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5;
    const bool quarterTurn = orientation >= 5 && orientation <= 7;
    if (orientation == 8)
        return image.transformed(QTransform().rotate(270));
    QImage upright = mirror || flip ? image.mirrored(mirror, flip) : image;
    return quarterTurn ? upright.transformed(QTransform().rotate(90)) : upright;
}

} // namespace voska
