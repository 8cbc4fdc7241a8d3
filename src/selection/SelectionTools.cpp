// The selection tools as a state machine over the document's outline and the tracker.
#include "selection/SelectionTools.h"

#include "document/VoskaDoc.h"
#include "selection/TrackerDrag.h"
#include "selection/PaintCommands.h"
#include "selection/SelectionMasks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace voska {
namespace {

constexpr int kGrabDistance = 8; // image pixels, whatever the zoom
constexpr int kEscape = Qt::Key_Escape;

bool Near(const ImagePoint& a, const ImagePoint& b)
{
    return std::abs(a.x - b.x) <= kGrabDistance && std::abs(a.y - b.y) <= kGrabDistance;
}

} // namespace

CSelectionTools::CSelectionTools(CVoskaDoc& doc, ToolHost& host)
    : m_doc(doc)
    , m_host(host)
{
}

bool CSelectionTools::InsideImage(int x, int y) const
{
    const Bitmap* image = m_doc.CurrentImage();
    if (!image)
        return false;
    const ViewPlacement view = m_host.Placement();
    const ClientSize size = ImageSizeInClient(view.zoom, image->GetWidth(), image->GetHeight());
    // A point exactly on the right or bottom edge counts as inside.
    return x >= 0 && y >= 0 && double(x) + view.scrollX <= size.width && double(y) + view.scrollY <= size.height;
}

CRect CSelectionTools::ConfinementRect() const
{
    const Bitmap* image = m_doc.CurrentImage();
    const ClientSize size = ImageSizeInClient(m_host.Placement().zoom, image->GetWidth(), image->GetHeight());
    return {0, 0, std::min(m_host.ClientWidth(), size.width), std::min(m_host.ClientHeight(), size.height)};
}

void CSelectionTools::Confine()
{
    m_confinement = ConfinementRect();
    m_host.ConfinePointer(*m_confinement);
}

void CSelectionTools::Release()
{
    m_confinement.reset();
    m_host.ReleasePointer();
}

void CSelectionTools::ClampToConfinement(int& x, int& y) const
{
    if (!m_confinement)
        return;
    x = std::clamp(x, m_confinement->left, std::max(m_confinement->left, m_confinement->right - 1));
    y = std::clamp(y, m_confinement->top, std::max(m_confinement->top, m_confinement->bottom - 1));
}

int CSelectionTools::VertexNear(const ImagePoint& p) const
{
    if (!IsOutlineClosed(m_doc))
        return 0;
    for (int i = 1; i < m_doc.m_outlineCount; ++i)
        if (Near(m_doc.m_outline[size_t(i)], p))
            return i;
    return 0;
}

void CSelectionTools::OnLButtonDown(bool shift, int x, int y, bool control)
{
    if (m_gesture == Gesture::TrackerDrag || m_gesture == Gesture::RubberBand)
        return;
    ClampToConfinement(x, y);
    if (!m_doc.CurrentImage() || !m_doc.IsIdle() || !InsideImage(x, y))
        return;
    const ImagePoint p = ClientToImage(m_host.Placement(), x, y);

    if (shift) {
        Confine();
        m_pressX = m_currentX = x;
        m_pressY = m_currentY = y;
        m_trackerHit = m_doc.m_sourceTracker.HitTest(x, y);
        m_trackerStart = m_doc.m_sourceTracker.m_rect;
        m_gesture = m_trackerHit != CRectTracker::hitNothing ? Gesture::TrackerDrag : Gesture::RubberBand;
        m_host.Repaint();
        return;
    }

    if (PaintsWithBrush(m_doc.m_tool)) {
        m_brush.OnPress(x, y, control);
        return;
    }

    m_dragIndex = VertexNear(p);
    if (m_dragIndex != 0) {
        m_gesture = Gesture::VertexDrag;
        Confine();
        return;
    }

    const int count = m_doc.m_outlineCount;
    switch (m_doc.m_tool) {
    case ToolPolygon:
        if (count == 0 || m_doc.m_outline[size_t(count - 1)] == m_doc.m_outline[0]) {
            Confine();
            MergeOutlineIntoPaintedRegion(m_doc, m_host.Placement());
            m_doc.ClearOutline();
            m_doc.AppendOutlinePoint(p.x, p.y);
            m_doc.AppendOutlinePoint(p.x + 1, p.y); // not closed yet
        } else if (Near(p, m_doc.m_outline[0])) {
            m_doc.SetOutlinePoint(count - 1, m_doc.m_outline[0].x, m_doc.m_outline[0].y);
            Release();
        } else {
            // Confined afresh at every corner: a dialog or another program may have set the pointer free.
            Confine();
            if (count < kMaxOutlinePoints) {
                m_doc.SetOutlinePoint(count - 1, p.x, p.y);
                m_doc.AppendOutlinePoint(p.x, p.y);
            } else {
                m_host.Beep(); // the outline is full: only closing it is left
            }
        }
        m_host.Repaint();
        break;
    case ToolRectangle:
        Confine();
        MergeOutlineIntoPaintedRegion(m_doc, m_host.Placement());
        m_doc.ClearOutline();
        m_doc.AppendOutlinePoint(p.x, p.y);
        m_gesture = Gesture::RectangleDrag;
        m_host.Repaint();
        break;
    default:
        break;
    }
}

