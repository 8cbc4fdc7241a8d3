// Tracker geometry, hit testing, drawing and cursors.
#include "framework/RectTracker.h"

#include <QPainter>

namespace voska {

namespace {

// Computes where a tracker's handles lie and uses the same geometry for drawing and hit testing,
// so the squares on screen are the ones that react. The work starts from NormalRect, so swapped
// edges in m_rect do not matter. HandleMask decides which handles exist, and HandleRect places
// them. Rectangles include their left and top edges but not right and bottom, so an empty one
// contains no point.
bool Contains(const CRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

CRect CRectTracker::NormalRect() const
{
    CRect r = m_rect;
    r.NormalizeRect();
    return r;
}

// Inside handles lie on the rectangle's edge; outside ones just beyond the one-pixel border.
int CRectTracker::HandleOffset() const
{
    return (m_nStyle & resizeOutside) ? m_nHandleSize + 1 : 0;
}

unsigned CRectTracker::HandleMask() const
{
    if (!(m_nStyle & (resizeInside | resizeOutside)))
        return 0;
    unsigned mask = 0x0F;
    // A side gets a midpoint handle only when it leaves room beside the corner handles.
    const CRect r = NormalRect();
    // Width governs the top and bottom handles, height the left and right ones. With 6-pixel
    // handles the limit is 22: a width of 22 gets no midpoints, 23 does.
    const int needed = 3 * m_nHandleSize + 4;
    if (r.Width() > needed)
        mask |= (1u << hitTop) | (1u << hitBottom);
    if (r.Height() > needed)
        mask |= (1u << hitLeft) | (1u << hitRight);
    return mask;
}

CRect CRectTracker::HandleRect(TrackerHit handle) const
{
    // The range test must come first, since hitNothing is -1 and shifting by a negative count is
    // undefined.
    if (handle < hitTopLeft || handle > hitLeft || !(HandleMask() & (1u << handle)))
        return {};
    const CRect r = NormalRect();
    const int size = m_nHandleSize;
    const int offset = HandleOffset();
    const int left = r.left - offset;
    // x and y are the square's top left corner, so the far sides subtract the size. With edges 10
    // and 50 and outside handles of 6, the offset is 7 and the squares span 3 to 9 and 51 to 57,
    // leaving columns 9 and 50 to the border.
    const int right = r.right + offset - size;
    const int top = r.top - offset;
    const int bottom = r.bottom + offset - size;
    const int centreX = r.left + (r.Width() - size) / 2;
    const int centreY = r.top + (r.Height() - size) / 2;
    int x = 0;
    int y = 0;
    switch (handle) {
    case hitTopLeft: x = left; y = top; break;
    case hitTopRight: x = right; y = top; break;
    case hitBottomRight: x = right; y = bottom; break;
    case hitBottomLeft: x = left; y = bottom; break;
    case hitTop: x = centreX; y = top; break;
    case hitRight: x = right; y = centreY; break;
    case hitBottom: x = centreX; y = bottom; break;
    case hitLeft: x = left; y = centreY; break;
    default: break;
    }
    return {x, y, x + size, y + size};
}

CRect CRectTracker::GetTrueRect() const
{
    CRect r = NormalRect();
    // The 1 is the border pixel, counted even when the style draws no line.
    const int grow = (m_nStyle & resizeOutside) ? m_nHandleSize + 1 : 1;
    return {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

CRectTracker::TrackerHit CRectTracker::HitTest(int x, int y) const
{
    // Before any source area exists the rectangle is empty, yet its handles would still cover pixels.
    if (NormalRect().IsRectEmpty())
        return hitNothing;
    // Handles are tried before the interior because inside handles overlap it; where handles
    // overlap each other, the lower code wins, so corners beat midpoints.
    for (int h = hitTopLeft; h <= hitLeft; ++h) {
        const auto handle = TrackerHit(h);
        if (Contains(HandleRect(handle), x, y))
            return handle;
    }
    return Contains(NormalRect(), x, y) ? hitMiddle : hitNothing;
}

Qt::CursorShape CRectTracker::CursorForHit(TrackerHit hit)
{
    switch (hit) {
    case hitTopLeft:
    case hitBottomRight:
        return Qt::SizeFDiagCursor;
    case hitTopRight:
    case hitBottomLeft:
        return Qt::SizeBDiagCursor;
    case hitTop:
    case hitBottom:
        return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight:
        return Qt::SizeHorCursor;
    case hitMiddle:
        return Qt::SizeAllCursor;
    case hitNothing:
        break;
    }
    return Qt::ArrowCursor;
}

void CRectTracker::Draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const CRect r = NormalRect();
    if (m_nStyle & (solidLine | dottedLine)) {
        // Width 0 gives a cosmetic pen, one pixel wide under any painter scale.
        QPen pen(Qt::black, 0);
        if (m_nStyle & dottedLine)
            pen.setDashPattern({1, 1});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The border runs on the pixels just outside the rectangle.
        painter.drawRect(QRect(r.left - 1, r.top - 1, r.Width() + 1, r.Height() + 1));
    }
    for (int h = hitTopLeft; h <= hitLeft; ++h) {
        const CRect handle = HandleRect(TrackerHit(h));
        // Handles left out by HandleMask come back empty and are skipped here.
        if (!handle.IsRectEmpty())
            painter.fillRect(QRect(handle.left, handle.top, handle.Width(), handle.Height()), Qt::black);
    }
    painter.restore();
}

} // namespace voska
