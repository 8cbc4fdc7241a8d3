// Image files built byte by byte.
#include "HostileFiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace voska::test {

QByteArray Marker(int code, const QByteArray& payload)
{
    QByteArray marker("\xff");
    marker += char(code);
    marker += char((payload.size() + 2) >> 8);
    marker += char(payload.size() + 2);
    return marker + payload;
}

QByteArray ExifMarker(const QByteArray& block)
{
    return Marker(0xe1, QByteArray("Exif\0\0", 6) + block);
}

QByteArray XmpMarker(const QByteArray& packet)
{
    return Marker(0xe1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet);
}

QByteArray IccMarker(int number, int count, const QByteArray& portion)
{
    return Marker(0xe2, QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + portion);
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
    return jpeg.left(2) + markers + jpeg.mid(2);
}

QByteArray CutOffJpeg(const QByteArray& jpeg, double share)
{
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    return jpeg.left(scan + qsizetype(double(jpeg.size() - scan) * share));
}

namespace {

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char byte : bytes) {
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
    constexpr qsizetype kAfterHeader = 8 + 25;
    return png.left(kAfterHeader) + chunks + png.mid(kAfterHeader);
}

} // namespace voska::test
