// Small synthetic images for tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace voska::test {

// Every pixel encodes its own position: red = x, green = y, blue = (x + y) / 2, all modulo 256.
QImage CoordinateImage(int width, int height, QImage::Format format = QImage::Format_RGB32);

// Every pixel `colour`.
QImage FilledImage(int width, int height, QColor colour);

// Writes `image` to `path` with Qt's writer for `format` ("png", "bmp", ...); fails the test on error.
void WriteImage(const QImage& image, const QString& path, const char* format = nullptr);

} // namespace voska::test
