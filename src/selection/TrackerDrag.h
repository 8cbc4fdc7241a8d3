// Moving or resizing a tracker rectangle by a mouse drag from one of its hit areas.
#pragma once

#include "framework/RectTracker.h"

namespace voska {

// The rectangle after dragging `hit` of `start` by (dx, dy): the middle moves it, a handle moves its edges;
// an edge stops where the rectangle would get smaller than the minimum, and never passes the opposite edge.
CRect DragTrackerRect(const CRect& start, CRectTracker::TrackerHit hit, int dx, int dy, int minWidth, int minHeight);

} // namespace voska
