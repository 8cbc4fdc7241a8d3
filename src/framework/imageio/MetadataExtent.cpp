// Walks a file's structure, reading headers only, so that a hostile file is measured before anything loads it.
#include "framework/imageio/MetadataExtent.h"

#include "framework/imageio/TiffFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <set>
#include <vector>

namespace voska {
namespace {

// The search over the parts keeps each one once, in the order first seen, however many entries or
// chunks carry it.
void Note(MetadataExtent* extent, MetadataPart part)
{
    if (std::find(extent->parts.begin(), extent->parts.end(), part) == extent->parts.end())
        extent->parts.push_back(part);
}

// Measures a TIFF by working through a stack of directory offsets. Walk settles the byte order
// first, since Read16 and Read32 depend on it, and ReadDirectory adds what it finds to m_extent
// and pushes further offsets. The device is only referenced, so it must outlive the walk.
class TiffWalk {
public:
    explicit TiffWalk(QIODevice& file)
        : m_file(file)
    {
    }

    MetadataExtent Walk()
    {
        m_file.seek(0);
        const QByteArray header = m_file.read(8);
        if (header.startsWith(QByteArray("II*\0", 4)))
            m_bigEndian = false;
        else if (header.startsWith(QByteArray("MM\0*", 4)))
            m_bigEndian = true;
        else
            return {};
        // Set only once the byte order mark is recognised: a container still None is what tells
        // MetadataExtentOf to try WebP.
        m_extent.container = MetadataContainer::Tiff;
        std::vector<quint32> pending {Read32(header.constData() + 4)};
        std::set<quint32> visited;
        // Exiv2 follows a chain of four directories and nine sub-images of each, with their EXIF, GPS and
        // interoperability directories: far fewer than this.
        constexpr size_t kMaxDirectories = 256;
        // The byte budget is checked between directories, so the total may end well past the
        // limit; callers only need to know that it was passed.
        while (!pending.empty() && visited.size() < kMaxDirectories && m_extent.bytes <= kMaxMetadataBytes) {
            const quint32 offset = pending.back();
            pending.pop_back();
            // Offset 0 ends a chain, and an offset already visited is dropped, so directories that
            // point back at each other cannot loop.
            if (offset != 0 && visited.insert(offset).second)
                ReadDirectory(offset, &pending);
        }
        return m_extent;
    }

private:
    quint16 Read16(const char* bytes) const
    {
        return m_bigEndian ? qFromBigEndian<quint16>(bytes) : qFromLittleEndian<quint16>(bytes);
    }
    quint32 Read32(const char* bytes) const
    {
        return m_bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
    }

    // Bytes per value, indexed by the TIFF field type. An unknown type gives 0, so its entry
    // counts as having no data outside the directory.
    static qint64 TypeSize(quint16 type)
    {
        constexpr qint64 sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        return type < std::size(sizes) ? sizes[type] : 0;
    }

