// Fuzz target: small images of any format through our JPEG, PNG and GIF writers, into memory and into devices
// that fail part way, then decoded back.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "framework/imageio/GifFile.h"
#include "framework/imageio/JpegFile.h"
#include "framework/imageio/PngFile.h"

#include <QBuffer>
#include <QSet>

namespace voska::fuzz {
namespace {

// Takes `budget` bytes, then every write fails, as a disk that fills up.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 budget)
        : m_budget(budget)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        if (length > m_budget)
            return -1;
        m_budget -= length;
        return length;
    }

private:
    qint64 m_budget;
};

bool FewColours(const QImage& rgb)
{
    QSet<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            colours.insert(rgb.pixel(x, y));
            if (colours.size() > 256)
                return false;
        }
    return true;
}

// The colours an image means: in a format without alpha the fourth byte is padding, whatever it holds.
QImage Colours(const QImage& image)
{
    QImage colours = image.convertToFormat(QImage::Format_ARGB32);
    if (!image.hasAlphaChannel()) {
        for (int y = 0; y < colours.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(colours.scanLine(y));
            for (int x = 0; x < colours.width(); ++x)
                row[x] |= 0xff000000u;
        }
    }
    return colours;
}

} // namespace

int FuzzImageWriters(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int quality = in.Range(-20, 120);
    const qint64 budget = in.Range(0, 4000);
    const QImage image = FuzzImage(in, 48);

    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    Require(EncodeJpeg(image, quality, {}, jpeg), "a small image encodes as JPEG");
    const QImage jpegBack = QImage::fromData(jpeg.data(), "JPEG");
    Require(jpegBack.size() == image.size(), "the JPEG decodes at the image's size");

    QBuffer png;
    png.open(QIODevice::WriteOnly);
    Require(EncodePng(image, {}, png), "a small image encodes as PNG");
    const QImage pngBack = QImage::fromData(png.data(), "PNG");
    Require(Colours(pngBack) == Colours(image), "the PNG decodes to the image's colours");

    QBuffer gif;
    gif.open(QIODevice::WriteOnly);
    Require(EncodeGif(image, gif), "a small image encodes as GIF");
    const QImage gifBack = QImage::fromData(gif.data(), "GIF");
    Require(gifBack.size() == image.size(), "the GIF decodes at the image's size");
    // With a palette's worth of colours the quantisation is exact.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (FewColours(rgb))
        Require(gifBack.convertToFormat(QImage::Format_RGB32) == rgb, "a GIF of up to 256 colours is exact");

    FailingDevice jpegDisk(budget);
    Require(EncodeJpeg(image, quality, {}, jpegDisk) == (budget >= jpeg.size()), "a JPEG write that fails is reported");
    FailingDevice pngDisk(budget);
    Require(EncodePng(image, {}, pngDisk) == (budget >= png.size()), "a PNG write that fails is reported");
    FailingDevice gifDisk(budget);
    Require(EncodeGif(image, gifDisk) == (budget >= gif.size()), "a GIF write that fails is reported");
    return 0;
}

} // namespace voska::fuzz
