// Plain geometry values: image points and rectangles, and client rectangles with exclusive edges.
#pragma once

#include <cstdint>

namespace voska {

struct ImagePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ImagePoint&) const = default;
};

// X, Y, Width, Height in image pixels.
struct ImageRect {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const ImageRect&) const = default;
};

// Left, top, right, bottom in client pixels; right and bottom are exclusive.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    void NormalizeRect();
    bool operator==(const CRect&) const = default;
};

// Moves a rectangle's left or top edge into the image without shrinking it, then cuts it at the right and
// bottom edges: a rectangle clamped at the left or top reaches further right or down than it did.
ImageRect ClampToImage(ImageRect rect, int imageWidth, int imageHeight);

// The overlap of two rectangles; empty when they do not overlap.
CRect IntersectRect(const CRect& a, const CRect& b);

// The smallest rectangle holding both; an empty one (no width or no height) counts as absent.
ImageRect UniteRects(const ImageRect& a, const ImageRect& b);

} // namespace voska
