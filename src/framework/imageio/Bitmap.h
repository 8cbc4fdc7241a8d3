// The bitmap layer: an image in the format it decoded to, with locked pixel access and a last status.
#pragma once

#include <QImage>
#include <QString>

#include "framework/imageio/CodecProgress.h"
#include "framework/imageio/ImageMetadata.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace voska {

struct ImageCodecInfo;
class FileWriter;

// Damaged: a file of a known format whose pixels cannot be decoded at all.
enum class Status { Ok, InvalidParameter, OutOfMemory, FileNotFound, UnknownImageFormat, WriteFailed, Damaged };

// 24-bit pixels as three bytes blue, green, red; masks as one byte per pixel.
constexpr QImage::Format PixelFormat24bppRGB = QImage::Format_BGR888;
constexpr QImage::Format PixelFormat8bppIndexed = QImage::Format_Grayscale8;

enum LockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2 };

// Decoding refuses pictures above this many bytes at four bytes a pixel (about 536 megapixels), the most whose
// size in bytes Qt's readers accept. Below it, what fits the memory there is decides.
constexpr qint64 kMaxDecodedBytes = 2047ll * 1024 * 1024;

// A QImage whose pixels, when they are many, lie in 2 MB pages: touching them the first time then costs one page
// fault per 2 MB instead of one per 4 KB, which is most of the time of opening a large photo. Null on failure.
QImage NewImage(int width, int height, QImage::Format format);

// A large uninitialised buffer in 2 MB pages, for the same reason. Null on failure.
struct FreeHugeBuffer {
    void operator()(uchar* bytes) const { std::free(bytes); }
};
using HugeBuffer = std::unique_ptr<uchar[], FreeHugeBuffer>;
HugeBuffer NewHugeBuffer(size_t bytes);

struct BitmapData {
    int Width = 0;
    int Height = 0;
    qsizetype Stride = 0;
    QImage::Format PixelFormat = QImage::Format_Invalid;
    uchar* Scan0 = nullptr;
    QImage converted; // holds the pixels of a read lock in a format other than the bitmap's own
};

// The rows of a cut-off or damaged file that the decoder made up.
struct PixelDamage {
    double share = 0;    // of all rows; 0 for a sound file
    bool coarse = false; // a progressive file's rows short of their later refinements, rather than grey
};

// What opening a file could not bring in whole; nothing for a sound file.
struct OpenReport {
    MetadataLosses losses;
    PixelDamage damage;
};

class Bitmap {
public:
    explicit Bitmap(QImage image);

    // Decodes a file, upright as its orientation tag says, and reads its metadata into `metadata`; null with
    // `status` set on failure. Damaged pixels and metadata left out do not fail it: they go into `report`. A large
    // JPEG or PNG tells `progress` how far the decoding has come.
    static std::unique_ptr<Bitmap> FromFile(const QString& path, Status* status, ImageMetadata* metadata,
        OpenReport* report, const ProgressReport& progress = {});
    // The size of the picture in a file as its header gives it, before any decoding; invalid when unknown.
    static QSize ReadSize(const QString& path);
    // A bitmap of the size and format with every byte 0; null when it cannot be allocated.
    static std::unique_ptr<Bitmap> Create(int width, int height, QImage::Format format);

    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    QImage::Format GetPixelFormat() const { return m_image.format(); }

    // Read locks convert into `format`; write locks give the bitmap's own pixels and need its own format.
    // An empty rectangle or one not inside the bitmap fails.
    Status LockBits(int x, int y, int width, int height, LockMode mode, QImage::Format format, BitmapData* data);
    Status UnlockBits(BitmapData* data);

    // An independent copy of a rectangle in `format`; null with the status recorded here on failure.
    std::unique_ptr<Bitmap> CloneArea(int x, int y, int width, int height, QImage::Format format);
    // Exchanges, under the pixel lock, the pixels of the rectangle at `x`, `y` the size of `other` with those of
    // `other`, which has this bitmap's format. Formats narrower than a byte need whole rows. False when the
    // rectangle is not inside or the formats differ.
    bool SwapArea(int x, int y, Bitmap& other);
    // Gives indexed formats the colour table of `other`.
    void CopyColorTable(const Bitmap& other);

    // Writes, under the pixel lock, the whole image and what the format can hold of `metadata` with the encoder;
    // `quality` -1 passes no parameter. What of `metadata` the format cannot hold is added to `losses`. A large picture
    // tells `progress` how far the encoding has come.
    Status Save(const QString& path, const ImageCodecInfo& encoder, int quality, const ImageMetadata& metadata,
                FileWriter& writer, MetadataLosses* losses, const ProgressReport& progress = {});

    // The colours as a colour profile made them, in sRGB, and no profile any more: what is left when a picture
    // keeps nothing but its pixels.
    void ConvertToSrgb();

    // The last failing status, reset by reading it.
    Status GetLastStatus();

    // Guards the pixels between a fill's write-back and the view's paint.
    std::mutex& PixelLock() { return m_pixelLock; }
    const QImage& Image() const { return m_image; }

private:
    Status Record(Status status);

    QImage m_image;
    Status m_lastStatus = Status::Ok;
    std::mutex m_pixelLock;
};

} // namespace voska
