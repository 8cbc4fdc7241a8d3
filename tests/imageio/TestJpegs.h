// JPEG files of chosen kinds for tests, written and read with libjpeg directly.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

namespace voska::test {

struct JpegKind {
    int lumaH = 2; // the luma's sampling factors; chroma is 1 x 1
    int lumaV = 2;
    bool grey = false;
    bool cmyk = false;
    bool progressive = false;
    int restartInterval = 0; // in MCUs
    int orientation = 1;     // written as an EXIF tag when not 1
    int quality = 90;
};

// Writes `stored` (RGB32, in the file's stored layout) as a JPEG of `kind`; fails the test on error.
void WriteJpeg(const QImage& stored, const JpegKind& kind, const QString& path);

// How a file was encoded.
struct JpegFacts {
    int width = 0;
    int height = 0;
    bool progressive = false;
    int restartInterval = 0;
    std::vector<std::array<int, 2>> sampling;        // per component: h, v
    std::vector<std::array<unsigned, 64>> quantTables; // per component, in the file's order
};
JpegFacts ReadJpegFacts(const QString& path);

// The pixels as stored (not turned upright), RGB32 or Grayscale8; null on failure.
QImage DecodeStored(const QString& path);

// A picture with the smooth shading and fine texture of a photo, the same for the same size.
QImage PhotoLike(int width, int height);

} // namespace voska::test