    void ReadDirectory(quint32 offset, std::vector<quint32>* pending)
    {
        if (!m_file.seek(offset))
            return;
        const QByteArray countBytes = m_file.read(2);
        if (countBytes.size() != 2)
            return;
        const int count = Read16(countBytes.constData());
        const QByteArray entries = m_file.read(qint64(count) * 12 + 4);
        // The four bytes after the entries, the next directory's offset, may be missing: with 3
        // entries 40 bytes are asked for and 36 are enough.
        if (entries.size() < qint64(count) * 12)
            return;
        m_extent.bytes += entries.size();
        for (int i = 0; i < count; ++i) {
            const char* entry = entries.constData() + i * 12;
            const quint16 tag = Read16(entry);
            const quint32 values = Read32(entry + 4);
            // The product is 64-bit, so even 4294967295 values of 8 bytes do not overflow; the
            // same holds for `at + size` below.
            const qint64 size = TypeSize(Read16(entry + 2)) * values;
            const quint32 at = Read32(entry + 8);
            // Data past the end of the file is left out by the reader, and costs nothing.
            constexpr quint16 kXmp = 700;
            constexpr quint16 kSubImages = 330;
            // Data of up to 4 bytes sits in the entry itself, where `at` is the value and not an
            // offset, and was counted with the entries.
            if (size > 4 && at + size <= m_file.size()) {
                m_extent.bytes += size;
                // The entry's own place in the file, past the 2-byte count: in a directory at 8,
                // entry 2 is at 8 + 2 + 24 = 34.
                const qint64 entryAt = qint64(offset) + 2 + i * 12;
                // The sub-images' offsets are not the first picture's: the decoder does without them.
                if (!IsTiffPixelLayoutTag(tag) || tag == kSubImages)
                    m_extent.tiffEntries.push_back(entryAt);
                if (tag == kXmp)
                    m_extent.xmp.push_back({at, size, entryAt});
            }
            Note(&m_extent, tag == kXmp ? MetadataPart::Xmp : tag == 34675 ? MetadataPart::Icc : MetadataPart::Exif);
            // These entries hold a directory's offset in the value field. A single sub-image
            // offset fits there too, but two take 8 bytes and lie elsewhere, so ReadOffsets
            // fetches them.
            if (tag == 34665 || tag == 34853 || tag == 40965 || (tag == kSubImages && values == 1))
                pending->push_back(at);
            else if (tag == kSubImages && size > 4 && at + size <= m_file.size())
                ReadOffsets(at, std::min<quint32>(values, 9), pending);
        }
        // Pushed last and so popped first: the next directory of the chain is read before this
        // one's sub-directories.
        if (entries.size() == qint64(count) * 12 + 4)
            pending->push_back(Read32(entries.constData() + count * 12));
    }

    // Moves the file position, which does not disturb ReadDirectory, as it has its entries in
    // memory by then. An offset cut short by the end of the file is ignored.
    void ReadOffsets(quint32 at, quint32 count, std::vector<quint32>* pending)
    {
        if (!m_file.seek(at))
            return;
        const QByteArray offsets = m_file.read(qint64(count) * 4);
        for (qsizetype i = 0; i + 4 <= offsets.size(); i += 4)
            pending->push_back(Read32(offsets.constData() + i));
    }

