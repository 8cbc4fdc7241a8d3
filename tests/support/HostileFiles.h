// Image files built byte by byte, so that damaged and unusual ones can be made that no writer would produce.
#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>
#include <vector>

namespace voska::test {

// A JPEG marker with its length; `code` is the byte after 0xff.
QByteArray Marker(int code, const QByteArray& payload);
QByteArray ExifMarker(const QByteArray& block);
QByteArray XmpMarker(const QByteArray& packet);
QByteArray IccMarker(int number, int count, const QByteArray& portion);
// An extended XMP packet in the markers that carry it, and the GUID by which the main packet names it.
struct ExtendedXmp {
    QByteArray markers;
    QByteArray guid;
};
ExtendedXmp ExtendedXmpMarkers(const QByteArray& packet);

// `image` as a JPEG, baseline or progressive.
QByteArray JpegOf(const QImage& image, bool progressive = false);
// A JPEG of `image` with `markers` right after its start.
QByteArray JpegWithMarkers(const QImage& image, const QByteArray& markers);
// `jpeg` cut off after `share` of the bytes that follow its first scan header.
QByteArray CutOffJpeg(const QByteArray& jpeg, double share);

QByteArray PngChunk(const QByteArray& type, const QByteArray& data);
QByteArray TextChunk(const QByteArray& keyword, const QByteArray& text);
// `data` deflated in a zlib stream, as PNG chunks hold it.
QByteArray Zlib(const QByteArray& data);
// A PNG of `image` with `chunks` right after its header chunk, written by hand so that libpng's checks on writing
// do not keep the hostile ones out.
QByteArray PngWithChunks(const QImage& image, const QByteArray& chunks);

// An entry of a TIFF directory. Its data goes after the pixels, or nowhere when `offset` gives where it claims to be.
struct TiffTag {
    quint16 tag;
    quint16 type; // 1 byte, 2 ASCII, 3 short, 4 long, 7 undefined, 13 directory offset
    quint32 count;
    QByteArray data;
    std::optional<quint32> offset;
};
// A little-endian TIFF of `image` as 8-bit RGB in one uncompressed strip, with `tags` in its first directory and
// `moreDirectories` small directories chained after it. A tag of type 13 with an empty `data` points at the next
// directory, as an EXIF directory does.
QByteArray TiffWithTags(const QImage& image, std::vector<TiffTag> tags, int moreDirectories = 0);

// A WebP of `image` with an extended header, `before` and `after` its pixels; `flags` those of the extended header
// (0x20 profile, 0x08 EXIF, 0x04 XMP).
QByteArray WebpWithChunks(const QImage& image, const QByteArray& before, const QByteArray& after, quint8 flags);
// A RIFF chunk, padded to an even size, or claiming `claimedSize` instead of its real one.
QByteArray RiffChunk(const QByteArray& fourcc, const QByteArray& data, std::optional<quint32> claimedSize = {});

} // namespace voska::test
