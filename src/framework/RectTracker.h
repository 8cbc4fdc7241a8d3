// The source-area tracker: a rectangle in client coordinates with resize handles.
#pragma once

#include "framework/Geometry.h"

#include <Qt>

class QPainter;

namespace voska {

class CRectTracker {
public:
    enum StyleFlags : unsigned {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };

    // What a point is over; the handles are numbered corners first, clockwise from the top left.
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRect m_rect;
    unsigned m_nStyle = 0;
    int m_sizeMinX = 0; // smallest width and height a drag may leave
    int m_sizeMinY = 0;
    int m_nHandleSize = 0;

    // The handles shown: a bit per hit code 0..7.
    unsigned HandleMask() const;
    // The square of a handle in client coordinates; empty for a handle that is not shown.
    CRect HandleRect(TrackerHit handle) const;
    // The area the tracker covers: the rectangle with its border and any outside handles.
    CRect GetTrueRect() const;
    // The handle under the point, else hitMiddle inside the rectangle, else hitNothing; always hitNothing for an
    // empty rectangle.
    TrackerHit HitTest(int x, int y) const;
    // The cursor for a hit; Qt::ArrowCursor for hitNothing.
    static Qt::CursorShape CursorForHit(TrackerHit hit);
    // Draws the border and the handles; the painter is in client coordinates.
    void Draw(QPainter& painter) const;

private:
    CRect NormalRect() const;
    int HandleOffset() const;
};

} // namespace voska
