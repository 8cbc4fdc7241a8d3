// Small synthetic images for tests.
#include "TestImages.h"

#include <QImageWriter>

#include <gtest/gtest.h>

namespace voska::test {

// Draws pictures in 32-bit RGB, where a row can be written as QRgb values, and converts to the
// wanted format only at the end. Pixel (300, 10) gets red 44, green 10 and blue 155.
QImage CoordinateImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x % 256, y % 256, ((x + y) / 2) % 256);
    }
    return image.convertToFormat(format);
}

QImage FilledImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void WriteImage(const QImage& image, const QString& path, const char* format)
{
    QImageWriter writer(path, format);
    // A failed assertion returns from this function only; the calling test runs on.
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

} // namespace voska::test
