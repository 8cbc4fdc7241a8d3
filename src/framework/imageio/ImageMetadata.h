// What a photo carries besides its pixels, read on open and written back on save where the format can hold it.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace voska {

// A PNG's colour description chunks, in libpng's fixed point (value times 100000).
struct PngColorimetry {
    std::optional<std::int32_t> gamma;                     // gAMA
    std::optional<std::array<std::int32_t, 8>> primaries; // cHRM: white x, y, red x, y, green x, y, blue x, y
    std::optional<int> srgbIntent;                         // sRGB
};

// A HEIF's colour description given as code points (ISO/IEC 23091-2), beside or instead of a profile.
struct NclxColour {
    std::uint16_t primaries = 2; // 2: unspecified
    std::uint16_t transfer = 2;
    std::uint16_t matrix = 2;
    bool fullRange = true;
    bool operator==(const NclxColour&) const = default;
};

struct ImageMetadata {
    QByteArray exif; // a TIFF-structured EXIF block, without the "Exif\0\0" of JPEG's marker
    QByteArray xmp;  // the XMP packet as it stood in the file
    QByteArray icc;  // the ICC profile, its header checked
    QByteArray comment;
    std::vector<std::pair<QByteArray, QByteArray>> pngTexts; // a PNG's other text chunks: keyword, UTF-8 text
    PngColorimetry colorimetry;
    int orientation = 1; // the EXIF orientation the pixels were stored in
    std::optional<NclxColour> nclx; // a HEIF's code points, beside or instead of a profile
    int bitDepth = 0;               // a HEIF's bits a channel when more than 8, saved back at that depth
    bool lossless = false;          // the pixels were stored without loss (a lossless WebP), and are saved so

    bool Empty() const { return exif.isEmpty() && xmp.isEmpty() && icc.isEmpty() && comment.isEmpty(); }
};

// A part of the metadata that could not be read, or not written into a format, and why. Each is reported to the
// user; none stops the picture from opening or saving.
enum class MetadataPart { Exif, Xmp, Icc, Comment, Text };
enum class LossReason {
    Damaged,         // unreadable, or not what it claims to be
    OverReadLimit,   // beyond kMaxMetadataBytes
    FormatLimit,     // larger than the format can hold
    CannotSplit,     // malformed XMP too large for one JPEG marker
    TooComplex,      // XMP the parser would take too long or too much memory over
    NoPlace,         // the format has no place for it
};
struct MetadataLoss {
    MetadataPart part;
    LossReason reason;
    bool operator==(const MetadataLoss&) const = default;
};
using MetadataLosses = std::vector<MetadataLoss>;
// Adds `loss` unless it is there already: one line for each part and reason.
void AddLoss(MetadataLosses* losses, MetadataLoss loss);

// Metadata a file may bring in, all parts together; beyond it a part is left out, so that a hostile file costs
// bounded memory and time. Reading and writing take several copies, so this is well below what they may use.
constexpr qsizetype kMaxMetadataBytes = 4 << 20;

// What is left of kMaxMetadataBytes while a file's parts are read one after another.
class MetadataBudget {
public:
    // False, taking nothing, when `size` is more than is left.
    bool Take(qsizetype size)
    {
        if (size > Left())
            return false;
        m_used += size;
        return true;
    }
    qsizetype Left() const { return kMaxMetadataBytes - m_used; }

private:
    qsizetype m_used = 0;
};

// Whether `icc` is an ICC profile as far as its header tells: its size field, its signature, a known class.
bool IsIccProfile(const QByteArray& icc);
// An EXIF block that Exiv2 reads and finds tags in; empty, and the loss noted, for any other.
QByteArray CheckedExif(const QByteArray& block, MetadataLosses* losses);
// A profile as CheckedIccProfile makes it; empty, and the loss noted, when `icc` is there but no profile.
QByteArray CheckedProfile(const QByteArray& icc, MetadataLosses* losses);
// The colour space signature of a profile's header ("RGB ", "GRAY", ...).
QByteArray IccColourSpace(const QByteArray& icc);
// The profile cut to the size its header gives, dropping padding after it; empty when it is not a profile.
QByteArray CheckedIccProfile(const QByteArray& icc);

// Reads the metadata of an image file part by part: a part that cannot be read is left empty and added to `losses`.
ImageMetadata ReadImageMetadata(const QString& path, MetadataLosses* losses);

// A decoded EXIF block encoded again. For a JPEG it must fit one marker, and its largest tags give way when it does
// not; other formats take it whole. The tags that locate a TIFF's own pixels are left out.
enum class ExifRoom { JpegMarker, Unlimited };

// The EXIF orientation (1 to 8) that `exif` gives; 1, as stored, when it gives none or one out of range.
int OrientationOf(const QByteArray& exif);

// The EXIF block for a picture now stored upright at `width` x `height`: orientation top-left, the pixel dimensions
// updated, the embedded thumbnail (which shows the old pixels) dropped. Empty when `exif` is empty or unreadable.
// One orientation entry only: a second one would turn the picture again in a reader that takes it.
// When a JPEG marker's room makes tags give way, that is added to `losses` (which may be null).
QByteArray UprightExif(const QByteArray& exif, int width, int height, ExifRoom room, MetadataLosses* losses);
// The same for pixels stored in `orientation` (1 to 8), which the block then gives.
QByteArray ExifForPixels(const QByteArray& exif, int width, int height, int orientation, ExifRoom room,
                         MetadataLosses* losses);

// `file` (a format Exiv2 writes, such as TIFF) with the metadata put in, the EXIF block made upright as above, and
// XMP only within XmpWithinParseLimit, so that it reads back. Empty when Exiv2 cannot write it.
QByteArray WithMetadata(const QByteArray& file, const ImageMetadata& metadata, int width, int height);

} // namespace voska
