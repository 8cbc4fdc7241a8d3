// Image files built byte by byte, so that damaged and unusual ones can be made that no writer would produce.
#pragma once

#include <QByteArray>
#include <QImage>

namespace voska::test {

// A JPEG marker with its length; `code` is the byte after 0xff.
QByteArray Marker(int code, const QByteArray& payload);
QByteArray ExifMarker(const QByteArray& block);
QByteArray XmpMarker(const QByteArray& packet);
QByteArray IccMarker(int number, int count, const QByteArray& portion);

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

} // namespace voska::test
