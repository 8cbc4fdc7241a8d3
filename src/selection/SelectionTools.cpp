// The selection tools as a state machine over the document's outline and the tracker.
#include "selection/SelectionTools.h"

#include "document/VoskaDoc.h"
#include "framework/TrackerDrag.h"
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

void CSelectionTools::OnLButtonDown(bool shift, int x, int y)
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
            m_doc.ClearOutline();
            m_doc.AppendOutlinePoint(p.x, p.y);
            m_doc.AppendOutlinePoint(p.x + 1, p.y); // not closed yet
        } else if (Near(p, m_doc.m_outline[0])) {
            m_doc.SetOutlinePoint(count - 1, m_doc.m_outline[0].x, m_doc.m_outline[0].y);
            Release();
        } else if (count < kMaxOutlinePoints) {
            m_doc.SetOutlinePoint(count - 1, p.x, p.y);
            m_doc.AppendOutlinePoint(p.x, p.y);
        } else {
            m_host.Beep(); // the outline is full: only closing it is left
        }
        m_host.Repaint();
        break;
    case ToolRectangle:
        Confine();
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
    if (key != kEscape)
        return;
    if (EndModalGesture(true))
        return;
    if (!IsOutlineClosed(m_doc))
        Release();
    // Also while a job runs: the job keeps what it read at its start.
    ClearOutlineAndRepaint();
}

void CSelectionTools::OnFocusLost()
{
    EndModalGesture(true);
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
    if (m_doc.m_tool != ToolPolygon)
        cursor = Qt::CrossCursor;
    if (VertexNear(ClientToImage(m_host.Placement(), x, y)) != 0)
        cursor = Qt::SizeAllCursor;
    return cursor;
}

} // namespace voska
