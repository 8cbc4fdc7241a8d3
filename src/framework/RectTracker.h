// The source-area tracker: a rectangle in client coordinates with resize handles.
#pragma once

#include "framework/Geometry.h"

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

    CRect m_rect;
    unsigned m_nStyle = 0;
    int m_sizeMinX = 0; // smallest width and height a drag may leave
    int m_sizeMinY = 0;
    int m_nHandleSize = 0;
};

} // namespace voska
