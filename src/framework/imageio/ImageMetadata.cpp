// Metadata through Exiv2, and the PNG chunks that Exiv2 does not know through libpng.
#include "framework/imageio/ImageMetadata.h"

#include "framework/imageio/JpegFile.h"
#include "framework/imageio/MetadataExtent.h"
#include "framework/imageio/PngFile.h"
#include "framework/imageio/XmpParseLimit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace voska {
namespace {

QByteArray BytesOf(const Exiv2::DataBuf& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.pData_), int(buffer.size_));
}

void EraseAll(Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::ExifKey wanted(key);
    for (auto found = exif.findKey(wanted); found != exif.end(); found = exif.findKey(wanted))
        exif.erase(found);
}

// The tags that say where and how a TIFF stores its own pixels: in another file they would point at nothing.
constexpr const char* kPixelLayoutTags[] = {"Exif.Image.NewSubfileType", "Exif.Image.SubfileType",
    "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
    "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration", "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts", "Exif.Image.SubIFDs", "Exif.Image.JPEGInterchangeFormat",
    "Exif.Image.JPEGInterchangeFormatLength", "Exif.Image.Predictor", "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat"};

// Exiv2's own encoder makes the block fit one JPEG marker, dropping the largest tags when it does not; a TIFF
// structure built from scratch has no such limit.
QByteArray EncodeExif(Exiv2::ExifData exif, Exiv2::ByteOrder order, ExifRoom room)
{
    if (order == Exiv2::invalidByteOrder)
        order = Exiv2::littleEndian;
    if (room == ExifRoom::JpegMarker) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, nullptr, 0, order, exif);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    }
    for (const char* key : kPixelLayoutTags)
        EraseAll(exif, key);
    // A TIFF keeps its profile and XMP as tags; they are read and written as parts of their own, and a second copy
    // inside the EXIF block would go stale (and be written, and read, twice).
    for (const char* key : {"Exif.Image.InterColorProfile", "Exif.Image.XMLPacket"})
        EraseAll(exif, key);
    // Only the groups a photo's EXIF block holds; a TIFF's further pictures stay behind with their pixels.
    for (auto datum = exif.begin(); datum != exif.end();) {
        const std::string group = datum->groupName();
        const bool kept = group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop"
            || Exiv2::ExifTags::isMakerGroup(group);
        datum = kept ? std::next(datum) : exif.erase(datum);
    }
    Exiv2::MemIo io;
    Exiv2::TiffParser::encode(io, nullptr, 0, order, exif, Exiv2::IptcData(), Exiv2::XmpData());
    return QByteArray(reinterpret_cast<const char*>(io.mmap()), qsizetype(io.size()));
}

// The size of the JPEG marker's data an EXIF block must fit, after its "Exif\0\0".
constexpr qsizetype kJpegExifRoom = 65533 - 6;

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
    const QByteArray packet = EncodeXmp(joined, Exiv2::XmpParser::useCompactFormat);
    return packet.isEmpty() ? main : packet;
}

} // namespace

