// The bitmap layer on QImage.
#include "framework/imageio/Bitmap.h"

#include "framework/imageio/FileWriter.h"
#include "framework/imageio/HeifFile.h"
#include "framework/imageio/ImageCodecs.h"
#include "framework/imageio/JpegFile.h"
#include "framework/imageio/MetadataExtent.h"
#include "framework/imageio/PngFile.h"
#include "framework/imageio/WebpFile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>

namespace voska {

// Loads picture files into QImage-backed bitmaps and gives pixel access, copies, swaps and saving
// on them. FromFile sends HEIF and AVIF to libheif, tries the program's own JPEG and PNG decoders
// next, and leaves the rest, or what those return as null, to Qt's reader. SwapArea, Save and
// ConvertToSrgb hold the pixel mutex while they work, whereas LockBits hands out pointers without
// taking it. Failures of LockBits, CloneArea and Save are kept by Record until GetLastStatus reads
// and clears them.
Bitmap::Bitmap(QImage image)
    : m_image(std::move(image))
{
}

std::unique_ptr<Bitmap> Bitmap::FromFile(const QString& path, Status* status, ImageMetadata* metadata,
                                         OpenReport* report, const ProgressReport& progress)
{
    *report = {};
    if (IsHeifFile(path)) {
        QImage image = DecodeHeif(path, status, metadata, &report->losses, progress);
        return image.isNull() ? nullptr : std::make_unique<Bitmap>(std::move(image));
    }
    QFile file(path);
    // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
    // reader.
    QBuffer lean;
    QImageReader reader;
    if (file.open(QIODevice::ReadOnly))
        lean.setData(WithoutLargeMetadata(file));
    // Empty also when the file could not be opened; the reader then works from the path itself.
    if (lean.data().isEmpty()) {
        reader.setFileName(path);
    } else {
        lean.open(QIODevice::ReadOnly);
        reader.setDevice(&lean);
    }
    reader.setAutoTransform(true);
    // Qt's own default refuses ordinary 40-megapixel photos; our limit is checked on the size below.
    QImageReader::setAllocationLimit(int(kMaxDecodedBytes / (1024 * 1024)));
    const QSize size = reader.size();
    // The qint64 cast keeps the product from overflowing int: 40,000 x 30,000 pixels need
    // 4,800,000,000 bytes, over the limit of 2,146,435,072, and are refused before any decoding.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > kMaxDecodedBytes) {
        *status = Status::OutOfMemory;
        return nullptr;
    }
    // An unknown size counts as 0 pixels, which silences the progress.
    CodecProgress decoded(progress, size.isValid() ? qint64(size.width()) * size.height() : 0);
    *metadata = ReadImageMetadata(path, &report->losses);
    QImage image;
    const QByteArray format = reader.format();
    if (format == "jpeg") {
        // Running out of memory ends the opening; any other null image falls through to Qt's
        // reader below.
        image = DecodeJpeg(path, status, &report->damage, &decoded);
        if (*status == Status::OutOfMemory)
            return nullptr;
        // Needs the orientation from the metadata, so the metadata has to be read before this
        // point.
        if (!image.isNull())
            image = Upright(image, metadata->orientation);
    }
    if (format == "png") {
        // Qt's reader leaves a PNG's eXIf orientation unapplied; it is turned upright here, as a JPEG is.
        image = DecodePngWithKeyColour(path);
        reader.setAutoTransform(false);
        if (image.isNull())
            image = DecodePng(path, &decoded);
        if (!image.isNull())
            image = Upright(image, metadata->orientation);
    }
    if (format == "webp")
        metadata->lossless = IsLosslessWebp(file);
    // The branches belong to different sources: a null image goes to Qt's reader, which sets the
    // colour space itself, while an image from the decoders above gets its colour space here from
    // the ICC bytes.
    if (image.isNull())
        image = reader.read();
    else if (!metadata->icc.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(metadata->icc));
    if (image.isNull()) {
        *status = QFileInfo::exists(path) ? Status::UnknownImageFormat : Status::FileNotFound;
        return nullptr;
    }
    *status = Status::Ok;
    // Brings the display to 100 if the decoder stopped short of it; a repeated 100 is not told
    // again.
    decoded(1, 1);
    return std::make_unique<Bitmap>(std::move(image));
}

