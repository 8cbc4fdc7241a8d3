// The brush tool's stroke, and its circle under the pointer.
#include "selection/BrushTool.h"

#include "document/VoskaDoc.h"
#include "selection/PaintCommands.h"
#include "selection/SelectionMasks.h"
#include "selection/SelectionTools.h"

#include <algorithm>
#include <cmath>

namespace voska {
namespace {

// The client rectangle that covers an image rectangle, with a pixel to spare for rounding.
CRect CoveringClientRect(const ViewPlacement& view, const ImageRect& rect)
{
    CRect client = ImageRectToClient(view, rect);
    // Both edges of the client rectangle were truncated, so it is widened, more so on the far
    // sides: at zoom 4, by 2 on the left and top and by 2 + 4 = 6 on the right and bottom.
    return {client.left - 2, client.top - 2, client.right + 2 + int(std::ceil(view.zoom)),
        client.bottom + 2 + int(std::ceil(view.zoom))};
}

} // namespace

CBrushTool::CBrushTool(CVoskaDoc& doc, ToolHost& host)
    : m_doc(doc)
    , m_host(host)
{
}

BrushPoint CBrushTool::ImagePosition(int x, int y) const
{
    BrushPoint p;
    // The centre of the client pixel under the pointer.
    ClientToImagePosition(m_host.Placement(), x + 0.5, y + 0.5, &p.x, &p.y);
    return p;
}

void CBrushTool::OnPress(int x, int y, bool erase)
{
    const Bitmap* image = m_doc.CurrentImage();
    if (!image)
        return;
    m_doc.m_painted.Fit(image->GetWidth(), image->GetHeight());
    m_healing = m_doc.m_tool == ToolHeal;
    if (m_healing) {
        // A stroke heals only itself, not what an earlier tool selected.
        m_doc.ClearOutline();
        ClearPaintedRegion(m_doc);
    }
    m_painting = true;
    // Healing has no unpainting, so the erase request is ignored there.
    m_erase = erase && !m_healing;
    m_stroke = {};
    m_last = ImagePosition(x, y);
    // Start and end are the same point here, which paints one full disc: a click without a move
    // leaves a mark.
    PaintTo(m_last);
}

void CBrushTool::OnMove(int x, int y)
{
    // Called on both sides of the change to m_pointer: first for the circle's old place, then for
    // its new one.
    InvalidateCircle();
    m_pointer = BrushPoint {x + 0.5, y + 0.5};
    InvalidateCircle();
    if (m_painting)
        PaintTo(ImagePosition(x, y));
}

void CBrushTool::PaintTo(const BrushPoint& to)
{
    CPaintedRegion& painted = m_doc.m_painted;
    const MaskView mask {painted.Bits(), painted.Width(), painted.Height(), painted.Width()};
    const ImageRect changed = PaintSegment(mask, m_last, to, m_doc.m_brushDiameter, m_erase);
    // The next segment starts where this one ended, so fast moves leave no gaps.
    m_last = to;
    m_stroke = UniteRects(m_stroke, changed);
    if (changed.Width > 0)
        m_host.Invalidate(CoveringClientRect(m_host.Placement(), changed));
}

void CBrushTool::OnRelease()
{
    if (!m_painting)
        return;
    m_painting = false;
    // The step covers the union of all segments of the stroke, not just the last.
    m_doc.m_painted.CommitStep(m_stroke);
    if (m_healing) {
        // Growing commits a step of its own after the stroke's and rebuilds the masks, so it comes
        // before the host fills.
        GrowTarget(m_doc, m_host.Placement());
        m_host.HealStroke();
        return;
    }
    BuildSelectionMasks(m_doc, m_host.Placement(), false);
    m_doc.UpdateAllViews();
}

void CBrushTool::OnCancel()
{
    // Without a stroke, OnRelease does nothing; a plain brush stroke is kept by ending it
    // normally.
    if (!m_painting || !m_healing) {
        OnRelease();
        return;
    }
    m_painting = false;
    m_doc.m_painted.CommitStep(m_stroke);
    ClearPaintedRegion(m_doc);
    m_host.Repaint();
}

void CBrushTool::OnLeave()
{
    // Must precede the reset, since BrushCircle gives nothing without a pointer position.
    InvalidateCircle();
    m_pointer.reset();
}

std::optional<CBrushTool::Circle> CBrushTool::BrushCircle() const
{
    if (!m_pointer || !PaintsWithBrush(m_doc.m_tool) || !m_doc.CurrentImage())
        return std::nullopt;
    return Circle {m_pointer->x, m_pointer->y, m_doc.m_brushDiameter * double(m_host.Placement().zoom)};
}

void CBrushTool::InvalidateCircle()
{
    if (const auto circle = BrushCircle()) {
        // Half the diameter rounded up, plus 2 for the outline and rounding: diameter 10 gives r =
        // 7, a square of 15 client pixels.
        const int r = int(std::ceil(circle->diameter / 2)) + 2;
        const int x = int(circle->centreX);
        const int y = int(circle->centreY);
        m_host.Invalidate({x - r, y - r, x + r + 1, y + r + 1});
    }
}

} // namespace voska