JpegXmp SplitXmp(const QByteArray& packet, qsizetype limit)
{
    if (packet.size() <= limit)
        return {packet, {}, {}};
    if (!XmpWithinParseLimit({packet}))
        return {};
    try {
        RegisterXmpNote();
        Exiv2::XmpData main;
        if (Exiv2::XmpParser::decode(main, packet.toStdString()) != 0)
            return {};
        // Written without the padding and indentation, it may fit as it is.
        const auto link = main.findKey(Exiv2::XmpKey(kHasExtendedXmp));
        if (link != main.end())
            main.erase(link);
        const QByteArray compact = EncodeXmp(main, Exiv2::XmpParser::useCompactFormat);
        if (!compact.isEmpty() && compact.size() <= limit)
            return {compact, {}, {}};
        std::map<std::string, long> sizes;
        for (const Exiv2::Xmpdatum& datum : main)
            sizes[PropertyOf(datum.key())] += long(datum.key().size()) + datum.size();
        std::vector<std::pair<long, std::string>> largestFirst;
        for (const auto& [property, size] : sizes)
            largestFirst.emplace_back(size, property);
        std::sort(largestFirst.rbegin(), largestFirst.rend());

        // The GUID is not known before the extended packet is complete; a stand-in of its length sizes the main.
        // Properties move largest first, as many at a time as the main packet is over its limit, and the main
        // packet is encoded once per such round: a handful of rounds however many properties there are.
        main[kHasExtendedXmp] = std::string(32, '0');
        Exiv2::XmpData extended;
        std::set<std::string> moving;
        auto next = largestFirst.begin();
        qsizetype excess = EncodeXmp(main, Exiv2::XmpParser::useCompactFormat).size() - limit;
        while (excess > 0 && next != largestFirst.end()) {
            for (long freed = 0; freed < excess && next != largestFirst.end(); ++next) {
                moving.insert(next->second);
                freed += next->first;
            }
            Exiv2::XmpData kept;
            for (const Exiv2::Xmpdatum& datum : main) {
                if (moving.count(PropertyOf(datum.key())))
                    extended.add(datum);
                else
                    kept.add(datum);
            }
            main = kept;
            moving.clear();
            excess = EncodeXmp(main, Exiv2::XmpParser::useCompactFormat).size() - limit;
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

namespace {

void Lose(MetadataLosses* losses, MetadataPart part, LossReason reason)
{
    AddLoss(losses, {part, reason});
}

} // namespace

QByteArray CheckedExif(const QByteArray& block, MetadataLosses* losses)
{
    if (block.isEmpty())
        return {};
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.constData()), uint32_t(block.size()));
        if (!exif.empty())
            return block;
    } catch (const std::exception&) {
    }
    Lose(losses, MetadataPart::Exif, LossReason::Damaged);
    return {};
}

QByteArray CheckedProfile(const QByteArray& icc, MetadataLosses* losses)
{
    const QByteArray profile = CheckedIccProfile(icc);
    if (!icc.isEmpty() && profile.isEmpty())
        Lose(losses, MetadataPart::Icc, LossReason::Damaged);
    return profile;
}

namespace {

void ReadJpeg(const QString& path, ImageMetadata* metadata, MetadataLosses* losses)
{
    const JpegMetadataMarkers markers = ReadJpegMarkers(path);
    for (MetadataPart part : markers.overLimit)
        Lose(losses, part, LossReason::OverReadLimit);
    metadata->exif = CheckedExif(markers.exif, losses);
    metadata->xmp = markers.xmp;
    // The main packet stays as it is, whatever becomes of the extended one it names.
    const bool mainParses = XmpWithinParseLimit({metadata->xmp});
    const QByteArray guid = mainParses ? ExtendedXmpGuid(metadata->xmp) : QByteArray();
    if (!markers.extendedXmp.empty() && !mainParses) {
        Lose(losses, MetadataPart::Xmp, LossReason::TooComplex);
    } else if (!guid.isEmpty()) {
        const QByteArray extended = JoinExtendedXmp(markers.extendedXmp, guid);
        if (extended.isEmpty())
            Lose(losses, MetadataPart::Xmp, LossReason::Damaged);
        else if (!XmpWithinParseLimit({metadata->xmp, extended}))
            Lose(losses, MetadataPart::Xmp, LossReason::TooComplex);
        else
            metadata->xmp = JoinXmp(metadata->xmp, extended);
    }
    const bool iccOverLimit = std::find(markers.overLimit.begin(), markers.overLimit.end(), MetadataPart::Icc)
        != markers.overLimit.end();
    if (!markers.icc.empty() && !iccOverLimit) {
        const QByteArray joined = JoinIccProfile(markers.icc);
        if (joined.isEmpty())
            Lose(losses, MetadataPart::Icc, LossReason::Damaged);
        else
            metadata->icc = CheckedProfile(joined, losses);
    }
    metadata->comment = markers.comment;
}

// ImageMagick's "raw profile" text: a line with the name, a line with the length, then the bytes in hexadecimal.
QByteArray RawProfileBytes(const QByteArray& text)
{
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() < 3)
        return {};
    const qsizetype length = lines[1].trimmed().toLongLong();
    QByteArray hex;
    for (qsizetype i = 2; i < lines.size(); ++i)
        hex += lines[i].trimmed();
    const QByteArray bytes = QByteArray::fromHex(hex);
    return length > 0 && bytes.size() == length ? bytes : QByteArray();
}

