// Rectangle helpers.
#include "framework/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace voska {

// Puts rectangles in order, clamps, intersects and unites them; apart from NormalizeRect, which
// swaps edges in place, the helpers return a new value.
void CRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

ImageRect ClampToImage(ImageRect rect, int imageWidth, int imageHeight)
{
    rect.X = std::max(rect.X, 0);
    rect.Y = std::max(rect.Y, 0);
    // The sum is made in 64 bits so that a large X plus Width cannot overflow. With X 80, Width 50
    // and an image 100 wide, Width becomes 20.
    if (std::int64_t(rect.X) + rect.Width > imageWidth)
        rect.Width = imageWidth - rect.X;
    if (std::int64_t(rect.Y) + rect.Height > imageHeight)
        rect.Height = imageHeight - rect.Y;
    return rect;
}

CRect IntersectRect(const CRect& a, const CRect& b)
{
    CRect r {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that merely touch also give the all-zero rectangle.
    return r.IsRectEmpty() ? CRect {} : r;
}

ImageRect UniteRects(const ImageRect& a, const ImageRect& b)
{
    if (a.Width <= 0 || a.Height <= 0)
        return b;
    if (b.Width <= 0 || b.Height <= 0)
        return a;
    const std::int32_t left = std::min(a.X, b.X);
    const std::int32_t top = std::min(a.Y, b.Y);
    return {left, top, std::max(a.X + a.Width, b.X + b.Width) - left, std::max(a.Y + a.Height, b.Y + b.Height) - top};
}

} // namespace voska