    QIODevice& m_file;
    bool m_bigEndian = false;
    MetadataExtent m_extent;
};

// The chunks' headers and the profile, EXIF and XMP chunks; nothing for a file that is not a WebP.
MetadataExtent WebpMetadataExtent(QIODevice& file)
{
    MetadataExtent extent;
    file.seek(0);
    const QByteArray header = file.read(12);
    if (!header.startsWith("RIFF") || header.mid(8) != "WEBP")
        return extent;
    extent.container = MetadataContainer::Webp;
    // Every chunk costs its header; a reader loops over each.
    constexpr qint64 kChunkHeader = 8;
    while (extent.bytes <= kMaxMetadataBytes) {
        const QByteArray chunk = file.read(kChunkHeader);
        if (chunk.size() != kChunkHeader)
            break;
        const qint64 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        extent.bytes += kChunkHeader;
        const QByteArray kind = chunk.left(4);
        if (kind == "ICCP" || kind == "EXIF" || kind == "XMP ") {
            // A chunk past the end of the file is refused by the reader, and costs nothing.
            extent.bytes += std::min(size, file.size() - file.pos());
            // Only the chunk's header has been read, so the position is still where the packet
            // starts.
            if (kind == "XMP ")
                extent.xmp.push_back({file.pos(), std::min(size, file.size() - file.pos())});
            Note(&extent, kind == "ICCP" ? MetadataPart::Icc : kind == "EXIF" ? MetadataPart::Exif : MetadataPart::Xmp);
        }
        // Chunks are padded to an even length: one of 5 bytes is followed by the next after 6. If
        // this lands past the end, the next header comes up short and ends the loop.
        if (!file.seek(file.pos() + size + size % 2))
            break;
    }
    return extent;
}

// The file with the count of each entry that holds metadata set to 0, which decoders skip; only the pages
// written to are copied.
QByteArray TiffWithoutEntries(QFile& file, const std::vector<qint64>& entries)
{
    // The private mapping lets the counts be overwritten in memory while the file on disk stays as
    // it is.
    uchar* bytes = file.map(0, file.size(), QFileDevice::MapPrivateOption);
    if (!bytes)
        return {};
    // An entry is a 2-byte tag, a 2-byte type, then the 4-byte count, hence the offset of 4.
    for (qint64 entry : entries)
        std::fill_n(bytes + entry + 4, 4, uchar(0));
    // fromRawData does not copy, so the result is valid only as long as the mapping, which goes
    // when `file` is closed.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(file.size()));
}

// Copies the chunks whose kind is not in `kinds`, in their order, then corrects the two places
// that describe the whole: the VP8X flags and the RIFF size.
QByteArray WebpWithout(QIODevice& file, const std::set<QByteArray>& kinds)
{
    file.seek(12);
    // The length is given because of the NULs inside; the four of them hold the place of the size,
    // filled in at the end.
    QByteArray copy("RIFF\0\0\0\0WEBP", 12);
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() != 8)
            break;
        const qint64 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const qint64 padded = size + size % 2;
        const QByteArray kind = chunk.left(4);
        if (kinds.count(kind)) {
            if (!file.seek(file.pos() + padded))
                break;
            continue;
        }
        const qsizetype start = copy.size();
        copy += chunk + file.read(padded);
        const char flags = char((kinds.count("ICCP") ? 0x20 : 0) | (kinds.count("EXIF") ? 0x08 : 0)
            | (kinds.count("XMP ") ? 0x04 : 0));
        // The flags are the first byte after the 8-byte chunk header. Only the bits of the removed
        // kinds are cleared: without XMP alone, 0x2C becomes 0x28.
        if (kind == "VP8X" && copy.size() > start + 8)
            copy[start + 8] = char(copy[start + 8] & ~flags);
    }
    // The RIFF size leaves out the first 8 bytes, the tag and the size itself: a copy of 100 bytes
    // stores 92.
    qToLittleEndian<quint32>(quint32(copy.size() - 8), copy.data() + 4);
    return copy;
}

} // namespace

QByteArray WithoutLargeMetadata(QFile& file)
{
    const MetadataExtent extent = MetadataExtentOf(file);
    // A file that is neither TIFF nor WebP has 0 bytes counted and leaves here, so what reaches
    // the last line is a WebP.
    if (extent.bytes <= kMaxMetadataBytes)
        return {};
    if (extent.container == MetadataContainer::Tiff)
        return TiffWithoutEntries(file, extent.tiffEntries);
    return WebpWithout(file, {"ICCP", "EXIF", "XMP "});
}

std::vector<QByteArray> XmpPackets(QIODevice& file, const MetadataExtent& extent)
{
    std::vector<QByteArray> packets;
    // A span that cannot be reached is skipped, so there may be fewer packets than spans.
    for (const XmpSpan& span : extent.xmp)
        if (file.seek(span.at))
            packets.push_back(file.read(span.size));
    return packets;
}

QByteArray WithoutXmp(QFile& file, const MetadataExtent& extent)
{
    if (extent.container == MetadataContainer::Webp)
        return WebpWithout(file, {"XMP "});
    std::vector<qint64> entries;
    // Only a TIFF's spans have a `tiffEntry`; a WebP's keep -1, which must not reach
    // TiffWithoutEntries.
    for (const XmpSpan& span : extent.xmp)
        entries.push_back(span.tiffEntry);
    return TiffWithoutEntries(file, entries);
}

MetadataExtent MetadataExtentOf(QIODevice& file)
{
    const MetadataExtent tiff = TiffWalk(file).Walk();
    return tiff.container == MetadataContainer::Tiff ? tiff : WebpMetadataExtent(file);
}


} // namespace voska