void ReadPng(const QString& path, ImageMetadata* metadata, MetadataLosses* losses)
{
    PngMetadataChunks chunks = ReadPngChunks(path);
    for (const MetadataLoss& loss : chunks.losses)
        Lose(losses, loss.part, loss.reason);
    metadata->colorimetry = chunks.colorimetry;
    metadata->exif = CheckedExif(chunks.exif, losses);
    metadata->icc = CheckedProfile(chunks.icc, losses);
    // The texts that carry the parts of this struct are read into them, so that each is written once, as itself.
    for (auto& [key, text] : chunks.texts) {
        if (key == "XML:com.adobe.xmp") {
            if (metadata->xmp.isEmpty())
                metadata->xmp = text;
        } else if (key == "Comment") {
            metadata->comment = text;
        } else if (key.startsWith("Raw profile type ")) {
            const QByteArray kind = key.mid(17);
            const QByteArray bytes = RawProfileBytes(text);
            if (kind == "exif" || kind == "APP1") {
                const QByteArray block = bytes.startsWith(QByteArray("Exif\0\0", 6)) ? bytes.mid(6) : bytes;
                if (metadata->exif.isEmpty())
                    metadata->exif = CheckedExif(block, losses);
            } else if (kind == "xmp" && metadata->xmp.isEmpty()) {
                metadata->xmp = bytes;
            } else if ((kind == "icc" || kind == "icm") && metadata->icc.isEmpty()) {
                metadata->icc = CheckedProfile(bytes, losses);
            }
        } else {
            metadata->pngTexts.emplace_back(std::move(key), std::move(text));
        }
    }
}

// Formats Exiv2 reads as a whole (TIFF, WebP and others); each part is then taken on its own. Exiv2 is handed the
// file only when its metadata are within the bound, and without its XMP when that is more than the parser should
// take.
void ReadWithExiv2(const QString& path, ImageMetadata* metadata, MetadataLosses* losses)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const MetadataExtent extent = MetadataExtentOf(file);
    if (extent.bytes > kMaxMetadataBytes) {
        for (MetadataPart part : extent.parts)
            Lose(losses, part, LossReason::OverReadLimit);
        return;
    }
    const std::vector<QByteArray> packets = XmpPackets(file, extent);
    const bool xmpParses = std::all_of(packets.begin(), packets.end(),
        [](const QByteArray& packet) { return XmpWithinParseLimit({packet}); });
    const QByteArray withoutXmp = xmpParses ? QByteArray() : WithoutXmp(file, extent);
    if (!xmpParses)
        Lose(losses, MetadataPart::Xmp, LossReason::TooComplex);
    if (!xmpParses && withoutXmp.isEmpty())
        return;
    Exiv2::Image::AutoPtr image;
    try {
        image = withoutXmp.isEmpty()
            ? Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false)
            : Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(withoutXmp.constData()), long(withoutXmp.size()));
    } catch (const std::exception&) {
        return; // a format that holds no metadata Exiv2 knows
    }
    try {
        image->readMetadata();
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Exif, LossReason::Damaged);
        return;
    }
    try {
        if (!image->exifData().empty())
            metadata->exif = EncodeExif(image->exifData(), image->byteOrder(), ExifRoom::Unlimited);
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Exif, LossReason::Damaged);
    }
    try {
        // Exiv2 writes a WebP's packet anew; the one the file holds is kept as it stood.
        const bool webpPacket = xmpParses && extent.container == MetadataContainer::Webp && packets.size() == 1;
        metadata->xmp = webpPacket ? packets.front() : QByteArray::fromStdString(image->xmpPacket());
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Xmp, LossReason::Damaged);
    }
    try {
        if (image->iccProfileDefined())
            metadata->icc = CheckedProfile(BytesOf(*image->iccProfile()), losses);
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Icc, LossReason::Damaged);
    }
    try {
        metadata->comment = QByteArray::fromStdString(image->comment());
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Comment, LossReason::Damaged);
    }
}

} // namespace

