// Rectangle helpers.
#include "framework/Geometry.h"

#include <algorithm>
#include <utility>

namespace voska {

void CRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

CRect IntersectRect(const CRect& a, const CRect& b)
{
    CRect r {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.IsRectEmpty() ? CRect {} : r;
}

} // namespace voska