QSize Bitmap::ReadSize(const QString& path)
{
    if (IsHeifFile(path))
        return ReadHeifSize(path);
    return QImageReader(path).size();
}

std::unique_ptr<Bitmap> Bitmap::Create(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return nullptr;
    QImage image = NewImage(width, height, format);
    if (image.isNull())
        return nullptr;
    // NewImage leaves the pixels uninitialised.
    image.fill(0);
    return std::make_unique<Bitmap>(std::move(image));
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

HugeBuffer NewHugeBuffer(size_t bytes)
{
    // aligned_alloc wants a multiple of the alignment: 5,000,000 bytes become three pages,
    // 6,291,456 bytes.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    HugeBuffer buffer(static_cast<uchar*>(std::aligned_alloc(kHugePage, rounded)));
    if (buffer)
        madvise(buffer.get(), rounded, MADV_HUGEPAGE);
    return buffer;
}

QImage NewImage(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words, as QImage pads its own: 5 pixels of 24 bits are 120
    // bits, so 16 bytes.
    const qsizetype stride = (qsizetype(width) * depth + 31) / 32 * 4;
    const size_t bytes = size_t(stride) * size_t(height);
    // Below 8 MB, above the limit or with invalid sides, QImage allocates for itself or comes back
    // null. The tests on the sides come first because `bytes` means nothing for a negative one.
    if (width <= 0 || height <= 0 || depth == 0 || bytes < 4 * kHugePage || bytes > size_t(kMaxDecodedBytes))
        return QImage(width, height, format);
    uchar* pixels = NewHugeBuffer(bytes).release();
    if (!pixels)
        return {};
    // The image now owns the buffer: std::free runs when the last QImage sharing these pixels is
    // gone.
    return QImage(pixels, width, height, stride, format, std::free, pixels);
}

Status Bitmap::Record(Status status)
{
    // A success leaves an earlier failure in place, so a caller can check once after several
    // calls.
    if (status != Status::Ok)
        m_lastStatus = status;
    return status;
}

Status Bitmap::GetLastStatus()
{
    return std::exchange(m_lastStatus, Status::Ok);
}

namespace {

bool IsInside(const QImage& image, int x, int y, int width, int height)
{
    // Summed in 64 bits, so that a huge `x` or `width` cannot wrap round and pass. In a 100-pixel
    // row, x 90 takes a width of 10 but not 11.
    return width > 0 && height > 0 && x >= 0 && y >= 0 && qint64(x) + width <= image.width()
        && qint64(y) + height <= image.height();
}

} // namespace

Status Bitmap::LockBits(int x, int y, int width, int height, LockMode mode, QImage::Format format, BitmapData* data)
{
    if (!IsInside(m_image, x, y, width, height))
        return Record(Status::InvalidParameter);
    const bool ownFormat = format == m_image.format();
    // Pixels narrower than a byte can be handed out in place only from the row start.
    const bool inPlace = ownFormat && (m_image.depth() >= 8 || x == 0);
    // A write lock points straight into the bitmap. bits() first detaches the pixels from QImage
    // copies that share them, so those copies keep the old picture.
    if (mode & ImageLockModeWrite) {
        if (!inPlace)
            return Record(Status::InvalidParameter);
        *data = {width, height, m_image.bytesPerLine(), format,
            m_image.bits() + qsizetype(y) * m_image.bytesPerLine() + qsizetype(x) * (m_image.depth() / 8), {}};
        return Status::Ok;
    }
    // constBits() avoids that detaching copy. The const_cast is there because BitmapData has one
    // pointer type for both modes; pixels from a read lock must not be written.
    if (inPlace) {
        uchar* first = const_cast<uchar*>(m_image.constBits()) + qsizetype(y) * m_image.bytesPerLine()
            + qsizetype(x) * (m_image.depth() / 8);
        *data = {width, height, m_image.bytesPerLine(), format, first, {}};
        return Status::Ok;
    }
    // Cutting out the rectangle first keeps the conversion to the pixels asked for. The copy
    // stored in `data` keeps them alive until UnlockBits.
    QImage converted = m_image.copy(x, y, width, height).convertToFormat(format);
    if (converted.isNull())
        return Record(Status::OutOfMemory);
    *data = {width, height, converted.bytesPerLine(), format, converted.bits(), converted};
    return Status::Ok;
}

// Drops the converted copy of a read lock. Writes went directly into the bitmap, so there is
// nothing to copy back.
Status Bitmap::UnlockBits(BitmapData* data)
{
    *data = BitmapData {};
    return Status::Ok;
}

std::unique_ptr<Bitmap> Bitmap::CloneArea(int x, int y, int width, int height, QImage::Format format)
{
    if (!IsInside(m_image, x, y, width, height)) {
        Record(Status::InvalidParameter);
        return nullptr;
    }
    QImage copy = m_image.copy(x, y, width, height);
    if (!copy.isNull() && copy.format() != format)
        copy = copy.convertToFormat(format);
    if (copy.isNull()) {
        Record(Status::OutOfMemory);
        return nullptr;
    }
    return std::make_unique<Bitmap>(std::move(copy));
}

bool Bitmap::SwapArea(int x, int y, Bitmap& other)
{
    QImage& part = other.m_image;
    const int depth = m_image.depth();
    // Pixels narrower than a byte cannot be addressed singly, hence whole rows for them.
    if (part.format() != m_image.format() || !IsInside(m_image, x, y, part.width(), part.height())
        || (depth < 8 && (x != 0 || part.width() != m_image.width())))
        return false;
    std::lock_guard lock(m_pixelLock);
    // Rounded up to whole bytes: 13 pixels of 1 bit take 2. The two images can have different
    // strides, so each row is located separately.
    const qsizetype rowBytes = (qsizetype(part.width()) * depth + 7) / 8;
    const qsizetype offset = qsizetype(x) * (depth / 8);
    for (int row = 0; row < part.height(); ++row) {
        uchar* mine = m_image.bits() + qsizetype(y + row) * m_image.bytesPerLine() + offset;
        uchar* theirs = part.bits() + qsizetype(row) * part.bytesPerLine();
        std::swap_ranges(mine, mine + rowBytes, theirs);
    }
    return true;
}

void Bitmap::CopyColorTable(const Bitmap& other)
{
    if (!other.m_image.colorTable().isEmpty())
        m_image.setColorTable(other.m_image.colorTable());
}

Status Bitmap::Save(const QString& path, const ImageCodecInfo& encoder, int quality, const ImageMetadata& metadata,
                    FileWriter& writer, MetadataLosses* losses, const ProgressReport& progress)
{
    std::lock_guard lock(m_pixelLock);
    MetadataLosses lost;
    CodecProgress encoded(progress, qint64(m_image.width()) * m_image.height());
    // Losses gather in a local list and reach the caller only after the file is in place, so a
    // failed save reports none.
    const bool written = writer.Write(path, [&](QIODevice& device) {
        lost.clear(); // a writer may produce the file more than once
        return EncodeImage(m_image, encoder.FormatID, quality, metadata, device, &lost, &encoded);
    });
    if (written) {
        encoded(1, 1);
        for (const MetadataLoss& loss : lost)
            AddLoss(losses, loss);
    }
    return Record(written ? Status::Ok : Status::WriteFailed);
}

void Bitmap::ConvertToSrgb()
{
    std::lock_guard lock(m_pixelLock);
    const QColorSpace space = m_image.colorSpace();
    // Grey and indexed pictures keep their pixel values and just lose the profile below.
    const bool colour = QImage::toPixelFormat(m_image.format()).colorModel() == QPixelFormat::RGB;
    if (colour && space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        m_image.convertToColorSpace(QColorSpace::SRgb);
    m_image.setColorSpace(QColorSpace());
}

} // namespace voska
