// Round-brush strokes and growing a region, on one-byte masks (0 unmarked, 255 marked).
#pragma once

#include "framework/Geometry.h"

#include <cstdint>

namespace voska {

// A one-byte-a-pixel mask with its rows `stride` bytes apart.
struct MaskView {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// A pointer position in image pixels; (x + 0.5, y + 0.5) is the centre of pixel (x, y).
struct BrushPoint {
    double x = 0;
    double y = 0;
};

// Marks (or, with `erase`, unmarks) every pixel whose centre lies within diameter / 2 of the segment from `a`
// to `b`. Returns the rectangle of pixels it may have changed, inside the mask.
ImageRect PaintSegment(const MaskView& mask, BrushPoint a, BrushPoint b, int diameter, bool erase);

// Marks in `to` every pixel whose centre lies within `pixels` of the centre of a pixel marked in `from`
// (which may be the same mask only when nothing else reads it). Returns the rectangle of the marked pixels
// of `to`; `to` is written over that rectangle and left as it was outside.
ImageRect GrowMask(const MaskView& from, const MaskView& to, int pixels);

// The smallest rectangle holding every marked pixel inside `within`; empty when there is none.
ImageRect MarkedBounds(const MaskView& mask, const ImageRect& within);

} // namespace voska