ImageMetadata ReadImageMetadata(const QString& path, MetadataLosses* losses)
{
    ImageMetadata metadata;
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    QFile file(path);
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
    file.close();
    if (start.startsWith("\xff\xd8"))
        ReadJpeg(path, &metadata, losses);
    else if (start == QByteArray("\x89PNG\r\n\x1a\n"))
        ReadPng(path, &metadata, losses);
    else
        ReadWithExiv2(path, &metadata, losses);
    metadata.orientation = OrientationOf(metadata.exif);
    return metadata;
}

void AddLoss(MetadataLosses* losses, MetadataLoss loss)
{
    if (std::find(losses->begin(), losses->end(), loss) == losses->end())
        losses->push_back(loss);
}

bool IsIccProfile(const QByteArray& icc)
{
    constexpr qsizetype kHeaderSize = 128;
    if (icc.size() < kHeaderSize || icc.mid(36, 4) != "acsp")
        return false;
    const quint32 declared = qFromBigEndian<quint32>(icc.constData());
    return declared >= quint32(kHeaderSize) && declared <= quint32(icc.size());
}

QByteArray IccColourSpace(const QByteArray& icc)
{
    return icc.size() >= 20 ? icc.mid(16, 4) : QByteArray();
}

QByteArray CheckedIccProfile(const QByteArray& icc)
{
    if (!IsIccProfile(icc))
        return {};
    return icc.left(qsizetype(qFromBigEndian<quint32>(icc.constData())));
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

QByteArray UprightExif(const QByteArray& block, int width, int height, ExifRoom room, MetadataLosses* losses)
{
    if (block.isEmpty())
        return {};
    try {
        Exiv2::ExifData exif;
        const auto order = Exiv2::ExifParser::decode(
            exif, reinterpret_cast<const Exiv2::byte*>(block.constData()), uint32_t(block.size()));
        Exiv2::ExifThumb(exif).erase();
        EraseAll(exif, "Exif.Image.Orientation");
        exif["Exif.Image.Orientation"] = uint16_t(1);
        SetIfPresent(exif, "Exif.Photo.PixelXDimension", Exiv2::ULongValue(uint32_t(width)));
        SetIfPresent(exif, "Exif.Photo.PixelYDimension", Exiv2::ULongValue(uint32_t(height)));
        SetIfPresent(exif, "Exif.Image.ImageWidth", Exiv2::ULongValue(uint32_t(width)));
        SetIfPresent(exif, "Exif.Image.ImageLength", Exiv2::ULongValue(uint32_t(height)));
        if (room == ExifRoom::JpegMarker && losses && EncodeExif(exif, order, ExifRoom::Unlimited).size() > kJpegExifRoom)
            Lose(losses, MetadataPart::Exif, LossReason::FormatLimit);
        return EncodeExif(exif, order, room);
    } catch (const std::exception&) {
        return {};
    }
}

QByteArray WithMetadata(const QByteArray& file, const ImageMetadata& metadata, int width, int height)
{
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
        image->readMetadata();
        const QByteArray exif = UprightExif(metadata.exif, width, height, ExifRoom::Unlimited, nullptr);
        if (!exif.isEmpty()) {
            Exiv2::ExifData data;
            Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(exif.constData()), uint32_t(exif.size()));
            image->setExifData(data);
        }
        if (!metadata.xmp.isEmpty() && XmpWithinParseLimit({metadata.xmp})) {
            // As it is: Image::setXmpPacket would parse it.
            image->xmpData().setPacket(metadata.xmp.toStdString());
            image->xmpData().usePacket(true);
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
