// Metadata through Exiv2, and the PNG chunks that Exiv2 does not know through libpng.
#include "framework/ImageMetadata.h"

#include "framework/PngFile.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace voska {
namespace {

// Carries a picture's metadata from the file it was read from to the encoded bytes of a new one.
// ReadImageMetadata collects the EXIF, XMP, colour profile and comment as plain blocks;
// WithMetadata later puts the EXIF, XMP and profile into a finished file held in memory, passing
// the EXIF through UprightExif so that it fits the new picture. Exceptions are caught in these
// functions, so damaged metadata costs the metadata or gives an empty result.
QByteArray BytesOf(const Exiv2::DataBuf& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.pData_), int(buffer.size_));
}

QByteArray Encode(const Exiv2::ExifData& exif, Exiv2::ByteOrder order)
{
    Exiv2::Blob blob;
    // No earlier block is passed in, so the EXIF is built afresh; an unknown byte order falls back
    // to little-endian, as the encoder needs a definite one.
    Exiv2::ExifParser::encode(blob, nullptr, 0, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
}

void SetIfPresent(Exiv2::ExifData& exif, const char* key, const Exiv2::Value& value)
{
    // Only a tag that already exists is changed, so no size tags are added to a block that had
    // none.
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        found->setValue(&value);
}

} // namespace

ImageMetadata ReadImageMetadata(const QString& path)
{
    ImageMetadata metadata;
    // This setting is global to Exiv2, so its messages stay muted after the call.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (!exif.empty()) {
            metadata.exif = Encode(exif, image->byteOrder());
            const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (orientation != exif.end() && orientation->count() > 0)
                metadata.orientation = int(orientation->toLong());
        }
        metadata.xmp = QByteArray::fromStdString(image->xmpPacket());
        if (image->iccProfileDefined())
            metadata.icc = BytesOf(*image->iccProfile());
        metadata.comment = QByteArray::fromStdString(image->comment());
    } catch (const std::exception&) {
        // Not a format Exiv2 knows, or damaged metadata: the picture opens without it.
    }
    // Runs outside the try block, so PNG chunks are read even when Exiv2 has thrown; fields filled
    // before the exception are kept.
    ReadPngMetadata(path, &metadata);
    return metadata;
}

QByteArray UprightExif(const QByteArray& block, int width, int height)
{
    if (block.isEmpty())
        return {};
    try {
        Exiv2::ExifData exif;
        const auto order = Exiv2::ExifParser::decode(
            exif, reinterpret_cast<const Exiv2::byte*>(block.constData()), uint32_t(block.size()));
        Exiv2::ExifThumb(exif).erase();
        // Orientation 1 means upright. If an old value such as 6 stayed, viewers would turn the
        // already upright pixels again.
        exif["Exif.Image.Orientation"] = uint16_t(1);
        SetIfPresent(exif, "Exif.Photo.PixelXDimension", Exiv2::ULongValue(uint32_t(width)));
        SetIfPresent(exif, "Exif.Photo.PixelYDimension", Exiv2::ULongValue(uint32_t(height)));
        SetIfPresent(exif, "Exif.Image.ImageWidth", Exiv2::ULongValue(uint32_t(width)));
        SetIfPresent(exif, "Exif.Image.ImageLength", Exiv2::ULongValue(uint32_t(height)));
        return Encode(exif, order);
    } catch (const std::exception&) {
        return {};
    }
}

QByteArray WithMetadata(const QByteArray& file, const ImageMetadata& metadata, int width, int height)
{
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
        image->readMetadata();
        const QByteArray exif = UprightExif(metadata.exif, width, height);
        if (!exif.isEmpty()) {
            Exiv2::ExifData data;
            Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(exif.constData()), uint32_t(exif.size()));
            image->setExifData(data);
        }
        if (!metadata.xmp.isEmpty()) {
            image->setXmpPacket(metadata.xmp.toStdString());
            // Makes Exiv2 write the packet as given instead of building a new one from its parsed
            // properties.
            image->writeXmpFromPacket(true);
        }
        if (!metadata.icc.isEmpty()) {
            Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(metadata.icc.constData()), long(metadata.icc.size()));
            // False skips Exiv2's validity check of the profile, whose failure would throw and
            // lose the whole result.
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        QByteArray result(int(io.size()), Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
        io.close();
        // A short read gives an empty array, never a truncated file.
        return read == result.size() ? result : QByteArray();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace voska
