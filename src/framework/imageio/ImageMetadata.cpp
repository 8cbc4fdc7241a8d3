// Metadata through Exiv2: what every format shares, and the formats Exiv2 reads as a whole.
#include "framework/imageio/ImageMetadata.h"

#include "framework/imageio/JpegMetadata.h"
#include "framework/imageio/MetadataExtent.h"
#include "framework/imageio/PngFile.h"
#include "framework/imageio/TiffFile.h"
#include "framework/imageio/XmpParseLimit.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <iterator>
#include <vector>

namespace voska {
namespace {

// The constructor copies the bytes, so the result stays valid after Exiv2 frees its buffer.
QByteArray BytesOf(const Exiv2::DataBuf& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.pData_), int(buffer.size_));
}

// findKey gives only the first match and an erase invalidates iterators, so the search starts
// afresh after each erase until it finds nothing.
void EraseAll(Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::ExifKey wanted(key);
    for (auto found = exif.findKey(wanted); found != exif.end(); found = exif.findKey(wanted))
        exif.erase(found);
}

// Exiv2's own encoder makes the block fit one JPEG marker, dropping the largest tags when it does not; a TIFF
// structure built from scratch has no such limit.
QByteArray EncodeExif(Exiv2::ExifData exif, Exiv2::ByteOrder order, ExifRoom room)
{
    // The encoders need a definite byte order, and an image or block may come with none.
    if (order == Exiv2::invalidByteOrder)
        order = Exiv2::littleEndian;
    // A null original of size 0 makes Exiv2 build the block from the tags alone, with no earlier
    // block to patch.
    if (room == ExifRoom::JpegMarker) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, nullptr, 0, order, exif);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    }
    // A TIFF keeps its profile and XMP as tags; they are read and written as parts of their own, and a second copy
    // inside the EXIF block would go stale (and be written, and read, twice).
    for (const char* key : {"Exif.Image.InterColorProfile", "Exif.Image.XMLPacket"})
        EraseAll(exif, key);
    // Only the groups a photo's EXIF block holds, without the tags of a TIFF's own pixels; a TIFF's further
    // pictures stay behind with their pixels.
    for (auto datum = exif.begin(); datum != exif.end();) {
        // Groups are judged by name: a tag in "Image" stays unless it describes pixel layout,
        // while one in "Image2" or "SubImage1" goes. Maker note groups vary by camera, so Exiv2 is
        // asked about them.
        const std::string group = datum->groupName();
        const bool kept = (group == "Image" && !IsTiffPixelLayoutTag(datum->tag())) || group == "Photo"
            || group == "GPSInfo" || group == "Iop" || Exiv2::ExifTags::isMakerGroup(group);
        // erase already returns the element after the removed one, which is why the loop header
        // has no increment; adding one there would skip tags.
        datum = kept ? std::next(datum) : exif.erase(datum);
    }
    Exiv2::MemIo io;
    Exiv2::TiffParser::encode(io, nullptr, 0, order, exif, Exiv2::IptcData(), Exiv2::XmpData());
    return QByteArray(reinterpret_cast<const char*>(io.mmap()), qsizetype(io.size()));
}

// The size of the JPEG marker's data an EXIF block must fit, after its header.
constexpr qsizetype kJpegExifRoom = kMaxMarkerData - qsizetype(sizeof kExifHeader);

// Updates a tag that is already there and never adds one, so a block without pixel dimensions
// stays without them.
void SetIfPresent(Exiv2::ExifData& exif, const char* key, const Exiv2::Value& value)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found != exif.end())
        found->setValue(&value);
}

// `losses` must not be null here, since AddLoss dereferences it; a caller that allows null has to
// test first.
void Lose(MetadataLosses* losses, MetadataPart part, LossReason reason)
{
    AddLoss(losses, {part, reason});
}

} // namespace

// Decoding serves only as a test: a good block is returned byte for byte, not encoded again. A
// block that decodes without an exception but yields no tags counts as damaged too, while an empty
// one is simply absent and notes no loss.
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

