// Image files built byte by byte.
#include "HostileFiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>

namespace voska::test {

// Assembles JPEG, PNG, TIFF and WebP files in memory, so that tests can place metadata blocks of
// their own choosing in them. For JPEG, PNG and WebP, Qt encodes the picture and the extra blocks
// are spliced in at a fixed place near the start; the TIFF is laid out here in full. The marker
// and chunk helpers return finished blocks, which callers concatenate and pass to the function
// that makes the file. JPEG and PNG lengths are big-endian, TIFF and RIFF numbers little-endian.
QByteArray Marker(int code, const QByteArray& payload)
{
    QByteArray marker("\xff");
    marker += char(code);
    // The length counts its own two bytes but not the 0xff and the code: a payload of 300 bytes
    // gives 302, stored as 0x01 0x2e. A payload over 65533 bytes would not fit the field.
    marker += char((payload.size() + 2) >> 8);
    marker += char(payload.size() + 2);
    return marker + payload;
}

QByteArray ExifMarker(const QByteArray& block)
{
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    return Marker(0xe1, QByteArray("Exif\0\0", 6) + block);
}

QByteArray XmpMarker(const QByteArray& packet)
{
    // 28 characters and the terminating zero, which belongs to the signature.
    return Marker(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet);
}

QByteArray IccMarker(int number, int count, const QByteArray& portion)
{
    return Marker(0xe2, QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + portion);
}

ExtendedXmp ExtendedXmpMarkers(const QByteArray& packet)
{
    ExtendedXmp extended {{}, QCryptographicHash::hash(packet, QCryptographicHash::Md5).toHex().toUpper()};
    // With the 75 bytes of header and the 2 of the length, a portion makes 65077, below the 65535
    // a marker can state. A packet of 130001 bytes gives three markers, at offsets 0, 65000 and
    // 130000.
    constexpr qsizetype kPortion = 65000;
    for (qsizetype offset = 0; offset < packet.size(); offset += kPortion) {
        QByteArray header = QByteArray("http://ns.adobe.com/xmp/extension/", 35) + extended.guid + QByteArray(8, '\0');
        // The eight zero bytes become the size of the whole packet, the same in each marker, and
        // then the offset of this portion.
        qToBigEndian<quint32>(quint32(packet.size()), header.data() + header.size() - 8);
        qToBigEndian<quint32>(quint32(offset), header.data() + header.size() - 4);
        extended.markers += Marker(0xe1, header + packet.mid(offset, kPortion));
    }
    return extended;
}

QByteArray JpegOf(const QImage& image, bool progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return jpeg;
}

QByteArray JpegWithMarkers(const QImage& image, const QByteArray& markers)
{
    const QByteArray jpeg = JpegOf(image);
    // The first two bytes are the start-of-image marker, which has to stay in front.
    return jpeg.left(2) + markers + jpeg.mid(2);
}

QByteArray CutOffJpeg(const QByteArray& jpeg, double share)
{
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    // The share counts from the scan marker itself: with 1000 bytes and the scan at 600, a share
    // of 0.5 keeps 800.
    return jpeg.left(scan + qsizetype(double(jpeg.size() - scan) * share));
}

namespace {

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char byte : bytes) {
        // Without the cast, a byte of 0x80 or more could be sign-extended and disturb the upper 24
        // bits.
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

} // namespace

QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    // The length covers the data alone, while the checksum below covers type and data.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(Crc32(type + data), crc.data());
    return chunk + crc;
}

QByteArray TextChunk(const QByteArray& keyword, const QByteArray& text)
{
    return PngChunk("tEXt", keyword + '\0' + text);
}

QByteArray Zlib(const QByteArray& data)
{
    return qCompress(data).mid(4); // qCompress puts the length first
}

QByteArray PngWithChunks(const QImage& image, const QByteArray& chunks)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    // 8 bytes of signature, then the header chunk: 4 of length, 4 of type, 13 of data and 4 of
    // checksum.
    constexpr qsizetype kAfterHeader = 8 + 25;
    return png.left(kAfterHeader) + chunks + png.mid(kAfterHeader);
}

namespace {

void Append16(QByteArray* bytes, quint16 value)
{
    bytes->append(char(value));
    bytes->append(char(value >> 8));
}

void Append32(QByteArray* bytes, quint32 value)
{
    Append16(bytes, quint16(value));
    Append16(bytes, quint16(value >> 16));
}

} // namespace