void CSelectionTools::OnMouseMove(bool leftButton, int x, int y)
{
    ClampToConfinement(x, y);
    if (m_gesture == Gesture::TrackerDrag) {
        const CRectTracker& tracker = m_doc.m_sourceTracker;
        m_doc.m_sourceTracker.m_rect = DragTrackerRect(
            m_trackerStart, m_trackerHit, x - m_pressX, y - m_pressY, tracker.m_sizeMinX, tracker.m_sizeMinY);
        m_host.Repaint();
        return;
    }
    if (m_gesture == Gesture::RubberBand) {
        m_currentX = x;
        m_currentY = y;
        m_host.Repaint();
        return;
    }
    if (PaintsWithBrush(m_doc.m_tool)) {
        // Painting carries on outside the image, where the stroke is cut at the edge.
        if (m_doc.CurrentImage() && m_doc.IsIdle())
            m_brush.OnMove(x, y);
        return;
    }
    if (!m_doc.CurrentImage() || !m_doc.IsIdle() || !InsideImage(x, y))
        return;
    const ImagePoint p = ClientToImage(m_host.Placement(), x, y);
    const int count = m_doc.m_outlineCount;

    if (leftButton && m_dragIndex != 0) {
        m_doc.SetOutlinePoint(m_dragIndex, p.x, p.y);
        if (m_dragIndex == count - 1)
            m_doc.SetOutlinePoint(0, p.x, p.y); // the closing point drags point 0 along
        m_host.Repaint();
    } else if (m_doc.m_tool == ToolPolygon) {
        if (count > 1 && !IsOutlineClosed(m_doc)) {
            const ImagePoint first = m_doc.m_outline[0];
            // Next to the first point the rubber point snaps beside it without closing the outline.
            if (Near(p, first))
                m_doc.SetOutlinePoint(count - 1, first.x + 1, first.y);
            else
                m_doc.SetOutlinePoint(count - 1, p.x, p.y);
            m_host.Repaint();
        }
    } else if (m_doc.m_tool == ToolRectangle && leftButton) {
        if (count > 0) {
            const ImagePoint first = m_doc.m_outline[0];
            m_doc.m_outlineCount = 1;
            m_doc.AppendOutlinePoint(p.x, first.y);
            m_doc.AppendOutlinePoint(p.x, p.y);
            m_doc.AppendOutlinePoint(first.x, p.y);
            m_doc.AppendOutlinePoint(first.x, first.y);
        }
        m_host.Repaint();
    }
}

void CSelectionTools::OnLButtonUp(int, int)
{
    if (EndModalGesture(false))
        return;
    if (m_brush.IsPainting()) {
        m_brush.OnRelease();
        return;
    }
    m_gesture = Gesture::None;
    if (!m_doc.CurrentImage() || !m_doc.IsIdle())
        return;
    if (m_dragIndex != 0) {
        m_dragIndex = 0;
        Release();
    }
    if (m_doc.m_tool == ToolRectangle)
        Release();
    if (IsOutlineClosed(m_doc))
        BuildSelectionMasks(m_doc, m_host.Placement(), false);
    m_doc.UpdateAllViews();
}

void CSelectionTools::OnRButtonDown()
{
    if (EndModalGesture(true))
        return;
    if (!IsOutlineClosed(m_doc))
        Release();
    if (m_doc.IsIdle())
        ClearOutlineAndRepaint();
}

void CSelectionTools::OnKeyDown(int key)
{
    if (key == Qt::Key_Backspace) {
        RemoveLastCorner();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ClosePolygon();
        return;
    }
    if (key != kEscape)
        return;
    if (EndModalGesture(true))
        return;
    if (!IsOutlineClosed(m_doc))
        Release();
    // Also while a job runs: the job keeps what it read at its start.
    ClearOutlineAndRepaint();
}

bool CSelectionTools::PolygonOpen() const
{
    return m_gesture == Gesture::None && m_doc.CurrentImage() && m_doc.IsIdle() && m_doc.m_tool == ToolPolygon
        && m_doc.m_outlineCount > 1 && !IsOutlineClosed(m_doc);
}

