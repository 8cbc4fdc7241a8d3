// Small JPEGs in memory cut from a larger one's coefficients or encoded with its tables, through libjpeg's
// coefficient interface: how the original's pixels are found in one place and how changed MCUs get their blocks.
#pragma once

#include "framework/imageio/JpegLib.h"

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <functional>

namespace voska {

// A JPEG file's coefficients as libjpeg holds them once read.
struct JpegCoefficients {
    JpegCoefficients();
    ~JpegCoefficients();
    JpegCoefficients(const JpegCoefficients&) = delete;
    JpegCoefficients& operator=(const JpegCoefficients&) = delete;

    jpeg_decompress_struct info {};
    JpegErrorJump errors {};
    jvirt_barray_ptr* arrays = nullptr;
};

// The MCUs of a picture: the largest sampling factors' 8 x 8 blocks, which every component's blocks line up with.
struct McuGrid {
    explicit McuGrid(const jpeg_decompress_struct& info);
    // The pixels of `mcus` (a rectangle counted in MCUs) inside the picture.
    QRect Pixels(const QRect& mcus) const;

    QSize picture;
    QSize mcu;     // in pixels
    int columns;   // MCUs across
    int rows;      // MCUs down
};

// A JPEG written into memory by libjpeg.
struct MemoryJpeg {
    ~MemoryJpeg() { std::free(data); }
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

// A baseline JPEG holding the coefficients of `mcus` as they are: decoded, it gives the full picture's pixels there,
// except next to its edges inside the picture, where the chroma misses its neighbours.
bool CutBlocks(JpegCoefficients& source, const McuGrid& grid, const QRect& mcus, MemoryJpeg* out);

// `pixels` (RGB32, or Grayscale8 for a grey JPEG) encoded with the tables, sampling and colour space of `source`.
bool EncodeWithTablesOf(JpegCoefficients& source, const QImage& pixels, MemoryJpeg* out);

// Decodes `jpeg` as the picture was decoded when opened, into rows of `stride` bytes from `first`.
bool DecodeInto(const MemoryJpeg& jpeg, bool grey, uchar* first, qsizetype stride);

// Puts the blocks of the MCUs of `jpeg` for which `wanted(column, row)` holds into `source`, its top-left MCU at
// `origin` there.
bool PasteBlocks(JpegCoefficients& source, const MemoryJpeg& jpeg, QPoint origin,
                 const std::function<bool(int column, int row)>& wanted);

} // namespace voska
