// What a photo carries besides its pixels, read on open and written back on save where the format can hold it.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace voska {

// A PNG's colour description chunks, in libpng's fixed point (value times 100000).
struct PngColorimetry {
    std::optional<std::int32_t> gamma;                     // gAMA
    std::optional<std::array<std::int32_t, 8>> primaries; // cHRM: white x, y, red x, y, green x, y, blue x, y
    std::optional<int> srgbIntent;                         // sRGB
};

struct ImageMetadata {
    QByteArray exif; // a TIFF-structured EXIF block, without the "Exif\0\0" of JPEG's marker
    QByteArray xmp;  // the XMP packet as it stood in the file
    QByteArray icc;  // the ICC profile
    QByteArray comment;
    PngColorimetry colorimetry;
    int orientation = 1; // the EXIF orientation the pixels were stored in

    bool Empty() const { return exif.isEmpty() && xmp.isEmpty() && icc.isEmpty() && comment.isEmpty(); }
};

// XMP as a JPEG holds it. One marker takes a packet of up to `limit` bytes; a larger one is split the standard
// way: the main packet names the GUID of an extended one (xmpNote:HasExtendedXMP), which takes the largest
// properties and is spread over markers of its own.
struct JpegXmp {
    QByteArray main;     // empty when the packet cannot be read
    QByteArray extended; // empty when the packet fits as it is
    QByteArray guid;     // 32 upper-case hexadecimal digits, the MD5 of `extended`
};
JpegXmp SplitXmp(const QByteArray& packet, qsizetype limit);

// Reads the metadata of an image file; whatever cannot be read is left empty.
ImageMetadata ReadImageMetadata(const QString& path);

// The EXIF orientation (1 to 8) that `exif` gives; 1, as stored, when it gives none or one out of range.
int OrientationOf(const QByteArray& exif);

// The EXIF block for a picture now stored upright at `width` x `height`: orientation top-left, the pixel dimensions
// updated, the embedded thumbnail (which shows the old pixels) dropped. Empty when `exif` is empty or unreadable.
QByteArray UprightExif(const QByteArray& exif, int width, int height);

// `file` (a format Exiv2 writes, such as TIFF) with the metadata put in, the EXIF block made upright as above.
// Empty when Exiv2 cannot write it.
QByteArray WithMetadata(const QByteArray& file, const ImageMetadata& metadata, int width, int height);

} // namespace voska
