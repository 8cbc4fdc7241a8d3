// JPEG metadata: the walk over a file's markers up to its pixels, and XMP and profiles spread over several markers.
#include "framework/imageio/JpegMetadata.h"

#include "framework/imageio/XmpParseLimit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <map>
#include <set>
#include <vector>

namespace voska {
namespace {

constexpr uchar kApp1 = 0xe1;
constexpr uchar kApp2 = 0xe2;
constexpr uchar kComment = 0xfe;
// An extended XMP marker: its header, the GUID, the length of the whole extended packet and this portion's offset.
constexpr qsizetype kExtendedXmpLead = qsizetype(sizeof kExtendedXmpHeader) + 32 + 4 + 4;

void AppendBigEndian32(QByteArray* bytes, quint32 value)
{
    char field[4];
    qToBigEndian(value, field);
    bytes->append(field, 4);
}

// Starts with the bytes of `prefix`, terminating zero included.
template <qsizetype N>
bool HasPrefix(const QByteArray& data, const char (&prefix)[N])
{
    return data.size() >= N && std::memcmp(data.constData(), prefix, N) == 0;
}

struct JpegMetadataMarkers {
    QByteArray exif;                     // the first EXIF block, without "Exif\0\0"
    QByteArray xmp;                      // the first (main) XMP packet
    std::vector<QByteArray> extendedXmp; // each: GUID, total length, offset, portion
    std::vector<QByteArray> icc;         // each: number, count, portion
    QByteArray comment;                  // every comment marker joined
    std::vector<MetadataPart> overLimit; // parts left out for the budget
};

// The metadata markers of a JPEG as they stand, read up to its pixels, within one budget.
JpegMetadataMarkers ReadJpegMarkers(const QString& path)
{
    JpegMetadataMarkers markers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(2) != "\xff\xd8")
        return markers;
    MetadataBudget budget;
    // Every part gets the room left of one budget, so that many large markers cost a bounded read.
    auto keep = [&](MetadataPart part, qsizetype length) {
        if (budget.Take(length))
            return true;
        if (std::find(markers.overLimit.begin(), markers.overLimit.end(), part) == markers.overLimit.end())
            markers.overLimit.push_back(part);
        return false;
    };
    for (;;) {
        char byte = 0;
        if (!file.getChar(&byte))
            return markers;
        if (uchar(byte) != 0xff)
            continue; // not where a marker starts: damaged, look for the next one
        do {
            if (!file.getChar(&byte))
                return markers;
        } while (uchar(byte) == 0xff);
        const uchar code = uchar(byte);
        if (code == 0xda || code == 0xd9) // the pixels, or the end: the metadata comes before them
            return markers;
        if (code == 0x01 || (code >= 0xd0 && code <= 0xd8) || code == 0)
            continue; // markers without a length
        const QByteArray lengthBytes = file.read(2);
        if (lengthBytes.size() != 2)
            return markers;
        const qsizetype length = qsizetype(qFromBigEndian<quint16>(lengthBytes.constData())) - 2;
        if (length < 0)
            return markers;
        const bool app1 = code == kApp1;
        const bool app2 = code == kApp2;
        if (!app1 && !app2 && code != kComment) {
            if (!file.seek(file.pos() + length))
                return markers;
            continue;
        }
        const MetadataPart part = app2 ? MetadataPart::Icc : code == kComment ? MetadataPart::Comment : MetadataPart::Exif;
        if (!keep(part, length)) {
            file.seek(file.pos() + length);
            continue;
        }
        const QByteArray data = file.read(length);
        if (data.size() != length)
            return markers;
        if (code == kComment) {
            markers.comment += data;
        } else if (app2) {
            if (HasPrefix(data, kIccHeader))
                markers.icc.push_back(data.mid(sizeof kIccHeader));
        } else if (HasPrefix(data, kExifHeader)) {
            if (markers.exif.isEmpty())
                markers.exif = data.mid(6);
        } else if (HasPrefix(data, kXmpHeader)) {
            if (markers.xmp.isEmpty())
                markers.xmp = data.mid(sizeof kXmpHeader);
        } else if (HasPrefix(data, kExtendedXmpHeader)) {
            markers.extendedXmp.push_back(data.mid(sizeof kExtendedXmpHeader));
        }
    }
}

// The extended XMP packet with this GUID from its portions; empty unless they cover it all.
QByteArray JoinExtendedXmp(const std::vector<QByteArray>& portions, const QByteArray& guid)
{
    constexpr qsizetype kGuidTotalOffset = 32 + 4 + 4;
    QByteArray extended;
    quint32 covered = 0;
    for (const QByteArray& portion : portions) {
        if (portion.size() <= kGuidTotalOffset || portion.left(32) != guid)
            continue;
        const auto* data = reinterpret_cast<const uchar*>(portion.constData());
        const quint32 total = qFromBigEndian<quint32>(data + 32);
        const quint32 offset = qFromBigEndian<quint32>(data + 36);
        const quint32 length = quint32(portion.size() - kGuidTotalOffset);
        if (total > quint32(kMaxMetadataBytes) || (!extended.isEmpty() && quint32(extended.size()) != total)
            || offset > total || length > total - offset)
            return {};
        if (extended.isEmpty())
            extended = QByteArray(qsizetype(total), '\0');
        std::memcpy(extended.data() + offset, data + kGuidTotalOffset, length);
        covered += length;
    }
    return covered == quint32(extended.size()) ? extended : QByteArray();
}

// The profile from its chunks in any order; empty unless every number from 1 to the count is there once.
QByteArray JoinIccProfile(const std::vector<QByteArray>& chunks)
{
    // Each chunk: its number from 1, the count, then its portion. Any order; each number exactly once.
    if (chunks.empty() || chunks.size() > size_t(kMaxIccMarkers))
        return {};
    std::vector<const QByteArray*> byNumber(chunks.size(), nullptr);
    for (const QByteArray& chunk : chunks) {
        if (chunk.size() < 2 || uchar(chunk[1]) != chunks.size())
            return {};
        const size_t number = uchar(chunk[0]);
        if (number < 1 || number > chunks.size() || byNumber[number - 1])
            return {};
        byNumber[number - 1] = &chunk;
    }
    QByteArray profile;
    for (const QByteArray* chunk : byNumber)
        profile += chunk->mid(2);
    return profile;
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

std::vector<QByteArray> ExtendedXmpMarkers(const JpegXmp& xmp)
{
    std::vector<QByteArray> markers;
    const qsizetype portion = kMaxMarkerData - kExtendedXmpLead;
    for (qsizetype offset = 0; offset < xmp.extended.size(); offset += portion) {
        QByteArray marker(kExtendedXmpHeader, sizeof kExtendedXmpHeader);
        marker += xmp.guid;
        AppendBigEndian32(&marker, quint32(xmp.extended.size()));
        AppendBigEndian32(&marker, quint32(offset));
        marker += xmp.extended.mid(offset, portion);
        markers.push_back(marker);
    }
    return markers;
}

QByteArray MarkerData(const char* header, qsizetype headerSize, const QByteArray& data)
{
    if (data.isEmpty() || headerSize + data.size() > kMaxMarkerData)
        return {};
    return QByteArray(header, headerSize) + data;
}

void ReadJpegMetadata(const QString& path, ImageMetadata* metadata, MetadataLosses* losses)
{
    const JpegMetadataMarkers markers = ReadJpegMarkers(path);
    for (MetadataPart part : markers.overLimit)
        AddLoss(losses, {part, LossReason::OverReadLimit});
    metadata->exif = CheckedExif(markers.exif, losses);
    metadata->xmp = markers.xmp;
    // The main packet stays as it is, whatever becomes of the extended one it names.
    const bool mainParses = XmpWithinParseLimit({metadata->xmp});
    const QByteArray guid = mainParses ? ExtendedXmpGuid(metadata->xmp) : QByteArray();
    if (!markers.extendedXmp.empty() && !mainParses) {
        AddLoss(losses, {MetadataPart::Xmp, LossReason::TooComplex});
    } else if (!guid.isEmpty()) {
        const QByteArray extended = JoinExtendedXmp(markers.extendedXmp, guid);
        if (extended.isEmpty())
            AddLoss(losses, {MetadataPart::Xmp, LossReason::Damaged});
        else if (!XmpWithinParseLimit({metadata->xmp, extended}))
            AddLoss(losses, {MetadataPart::Xmp, LossReason::TooComplex});
        else
            metadata->xmp = JoinXmp(metadata->xmp, extended);
    }
    const bool iccOverLimit = std::find(markers.overLimit.begin(), markers.overLimit.end(), MetadataPart::Icc)
        != markers.overLimit.end();
    if (!markers.icc.empty() && !iccOverLimit) {
        const QByteArray joined = JoinIccProfile(markers.icc);
        if (joined.isEmpty())
            AddLoss(losses, {MetadataPart::Icc, LossReason::Damaged});
        else
            metadata->icc = CheckedProfile(joined, losses);
    }
    metadata->comment = markers.comment;
}

} // namespace voska
