// The brush: a drag paints a round brush into the painted region, or unpaints it with Ctrl; one step a stroke.
// The healing brush paints the same way, and has each stroke filled when it ends.
#pragma once

#include "selection/BrushStroke.h"

#include <optional>

namespace voska {

class CVoskaDoc;
class ToolHost;

class CBrushTool {
public:
    // The circle under the pointer, in client coordinates.
    struct Circle {
        double centreX = 0;
        double centreY = 0;
        double diameter = 0;
    };

    CBrushTool(CVoskaDoc& doc, ToolHost& host);

    // A press inside the image starts a stroke; the caller has checked that the document is idle.
    void OnPress(int x, int y, bool erase);
    // Paints on to (x, y) during a stroke; otherwise only the circle follows.
    void OnMove(int x, int y);
    // Ends a stroke: it becomes one undo step and the masks are built for the new target; a healing stroke is
    // grown by the grow distance and handed to the host to fill.
    void OnRelease();
    // Ends a stroke without a fill: a brush stroke stays painted, a healing stroke goes.
    void OnCancel();
    // The pointer left the canvas: the circle goes.
    void OnLeave();

    bool IsPainting() const { return m_painting; }
    std::optional<Circle> BrushCircle() const;

private:
    BrushPoint ImagePosition(int x, int y) const;
    void PaintTo(const BrushPoint& to);
    void InvalidateCircle();

    CVoskaDoc& m_doc;
    ToolHost& m_host;
    bool m_painting = false;
    bool m_erase = false;
    bool m_healing = false;
    BrushPoint m_last;
    ImageRect m_stroke; // what the stroke may have changed so far
    std::optional<BrushPoint> m_pointer; // client position of the circle's centre
};

} // namespace voska