// Formats Exiv2 reads as a whole (TIFF, WebP and others); each part is then taken on its own. Exiv2 is handed the
// file only when its metadata are within the bound, and without its XMP when that is more than the parser should
// take.
void ReadWithExiv2(const QString& path, ImageMetadata* metadata, MetadataLosses* losses)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const MetadataExtent extent = MetadataExtentOf(file);
    // Checked before Exiv2 sees the file. Every part found is reported, as none of them will be
    // read.
    if (extent.bytes > kMaxMetadataBytes) {
        for (MetadataPart part : extent.parts)
            Lose(losses, part, LossReason::OverReadLimit);
        return;
    }
    // Each packet is tested by itself. With no packets all_of is true, so a file without XMP takes
    // the ordinary path.
    const std::vector<QByteArray> packets = XmpPackets(file, extent);
    const bool xmpParses = std::all_of(packets.begin(), packets.end(),
        [](const QByteArray& packet) { return XmpWithinParseLimit({packet}); });
    const QByteArray withoutXmp = xmpParses ? QByteArray() : WithoutXmp(file, extent);
    if (!xmpParses)
        Lose(losses, MetadataPart::Xmp, LossReason::TooComplex);
    // With no stripped copy to read instead, going on would hand Exiv2 the very packet that was
    // just refused.
    if (!xmpParses && withoutXmp.isEmpty())
        return;
    // The image may refer to the bytes of `withoutXmp` rather than copy them; that array is
    // declared earlier and so outlives it.
    Exiv2::Image::AutoPtr image;
    try {
        image = withoutXmp.isEmpty()
            ? Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false)
            : Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(withoutXmp.constData()), long(withoutXmp.size()));
    } catch (const std::exception&) {
        return; // a format that holds no metadata Exiv2 knows
    }
    // The getters below return only what this call has loaded, so a failure here ends the reading.
    try {
        image->readMetadata();
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Exif, LossReason::Damaged);
        return;
    }
    // Each part has its own try block, so that a damaged EXIF block, for instance, does not cost
    // the file its XMP or profile.
    try {
        if (!image->exifData().empty())
            metadata->exif = EncodeExif(image->exifData(), image->byteOrder(), ExifRoom::Unlimited);
    } catch (const std::exception&) {
        Lose(losses, MetadataPart::Exif, LossReason::Damaged);
    }
    try {
        // Exiv2 writes a WebP's packet anew; the one the file holds is kept as it stood.
        const bool webpPacket = xmpParses && extent.container == MetadataContainer::Webp && packets.size() == 1;
        // With several packets, or another container, there is no single original to keep, and
        // Exiv2's packet is taken.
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

// The reader is chosen by the file's first bytes, not its extension. A file that cannot be opened
// gives an empty `start`, reaches ReadWithExiv2, which returns at once, and ends as empty metadata
// with orientation 1.
ImageMetadata ReadImageMetadata(const QString& path, MetadataLosses* losses)
{
    ImageMetadata metadata;
    // This level is global to Exiv2, not limited to this call.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    QFile file(path);
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
    file.close();
    if (start.startsWith("\xff\xd8"))
        ReadJpegMetadata(path, &metadata, losses);
    else if (start == QByteArray("\x89PNG\r\n\x1a\n"))
        ReadPngMetadata(path, &metadata, losses);
    else
        ReadWithExiv2(path, &metadata, losses);
    // Must follow the readers, since it is derived from the EXIF block they fill in.
    metadata.orientation = OrientationOf(metadata.exif);
    return metadata;
}

// The same part may be listed again with a different reason; only an identical pair is dropped.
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
    // The size field is the header's first four bytes. For 512 bytes of data, a declared 500
    // passes as a profile with 12 bytes of padding, but 600 fails as cut short, and 100 fails as
    // smaller than the header.
    const quint32 declared = qFromBigEndian<quint32>(icc.constData());
    return declared >= quint32(kHeaderSize) && declared <= quint32(icc.size());
}

// Reads bytes 16 to 19 without checking that the data is a profile; anything shorter than 20 bytes
// gives an empty result.
QByteArray IccColourSpace(const QByteArray& icc)
{
    return icc.size() >= 20 ? icc.mid(16, 4) : QByteArray();
}

QByteArray CheckedIccProfile(const QByteArray& icc)
{
    if (!IsIccProfile(icc))
        return {};
    // IsIccProfile has made sure that the declared size lies within the data, so nothing is read
    // past its end.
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
        // An entry with no values has nothing to convert.
        if (orientation == exif.end() || orientation->count() == 0)
            return 1;
        const long value = orientation->toLong();
        // A stored 0 or 9, say, is treated as 1, so callers can rely on the range 1 to 8.
        return value >= 1 && value <= 8 ? int(value) : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

QByteArray UprightExif(const QByteArray& block, int width, int height, ExifRoom room, MetadataLosses* losses)
{
    return ExifForPixels(block, width, height, 1, room, losses);
}

QByteArray ExifForPixels(const QByteArray& block, int width, int height, int orientation, ExifRoom room,
                         MetadataLosses* losses)
{
    if (block.isEmpty())
        return {};
    try {
        Exiv2::ExifData exif;
        // The block's byte order is kept for encoding it again below.
        const auto order = Exiv2::ExifParser::decode(
            exif, reinterpret_cast<const Exiv2::byte*>(block.constData()), uint32_t(block.size()));
        Exiv2::ExifThumb(exif).erase();
        // Assigning through operator[] changes only the first entry of that key, so all of them
        // are removed before one is added.
        EraseAll(exif, "Exif.Image.Orientation");
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
        SetIfPresent(exif, "Exif.Photo.PixelXDimension", Exiv2::ULongValue(uint32_t(width)));
        SetIfPresent(exif, "Exif.Photo.PixelYDimension", Exiv2::ULongValue(uint32_t(height)));
        SetIfPresent(exif, "Exif.Image.ImageWidth", Exiv2::ULongValue(uint32_t(width)));
        SetIfPresent(exif, "Exif.Image.ImageLength", Exiv2::ULongValue(uint32_t(height)));
        // The marker encoder drops tags without saying so, so the block is first encoded whole to
        // measure it. EncodeExif takes its tags by value, so this trial leaves `exif` untouched
        // for the real encoding.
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
        // Loads what the file already holds, so that parts not replaced below are written back
        // with it.
        image->readMetadata();
        // Null is allowed for the losses because ExifRoom::Unlimited never reports any.
        const QByteArray exif = UprightExif(metadata.exif, width, height, ExifRoom::Unlimited, nullptr);
        if (!exif.isEmpty()) {
            Exiv2::ExifData data;
            Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(exif.constData()), uint32_t(exif.size()));
            image->setExifData(data);
        }
        if (!metadata.xmp.isEmpty() && XmpWithinParseLimit({metadata.xmp})) {
            // As it is: Image::setXmpPacket would parse it.
            image->xmpData().setPacket(metadata.xmp.toStdString());
            // Both switches make Exiv2 write the stored packet instead of serialising its parsed
            // properties, which this packet never went into.
            image->xmpData().usePacket(true);
            image->writeXmpFromPacket(true);
        }
        if (!metadata.icc.isEmpty()) {
            Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(metadata.icc.constData()), long(metadata.icc.size()));
            // The false skips Exiv2's own validity test of the profile.
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        QByteArray result(int(io.size()), Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
        io.close();
        // A short read gives an empty result rather than a truncated file that could pass for a
        // whole one.
        return read == result.size() ? result : QByteArray();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace voska
