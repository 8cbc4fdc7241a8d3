// Metadata through Exiv2, and the PNG chunks that Exiv2 does not know through libpng.
#include "framework/imageio/ImageMetadata.h"

#include "framework/imageio/JpegFile.h"
#include "framework/imageio/PngFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <map>
#include <vector>

namespace voska {
namespace {

QByteArray BytesOf(const Exiv2::DataBuf& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.pData_), int(buffer.size_));
}

QByteArray Encode(const Exiv2::ExifData& exif, Exiv2::ByteOrder order)
{
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, nullptr, 0, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
}

void SetIfPresent(Exiv2::ExifData& exif, const char* key, const Exiv2::Value& value)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        found->setValue(&value);
}

constexpr char kHasExtendedXmp[] = "Xmp.xmpNote.HasExtendedXMP";

// Exiv2 knows the namespace of the link to an extended packet only once it is told.
void RegisterXmpNote()
{
    Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/note/", "xmpNote");
}

QByteArray EncodeXmp(const Exiv2::XmpData& xmp, uint16_t flags)
{
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, flags) != 0)
        return {};
    return QByteArray::fromStdString(packet);
}

// The property an XMP key belongs to: "Xmp.xmpMM.History" for "Xmp.xmpMM.History[2]/stEvt:action".
std::string PropertyOf(const std::string& key)
{
    const size_t end = key.find_first_of("[/", key.find('.', 4) + 1);
    return key.substr(0, end);
}

// The GUID that the main XMP packet of a JPEG names for its extended packet; empty when it names none.
QByteArray ExtendedXmpGuid(const QByteArray& packet)
{
    if (!packet.contains("HasExtendedXMP"))
        return {};
    RegisterXmpNote();
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) != 0)
        return {};
    const auto guid = xmp.findKey(Exiv2::XmpKey(kHasExtendedXmp));
    return guid == xmp.end() ? QByteArray() : QByteArray::fromStdString(guid->toString());
}

// One packet with the properties of a JPEG's main and extended XMP, without the link between them.
QByteArray JoinXmp(const QByteArray& main, const QByteArray& extended)
{
    RegisterXmpNote();
    Exiv2::XmpData joined;
    Exiv2::XmpData more;
    if (Exiv2::XmpParser::decode(joined, main.toStdString()) != 0
        || Exiv2::XmpParser::decode(more, extended.toStdString()) != 0)
        return main;
    const auto link = joined.findKey(Exiv2::XmpKey(kHasExtendedXmp));
    if (link != joined.end())
        joined.erase(link);
    for (const Exiv2::Xmpdatum& datum : more)
        joined.add(datum);
    const QByteArray packet = EncodeXmp(joined, 0);
    return packet.isEmpty() ? main : packet;
}

} // namespace

JpegXmp SplitXmp(const QByteArray& packet, qsizetype limit)
{
    if (packet.size() <= limit)
        return {packet, {}, {}};
    try {
        RegisterXmpNote();
        Exiv2::XmpData main;
        if (Exiv2::XmpParser::decode(main, packet.toStdString()) != 0)
            return {};
        std::map<std::string, long> sizes;
        for (const Exiv2::Xmpdatum& datum : main)
            sizes[PropertyOf(datum.key())] += long(datum.key().size()) + datum.size();
        std::vector<std::pair<long, std::string>> largestFirst;
        for (const auto& [property, size] : sizes)
            largestFirst.emplace_back(size, property);
        std::sort(largestFirst.rbegin(), largestFirst.rend());

        // The GUID is not known before the extended packet is complete; a stand-in of its length sizes the main.
        main[kHasExtendedXmp] = std::string(32, '0');
        Exiv2::XmpData extended;
        auto next = largestFirst.begin();
        while (EncodeXmp(main, Exiv2::XmpParser::useCompactFormat).size() > limit && next != largestFirst.end()) {
            for (auto datum = main.begin(); datum != main.end();) {
                if (PropertyOf(datum->key()) == next->second) {
                    extended.add(*datum);
                    datum = main.erase(datum);
                } else {
                    ++datum;
                }
            }
            ++next;
        }
        JpegXmp split;
        split.extended = EncodeXmp(extended, Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitPacketWrapper);
        split.guid = QCryptographicHash::hash(split.extended, QCryptographicHash::Md5).toHex().toUpper();
        main[kHasExtendedXmp] = split.guid.toStdString();
        split.main = EncodeXmp(main, Exiv2::XmpParser::useCompactFormat);
        if (split.main.isEmpty() || split.main.size() > limit || split.extended.isEmpty())
            return {};
        return split;
    } catch (const std::exception&) {
        return {};
    }
}

ImageMetadata ReadImageMetadata(const QString& path)
{
    ImageMetadata metadata;
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (!exif.empty())
            metadata.exif = Encode(exif, image->byteOrder());
        metadata.xmp = QByteArray::fromStdString(image->xmpPacket());
        const QByteArray guid = ExtendedXmpGuid(metadata.xmp);
        const QByteArray extended = guid.isEmpty() ? QByteArray() : ReadExtendedXmp(path, guid);
        if (!extended.isEmpty())
            metadata.xmp = JoinXmp(metadata.xmp, extended);
        if (image->iccProfileDefined())
            metadata.icc = BytesOf(*image->iccProfile());
        metadata.comment = QByteArray::fromStdString(image->comment());
    } catch (const std::exception&) {
        // Not a format Exiv2 knows, or damaged metadata: the picture opens without it.
    }
    ReadPngMetadata(path, &metadata);
    metadata.orientation = OrientationOf(metadata.exif);
    return metadata;
}

int OrientationOf(const QByteArray& block)
{
    if (block.isEmpty())
        return 1;
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.constData()), uint32_t(block.size()));
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation == exif.end() || orientation->count() == 0)
            return 1;
        const long value = orientation->toLong();
        return value >= 1 && value <= 8 ? int(value) : 1;
    } catch (const std::exception&) {
        return 1;
    }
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
            image->writeXmpFromPacket(true);
        }
        if (!metadata.icc.isEmpty()) {
            Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(metadata.icc.constData()), long(metadata.icc.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        QByteArray result(int(io.size()), Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
        io.close();
        return read == result.size() ? result : QByteArray();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace voska
