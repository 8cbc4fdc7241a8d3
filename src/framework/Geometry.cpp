// Rectangle helpers.
#include "framework/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace voska {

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
    if (std::int64_t(rect.X) + rect.Width > imageWidth)
        rect.Width = imageWidth - rect.X;
    if (std::int64_t(rect.Y) + rect.Height > imageHeight)
        rect.Height = imageHeight - rect.Y;
    return rect;
}

CRect IntersectRect(const CRect& a, const CRect& b)
{
    CRect r {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.IsRectEmpty() ? CRect {} : r;
}

} // namespace voska
