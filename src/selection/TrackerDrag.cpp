// Tracker drag geometry.
#include "selection/TrackerDrag.h"

#include <algorithm>

namespace voska {

// Each moved edge is computed from `start`, not from an earlier result, so the offset is that of
// the whole drag. A corner sets two of the flags below and moves one edge on each axis.
CRect DragTrackerRect(const CRect& start, CRectTracker::TrackerHit hit, int dx, int dy, int minWidth, int minHeight)
{
    using T = CRectTracker;
    CRect r = start;
    if (hit == T::hitMiddle) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        return r;
    }
    const bool left = hit == T::hitTopLeft || hit == T::hitBottomLeft || hit == T::hitLeft;
    const bool right = hit == T::hitTopRight || hit == T::hitBottomRight || hit == T::hitRight;
    const bool top = hit == T::hitTopLeft || hit == T::hitTopRight || hit == T::hitTop;
    const bool bottom = hit == T::hitBottomLeft || hit == T::hitBottomRight || hit == T::hitBottom;
    // The limit is measured from the opposite edge, which stays put: left 10, right 50, minWidth 8
    // and dx 60 give min(70, 42) = 42.
    if (left)
        r.left = std::min(start.left + dx, start.right - minWidth);
    if (right)
        r.right = std::max(start.right + dx, start.left + minWidth);
    if (top)
        r.top = std::min(start.top + dy, start.bottom - minHeight);
    if (bottom)
        r.bottom = std::max(start.bottom + dy, start.top + minHeight);
    return r;
}

} // namespace voska
