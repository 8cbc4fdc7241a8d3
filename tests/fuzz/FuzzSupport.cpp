// Shared pieces of the fuzz targets.
#include "FuzzSupport.h"

#include "document/VoskaDoc.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace voska::fuzz {

// Builds images from fuzzer bytes and checks what a fill leaves behind. FillAndCheck copies the
// current image, runs FillRegion and compares the outcome with the copy through SamePixel. A
// broken property goes to Require, which, unlike assert, also stops a build made with NDEBUG.
// MemoryWriter hands the producer a buffer that is dropped afterwards.
void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

QImage FuzzImage(FuzzInput& in, int maxSide)
{
    // Seed files hold a format as an index into this table, so moving an entry changes what they
    // mean: byte 3 gives Indexed8, 5 gives Mono, and 23 wraps to 0.
    static constexpr QImage::Format formats[] = {
        QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_Mono, QImage::Format_MonoLSB,
        QImage::Format_Grayscale16, QImage::Format_RGBX64, QImage::Format_RGBA64,
        QImage::Format_RGBA64_Premultiplied, QImage::Format_RGB888, QImage::Format_BGR888,
        QImage::Format_RGB16, QImage::Format_RGBA8888, QImage::Format_RGBX8888, QImage::Format_Alpha8,
        QImage::Format_A2BGR30_Premultiplied, QImage::Format_RGB30, QImage::Format_ARGB4444_Premultiplied,
        QImage::Format_RGB444, QImage::Format_RGB666, QImage::Format_ARGB8565_Premultiplied,
    };
    const QImage::Format format = formats[in.Byte() % std::size(formats)];
    const int width = in.Range(1, maxSide);
    const int height = in.Range(1, maxSide);
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        // An indexed image may get fewer colours than its pixel bytes refer to, even none.
        const int colours = format == QImage::Format_Indexed8 ? in.Range(0, 256) : 2;
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table << in.Dword();
        image.setColorTable(table);
    }
    // The pixel bytes repeat the rest of the input, or are a flat value when there is none.
    const QByteArray bytes = in.Rest();
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        // The padding at a row's end is filled too and uses up input: five RGB888 pixels take 15
        // bytes of a 16-byte row, so row 1 starts at input byte 16.
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = bytes.isEmpty() ? uchar(0x80) : uchar(bytes[(qsizetype(y) * image.bytesPerLine() + i) % bytes.size()]);
    }
    return image;
}

bool MemoryWriter::Write(const QString&, const std::function<bool(QIODevice&)>& produce)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return produce(buffer);
}

namespace {

bool SamePixel(const QImage& a, const QImage& b, int x, int y)
{
    // Below 8 bits several pixels share a byte, and comparing bytes would bring in the neighbours.
    if (a.depth() < 8)
        return a.pixelIndex(x, y) == b.pixelIndex(x, y);
    const int bytes = a.depth() / 8;
    return std::memcmp(a.constScanLine(y) + x * bytes, b.constScanLine(y) + x * bytes, size_t(bytes)) == 0;
}

} // namespace

FillJobResult FillAndCheck(CVoskaDoc& doc, std::int64_t stopBeforePixel)
{
    Bitmap* current = doc.CurrentImage();
    const QImage before = current->Image().copy();

    CountingNotifier notifier;
    FillJobOptions options;
    options.seed = 7;
    options.stopBeforePixel = stopBeforePixel;
    const FillJobResult result = FillRegion(doc, notifier, options);
    Require(notifier.done == 1, "the job ends exactly once");
    Require(!doc.m_busy, "the job clears m_busy");
    Require(result.filledCount <= result.targetCount, "no more pixels filled than targets");

    const QImage& after = doc.CurrentImage()->Image();
    const QImage& mask = doc.m_targetMask->Image();
    // This comes before the loop, which reads both images at the same coordinates.
    Require(after.size() == before.size() && after.format() == before.format(), "the fill keeps size and format");
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (mask.constScanLine(y)[x] == 0)
                Require(SamePixel(before, after, x, y), "pixels outside the target keep their bytes");
    return result;
}

} // namespace voska::fuzz