QByteArray TiffWithTags(const QImage& image, std::vector<TiffTag> tags, int moreDirectories)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray file("II*\0", 4);
    Append32(&file, 0); // the first directory's offset, set below
    const quint32 pixels = quint32(file.size());
    // Row by row, because QImage pads its rows to 4 bytes: a row 5 pixels wide holds 15 bytes of
    // pixels in 16.
    for (int y = 0; y < rgb.height(); ++y)
        file.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    QByteArray bitsPerSample;
    for (int i = 0; i < 3; ++i)
        Append16(&bitsPerSample, 8);
    const auto width = quint32(rgb.width());
    const auto height = quint32(rgb.height());
    QByteArray value;
    const auto long32 = [&](quint32 v) {
        value.clear();
        Append32(&value, v);
        return value;
    };
    tags.push_back({256, 4, 1, long32(width), {}});
    tags.push_back({257, 4, 1, long32(height), {}});
    tags.push_back({258, 3, 3, bitsPerSample, {}});
    tags.push_back({259, 4, 1, long32(1), {}});
    tags.push_back({262, 4, 1, long32(2), {}});
    tags.push_back({273, 4, 1, long32(pixels), {}});
    tags.push_back({277, 4, 1, long32(3), {}});
    tags.push_back({278, 4, 1, long32(height), {}});
    tags.push_back({279, 4, 1, long32(width * height * 3), {}});
    // TIFF wants entries in ascending order of tag. Sorting comes before the values are placed, so
    // that valueOrOffset[i] belongs to tags[i].
    std::sort(tags.begin(), tags.end(), [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });

    // Each directory: its entries, then the next one's offset; the data of long entries before it.
    std::vector<quint32> valueOrOffset;
    for (const TiffTag& tag : tags) {
        // A claimed offset goes into the entry as it is, and the tag's data is not written.
        if (tag.offset) {
            valueOrOffset.push_back(*tag.offset);
        } else if (tag.data.size() > 4) {
            // Data that does not fit the entry's 4 bytes starts at an even offset, as TIFF asks.
            if (file.size() % 2)
                file.append('\0');
            valueOrOffset.push_back(quint32(file.size()));
            file += tag.data;
        } else {
            // Short data sits at the front of the field. It is read as little-endian here, so
            // Append32 later writes the same bytes back.
            QByteArray inLine = tag.data.leftJustified(4, '\0');
            valueOrOffset.push_back(qFromLittleEndian<quint32>(inLine.constData()));
        }
    }
    if (file.size() % 2)
        file.append('\0');
    const quint32 first = quint32(file.size());
    qToLittleEndian<quint32>(first, file.data() + 4);
    // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte link: with the nine tags
    // added here and one from the caller, 126 bytes.
    const quint32 afterFirst = first + 2 + 12 * quint32(tags.size()) + 4;
    Append16(&file, quint16(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
        Append16(&file, tags[i].tag);
        Append16(&file, tags[i].type);
        Append32(&file, tags[i].count);
        const bool pointsOn = tags[i].type == 13 && tags[i].data.isEmpty() && !tags[i].offset;
        Append32(&file, pointsOn ? afterFirst : valueOrOffset[i]);
    }
    // A chain of directories of one entry each, the last pointing nowhere.
    constexpr quint32 kSmallDirectory = 2 + 12 + 4;
    Append32(&file, moreDirectories > 0 ? afterFirst : 0);
    for (int d = 0; d < moreDirectories; ++d) {
        Append16(&file, 1);
        Append16(&file, 305); // Software
        Append16(&file, 2);
        Append32(&file, 4);
        file.append("abc", 4);
        // With three directories chained, the first links to afterFirst + 18, the second to
        // afterFirst + 36 and the third to 0.
        Append32(&file, d + 1 < moreDirectories ? afterFirst + (quint32(d) + 1) * kSmallDirectory : 0);
    }
    return file;
}

QByteArray RiffChunk(const QByteArray& fourcc, const QByteArray& data, std::optional<quint32> claimedSize)
{
    QByteArray chunk = fourcc;
    Append32(&chunk, claimedSize.value_or(quint32(data.size())));
    chunk += data;
    // The padding follows the real size and is not counted in the size field, whatever size is
    // claimed.
    if (data.size() % 2)
        chunk.append('\0');
    return chunk;
}

QByteArray WebpWithChunks(const QImage& image, const QByteArray& before, const QByteArray& after, quint8 flags)
{
    QByteArray simple;
    QBuffer buffer(&simple);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "webp").write(image.convertToFormat(QImage::Format_RGB32));
    QByteArray header(1, char(flags));
    header += QByteArray(3, '\0');
    // Width and height are stored less one, in 24 bits, low byte first: 640 becomes 639, or 7f 02
    // 00.
    for (const int extent : {image.width() - 1, image.height() - 1})
        for (int shift = 0; shift < 24; shift += 8)
            header.append(char(extent >> shift));
    // Dropping 12 bytes removes the encoded file's own RIFF, size and WEBP, leaving its chunks.
    // The new size below is taken over the whole new body.
    QByteArray body = "WEBP" + RiffChunk("VP8X", header) + before + simple.mid(12) + after;
    QByteArray file("RIFF");
    Append32(&file, quint32(body.size()));
    return file + body;
}

} // namespace voska::test