void CSelectionTools::RemoveLastCorner()
{
    if (!PolygonOpen())
        return;
    const int count = m_doc.m_outlineCount;
    if (count == 2) {
        // Only the first corner and the rubber point: nothing is left to draw from.
        Release();
        ClearOutlineAndRepaint();
        return;
    }
    // The rubber point, where the mouse is, takes the place of the corner before it.
    const ImagePoint rubber = m_doc.m_outline[size_t(count - 1)];
    m_doc.SetOutlinePoint(count - 2, rubber.x, rubber.y);
    m_doc.m_outlineCount = count - 1;
    m_host.Repaint();
}

void CSelectionTools::ClosePolygon()
{
    if (!PolygonOpen())
        return;
    // The corners are the points before the rubber point.
    if (m_doc.m_outlineCount - 1 < 3) {
        m_host.Beep();
        return;
    }
    // As the closing click and its release: the rubber point becomes the copy of the first point.
    const ImagePoint first = m_doc.m_outline[0];
    m_doc.SetOutlinePoint(m_doc.m_outlineCount - 1, first.x, first.y);
    Release();
    m_host.Repaint();
    BuildSelectionMasks(m_doc, m_host.Placement(), false);
    m_doc.UpdateAllViews();
}

void CSelectionTools::OnFocusLost()
{
    EndModalGesture(true);
    m_brush.OnCancel();
}

void CSelectionTools::OnConfinementLost()
{
    m_confinement.reset();
    EndModalGesture(true);
    m_gesture = Gesture::None;
    m_dragIndex = 0;
}

void CSelectionTools::OnDocumentChanged()
{
    const int count = m_doc.m_outlineCount;
    const bool polygonOpen = count > 1 && !IsOutlineClosed(m_doc);
    if (m_confinement && m_gesture == Gesture::None && !polygonOpen)
        Release();
}

bool CSelectionTools::EndModalGesture(bool cancelled)
{
    if (m_gesture == Gesture::TrackerDrag)
        EndTrackerDrag(cancelled);
    else if (m_gesture == Gesture::RubberBand)
        EndRubberBand(cancelled);
    else
        return false;
    return true;
}

void CSelectionTools::ClearOutlineAndRepaint()
{
    m_brush.OnCancel();
    ClearPaintedRegion(m_doc);
    m_doc.m_sourceRect = {};
    m_doc.m_outlineCount = 0;
    m_host.Repaint();
}

void CSelectionTools::EndTrackerDrag(bool cancelled)
{
    m_gesture = Gesture::None;
    CRect& rect = m_doc.m_sourceTracker.m_rect;
    if (cancelled)
        rect = m_trackerStart;
    if (rect != m_trackerStart)
        BuildSelectionMasks(m_doc, m_host.Placement(), true);
    Release();
    m_host.Repaint();
}

void CSelectionTools::EndRubberBand(bool cancelled)
{
    const std::optional<CRect> band = RubberBand();
    m_gesture = Gesture::None;
    const bool moved = m_currentX != m_pressX || m_currentY != m_pressY;
    if (!cancelled && moved) {
        m_host.Beep();
        CRectTracker& tracker = m_doc.m_sourceTracker;
        if (!IntersectRect(*band, tracker.m_rect).IsRectEmpty()) {
            const unsigned handles = CRectTracker::resizeInside | CRectTracker::resizeOutside;
            const unsigned flipped = tracker.m_nStyle & CRectTracker::resizeInside ? CRectTracker::resizeOutside
                                                                                   : CRectTracker::resizeInside;
            tracker.m_nStyle = (tracker.m_nStyle & ~handles) | flipped;
        }
        m_doc.UpdateAllViews();
    }
    Release();
    m_host.Repaint();
}

std::optional<CRect> CSelectionTools::RubberBand() const
{
    if (m_gesture != Gesture::RubberBand)
        return std::nullopt;
    CRect band {m_pressX, m_pressY, m_currentX, m_currentY};
    band.NormalizeRect();
    return band;
}

Qt::CursorShape CSelectionTools::CursorAt(int x, int y, bool shift) const
{
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (shift) {
        const CRectTracker::TrackerHit hit = m_doc.m_sourceTracker.HitTest(x, y);
        if (hit != CRectTracker::hitNothing)
            cursor = CRectTracker::CursorForHit(hit);
    }
    if (!m_doc.CurrentImage() || !m_doc.IsIdle() || !InsideImage(x, y))
        return cursor;
    // The polygon tool keeps the tracker's cursors under Shift; the other tools draw over them, as before.
    if (m_doc.m_tool != ToolPolygon || cursor == Qt::ArrowCursor)
        cursor = Qt::CrossCursor;
    if (!PaintsWithBrush(m_doc.m_tool) && VertexNear(ClientToImage(m_host.Placement(), x, y)) != 0)
        cursor = Qt::SizeAllCursor;
    return cursor;
}

} // namespace voska
