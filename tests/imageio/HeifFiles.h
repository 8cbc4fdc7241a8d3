// HEIF and AVIF files made and read back with libheif itself, apart from the program's own code, for its tests.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <libheif/heif.h>

namespace voska::test {

struct HeifRecipe {
    heif_compression_format codec = heif_compression_HEVC;
    int bits = 8; // 8, 10 or 12
    int quality = 90;
    int orientation = 1; // EXIF numbering, written as the container's rotation and mirroring
    QByteArray exif;     // a TIFF-structured block
    QByteArray xmp;
    QByteArray icc;
};

// `image` (with its alpha, if it has any) encoded as the recipe says; empty on failure.
QByteArray EncodeWithLibheif(const QImage& image, const HeifRecipe& recipe);

// The primary picture as libheif shows it, as RGBA64; null when it cannot be decoded.
QImage DecodeWithLibheif(const QString& path);

// What libheif reads of a file's primary picture.
struct HeifFacts {
    int lumaBits = 0;
    bool alpha = false;
    bool grid = false;
    QByteArray exif; // the EXIF item as stored, its offset field first
    QByteArray xmp;
    QByteArray icc;
};
HeifFacts ReadHeifFacts(const QString& path);

} // namespace voska::test
