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

// Turns mouse and key events into edits of the document's outline, guide lines, painted region and
// source-area tracker. A press picks a gesture, moves are routed by CurrentGesture, and the
// release ends it, building the masks once an outline is closed. Gestures of a held button live in
// m_gesture, while an open polygon or guide line is read from the document and so spans many
// clicks. Gestures that need it confine the pointer through the host, and m_confinement records
// this so that coordinates are clamped and the pointer is released again.
constexpr int kGrabDistance = 8; // image pixels, whatever the zoom
constexpr int kEscape = Qt::Key_Escape;

// Measured on each axis separately, so the reach is a square: a point 8 off in both x and y is
// near, one 9 off in x alone is not.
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
    // The point is in client coordinates and the size is that of the zoomed image, so the scroll
    // offset is added first. With a zoomed width of 800 and a scroll of 100, x = 700 is the last
    // one inside.
    const ViewPlacement view = m_host.Placement();
    const ClientSize size = ImageSizeInClient(view.zoom, image->GetWidth(), image->GetHeight());
    // A point exactly on the right or bottom edge counts as inside.
    return x >= 0 && y >= 0 && double(x) + view.scrollX <= size.width && double(y) + view.scrollY <= size.height;
}

// Reads the image without a check, so a caller must have made sure that there is one;
// OnLButtonDown does so before it starts anything that confines.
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

// Does nothing when the pointer is not confined, so the ways a gesture can end call it without
// asking first.
void CSelectionTools::Release()
{
    if (!m_confinement)
        return;
    m_confinement.reset();
    m_host.ReleasePointer();
}

void CSelectionTools::ClampToConfinement(int& x, int& y) const
{
    if (!m_confinement)
        return;
    // Right and bottom are exclusive, so a rectangle from 0 to 640 clamps to 0..639. The inner
    // maximum keeps the upper limit from falling below the lower one when the rectangle is empty,
    // which std::clamp does not allow.
    x = std::clamp(x, m_confinement->left, std::max(m_confinement->left, m_confinement->right - 1));
    y = std::clamp(y, m_confinement->top, std::max(m_confinement->top, m_confinement->bottom - 1));
}

int CSelectionTools::VertexNear(const ImagePoint& p) const
{
    if (!IsOutlineClosed(m_doc))
        return 0;
    // Starts at 1 because the closing point repeats point 0. In a rectangle of five points a press
    // on the first corner yields 4, which leaves 0 free to mean that nothing was hit.
    for (int i = 1; i < m_doc.m_outlineCount; ++i)
        if (Near(m_doc.m_outline[size_t(i)], p))
            return i;
    return 0;
}

CSelectionTools::Gesture CSelectionTools::CurrentGesture() const
{
    // A held button outranks what the document holds open. A Shift drag during an open polygon
    // therefore runs as a tracker drag or rubber band, and once it ends the polygon is open again.
    if (m_gesture != Gesture::None)
        return m_gesture;
    if (m_doc.m_tool == ToolGuideLine && m_doc.m_guideLines.Drawing())
        return Gesture::GuideLineOpen;
    const bool polygonOpen = m_doc.m_tool == ToolPolygon && m_doc.m_outlineCount > 1 && !IsOutlineClosed(m_doc);
    return polygonOpen ? Gesture::PolygonOpen : Gesture::None;
}

void CSelectionTools::OnLButtonDown(bool shift, int x, int y, bool control)
{
    const Gesture gesture = CurrentGesture();
    if (gesture != Gesture::None && gesture != Gesture::PolygonOpen && gesture != Gesture::GuideLineOpen)
        return; // the button is held already
    // Comes before the test for the image, so that a press just outside the confinement still
    // lands on the edge and counts.
    ClampToConfinement(x, y);
    if (!m_doc.CurrentImage() || !m_doc.IsIdle() || !InsideImage(x, y))
        return;
    if (shift) {
        StartShiftGesture(x, y);
        return;
    }
    if (PaintsWithBrush(m_doc.m_tool)) {
        m_brush.OnPress(x, y, control);
        m_gesture = Gesture::Painting;
        return;
    }
    const ImagePoint p = ClientToImage(m_host.Placement(), x, y);
    if (m_doc.m_tool == ToolGuideLine) {
        PressGuideLine(p, gesture == Gesture::GuideLineOpen);
        return;
    }
    // Finds nothing while a polygon is open, since VertexNear wants a closed outline; presses on
    // an open polygon thus go on to AddCornerOrClose.
    m_dragIndex = VertexNear(p);
    if (m_dragIndex != 0) {
        m_gesture = Gesture::VertexDrag;
        Confine();
        return;
    }
    if (gesture == Gesture::PolygonOpen) {
        AddCornerOrClose(p);
        return;
    }
    switch (m_doc.m_tool) {
    case ToolPolygon:
        // m_gesture stays None here. A press at (10, 20) gives the points (10, 20) and (11, 20),
        // and as these differ CurrentGesture reports PolygonOpen from now on.
        StartOutline(p);
        m_doc.AppendOutlinePoint(p.x + 1, p.y); // not closed yet
        m_host.Repaint();
        break;
    case ToolRectangle:
        StartOutline(p);
        m_gesture = Gesture::RectanglePressed;
        m_host.Repaint();
        break;
    default:
        m_gesture = Gesture::Pressed;
        break;
    }
}

// With a line open the press adds to it, even close to a finished line. Otherwise a hit on a point
// grabs that point, and a hit that names a line but no point starts a new line.
void CSelectionTools::PressGuideLine(const ImagePoint& p, bool open)
{
    CGuideLineSet& lines = m_doc.m_guideLines;
    if (open) {
        lines.AddPoint(p);
    } else if (const CGuideLineSet::Hit hit = lines.HitTest(p, kGrabDistance); hit.point >= 0) {
        m_dragLine = hit.line;
        m_dragIndex = hit.point;
        m_gesture = Gesture::GuidePointDrag;
    } else {
        lines.Start(p);
    }
    m_host.Repaint();
}

bool CSelectionTools::RemoveGuideLineAt(const ImagePoint& p)
{
    const CGuideLineSet::Hit hit = m_doc.m_guideLines.HitTest(p, kGrabDistance);
    // Tests the line and not the point, so a hit between two points removes the line as well.
    if (hit.line < 0)
        return false;
    m_doc.m_guideLines.Remove(hit.line);
    m_host.Repaint();
    return true;
}

void CSelectionTools::StartShiftGesture(int x, int y)
{
    Confine();
    m_pressX = m_currentX = x;
    m_pressY = m_currentY = y;
    m_trackerHit = m_doc.m_sourceTracker.HitTest(x, y);
    // Kept for the whole drag: each move works out the rectangle from this start and the total
    // offset, and a cancelled drag puts it back.
    m_trackerStart = m_doc.m_sourceTracker.m_rect;
    m_gesture = m_trackerHit != CRectTracker::hitNothing ? Gesture::TrackerDrag : Gesture::RubberBand;
    m_host.Repaint();
}

void CSelectionTools::StartOutline(const ImagePoint& p)
{
    Confine();
    // Merged before the outline is cleared, because the merge reads the outline that the next line
    // drops.
    MergeOutlineIntoPaintedRegion(m_doc, m_host.Placement());
    m_doc.ClearOutline();
    m_doc.AppendOutlinePoint(p.x, p.y);
}

void CSelectionTools::AddCornerOrClose(const ImagePoint& p)
{
    const int count = m_doc.m_outlineCount;
    const ImagePoint first = m_doc.m_outline[0];
    if (Near(p, first)) {
        // With the points A, B, C and the rubber point, a press near A turns the rubber point into
        // a copy of A, which closes the outline. The Pressed gesture then makes the release go
        // through EndPress, where the masks are built.
        m_doc.SetOutlinePoint(count - 1, first.x, first.y);
        Release();
        m_gesture = Gesture::Pressed;
    } else {
        // Confined afresh at every corner: a dialog or another program may have set the pointer free.
        Confine();
        if (count < kMaxOutlinePoints) {
            // The rubber point becomes the fixed corner and a new rubber point is added on top of
            // it: A and rubber become A, B and rubber. This takes one more point, hence the test
            // against the maximum.
            m_doc.SetOutlinePoint(count - 1, p.x, p.y);
            m_doc.AppendOutlinePoint(p.x, p.y);
        } else {
            m_host.Beep(); // the outline is full: only closing it is left
        }
    }
    m_host.Repaint();
}

void CSelectionTools::OnMouseMove(int x, int y)
{
    // Clamped before anything else, so that a drag leaving the confinement goes on along its edge.
    ClampToConfinement(x, y);
    const Gesture gesture = CurrentGesture();
    switch (gesture) {
    case Gesture::TrackerDrag: {
        CRectTracker& tracker = m_doc.m_sourceTracker;
        tracker.m_rect = DragTrackerRect(
            m_trackerStart, m_trackerHit, x - m_pressX, y - m_pressY, tracker.m_sizeMinX, tracker.m_sizeMinY);
        m_host.Repaint();
        return;
    }
    case Gesture::RubberBand:
        m_currentX = x;
        m_currentY = y;
        m_host.Repaint();
        return;
    case Gesture::None:
    case Gesture::Painting:
        // The brush circle follows the pointer; a stroke carries on outside the image, where it is cut at the edge.
        if (PaintsWithBrush(m_doc.m_tool) && m_doc.CurrentImage() && m_doc.IsIdle())
            m_brush.OnMove(x, y);
        // Kept in image pixels for the Clear command on guide lines, and empty whenever the mouse
        // is off the image.
        m_pointer.reset();
        if (m_doc.CurrentImage() && InsideImage(x, y))
            m_pointer = ClientToImage(m_host.Placement(), x, y);
        return;
    case Gesture::Pressed:
        return;
    case Gesture::PolygonOpen:
    case Gesture::RectanglePressed:
    case Gesture::VertexDrag:
    case Gesture::GuideLineOpen:
    case Gesture::GuidePointDrag:
        break;
    }
    if (!m_doc.CurrentImage() || !m_doc.IsIdle() || !InsideImage(x, y)) {
        m_pointer.reset();
        return;
    }
    const ImagePoint p = ClientToImage(m_host.Placement(), x, y);
    // Beyond this point the image exists, no job runs and the point lies inside, so the handlers
    // below do not test for it again.
    m_pointer = p;
    if (gesture == Gesture::GuideLineOpen) {
        m_doc.m_guideLines.MoveRubberPoint(p);
        m_host.Repaint();
    } else if (gesture == Gesture::GuidePointDrag) {
        m_doc.m_guideLines.MovePoint(m_dragLine, m_dragIndex, p);
        m_host.Repaint();
    } else if (gesture == Gesture::PolygonOpen)
        MoveRubberPoint(p);
    else if (gesture == Gesture::RectanglePressed)
        DragRectangleCorner(p);
    else
        DragVertex(p);
}

// Were the rubber point to land exactly on the first one, the outline would count as closed and
// CurrentGesture would stop reporting an open polygon in the middle of the drawing.
void CSelectionTools::MoveRubberPoint(const ImagePoint& p)
{
    const int last = m_doc.m_outlineCount - 1;
    const ImagePoint first = m_doc.m_outline[0];
    // Next to the first point the rubber point snaps beside it without closing the outline.
    if (Near(p, first))
        m_doc.SetOutlinePoint(last, first.x + 1, first.y);
    else
        m_doc.SetOutlinePoint(last, p.x, p.y);
    m_host.Repaint();
}

void CSelectionTools::DragRectangleCorner(const ImagePoint& p)
{
    // Escape may have taken the outline away during the drag.
    if (m_doc.m_outlineCount > 0) {
        const ImagePoint first = m_doc.m_outline[0];
        // Rebuilt from the fixed corner at every move. From (10, 10) to (30, 25) the points are
        // (10, 10), (30, 10), (30, 25), (10, 25) and (10, 10) again, so the outline is closed
        // throughout the drag.
        m_doc.TruncateOutline(1);
        m_doc.AppendOutlinePoint(p.x, first.y);
        m_doc.AppendOutlinePoint(p.x, p.y);
        m_doc.AppendOutlinePoint(first.x, p.y);
        m_doc.AppendOutlinePoint(first.x, first.y);
    }
    m_host.Repaint();
}

void CSelectionTools::DragVertex(const ImagePoint& p)
{
    m_doc.SetOutlinePoint(m_dragIndex, p.x, p.y);
    if (m_dragIndex == m_doc.m_outlineCount - 1)
        m_doc.SetOutlinePoint(0, p.x, p.y); // the closing point drags point 0 along
    m_host.Repaint();
}

void CSelectionTools::OnLButtonUp()
{
    switch (CurrentGesture()) {
    case Gesture::None:
        return;
    case Gesture::TrackerDrag:
        EndTrackerDrag(false);
        return;
    case Gesture::RubberBand:
        EndRubberBand(false);
        return;
    case Gesture::Painting:
        // Ended before the brush is told, so that a call back into the tools during OnRelease
        // would find no stroke in progress.
        m_gesture = Gesture::None;
        m_brush.OnRelease();
        return;
    case Gesture::PolygonOpen:
        // The release after an ordinary corner just refreshes the views; the masks wait until the
        // polygon is closed.
        if (m_doc.IsIdle())
            m_doc.UpdateAllViews();
        return;
    case Gesture::GuideLineOpen:
        return;
    case Gesture::GuidePointDrag:
        m_gesture = Gesture::None;
        m_host.Repaint();
        return;
    case Gesture::RectanglePressed:
    case Gesture::VertexDrag:
    case Gesture::Pressed:
        EndPress();
        return;
    }
}

void CSelectionTools::EndPress()
{
    // The gesture ends and the pointer is freed before the checks below, so neither a running job
    // nor a missing image can leave the pointer confined. A rectangle press without a move has a
    // single point, is not closed and builds no masks.
    m_gesture = Gesture::None;
    m_dragIndex = 0;
    Release();
    if (!m_doc.CurrentImage() || !m_doc.IsIdle())
        return;
    if (IsOutlineClosed(m_doc))
        BuildSelectionMasks(m_doc, m_host.Placement(), false);
    m_doc.UpdateAllViews();
}

void CSelectionTools::OnLButtonDoubleClick()
{
    if (CurrentGesture() != Gesture::GuideLineOpen)
        return;
    m_doc.m_guideLines.Finish();
    m_host.Repaint();
}

void CSelectionTools::OnRButtonDown(int x, int y)
{
    // The guide-line tool tries to remove a line first. With another tool, during a gesture or
    // with no line near, the click is a cancel that leaves the outline alone while a job runs.
    const bool guideTool = m_doc.m_tool == ToolGuideLine && CurrentGesture() == Gesture::None && m_doc.IsIdle()
        && m_doc.CurrentImage() && InsideImage(x, y);
    if (!guideTool || !RemoveGuideLineAt(ClientToImage(m_host.Placement(), x, y)))
        Cancel(false);
}

void CSelectionTools::OnKeyDown(int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Tested first, so that Escape drops just the line being drawn; in the last branch it would
    // clear the outline and the painted region too.
    if (CurrentGesture() == Gesture::GuideLineOpen && (key == kEscape || enter)) {
        if (enter)
            m_doc.m_guideLines.Finish();
        else
            m_doc.m_guideLines.DropDrawn();
        m_host.Repaint();
    } else if (key == Qt::Key_Backspace) {
        RemoveLastCorner();
    } else if (enter) {
        ClosePolygon();
    } else if (key == kEscape) {
        Cancel(true); // also while a job runs: the job keeps what it read at its start
    }
}

bool CSelectionTools::CanRemoveGuideLine() const
{
    return m_doc.m_tool == ToolGuideLine && CurrentGesture() == Gesture::None && m_doc.IsIdle()
        && !m_doc.m_guideLines.Finished().empty();
}

void CSelectionTools::RemoveGuideLineUnderPointer()
{
    if (CanRemoveGuideLine() && m_pointer)
        RemoveGuideLineAt(*m_pointer);
}

void CSelectionTools::Cancel(bool alsoDuringJob)
{
    // These two gestures are undone by themselves and the outline stays, so a second Escape is
    // needed to clear it.
    if (m_gesture == Gesture::TrackerDrag) {
        EndTrackerDrag(true);
        return;
    }
    if (m_gesture == Gesture::RubberBand) {
        EndRubberBand(true);
        return;
    }
    const bool clears = alsoDuringJob || m_doc.IsIdle();
    // When nothing is cleared, a closed outline keeps its confinement, for instance during a
    // vertex drag; an open or empty one has the pointer freed even though its points stay.
    if (clears || !IsOutlineClosed(m_doc))
        Release();
    if (clears)
        ClearOutlineAndRepaint();
}

void CSelectionTools::ClearOutlineAndRepaint()
{
    // With the gesture ended and the outline gone, the release of a button still held finds
    // Gesture::None and does nothing.
    m_gesture = Gesture::None;
    m_dragIndex = 0;
    m_brush.OnCancel();
    ClearPaintedRegion(m_doc);
    m_doc.ClearOutline();
    m_doc.m_guideLines.Clear();
    m_host.Repaint();
}

void CSelectionTools::RemoveLastCorner()
{
    if (CurrentGesture() != Gesture::PolygonOpen || !m_doc.CurrentImage() || !m_doc.IsIdle())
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
    // With A, B, C and the rubber point, the rubber point is written over C and the last entry cut
    // off, which leaves A, B and the rubber point.
    m_doc.SetOutlinePoint(count - 2, rubber.x, rubber.y);
    m_doc.TruncateOutline(count - 1);
    m_host.Repaint();
}

void CSelectionTools::ClosePolygon()
{
    if (CurrentGesture() != Gesture::PolygonOpen || !m_doc.CurrentImage() || !m_doc.IsIdle())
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
    // Built here because a key has no release that would lead to EndPress.
    BuildSelectionMasks(m_doc, m_host.Placement(), false);
    m_doc.UpdateAllViews();
}

// Rectangle, vertex and plain presses are left running: they last until their release or until
// OnConfinementLost ends them. The brush is told to cancel whatever the gesture is.
void CSelectionTools::OnFocusLost()
{
    if (m_gesture == Gesture::TrackerDrag)
        EndTrackerDrag(true);
    else if (m_gesture == Gesture::RubberBand)
        EndRubberBand(true);
    else if (m_gesture == Gesture::Painting || m_gesture == Gesture::GuidePointDrag)
        m_gesture = Gesture::None;
    m_brush.OnCancel();
}

void CSelectionTools::OnConfinementLost()
{
    // Reset directly, without telling the host, since the pointer is free already. The calls of
    // Release in the endings below then return at once.
    m_confinement.reset();
    switch (m_gesture) {
    case Gesture::TrackerDrag:
        EndTrackerDrag(true);
        break;
    case Gesture::RubberBand:
        EndRubberBand(true);
        break;
    case Gesture::RectanglePressed:
    case Gesture::VertexDrag:
    case Gesture::Pressed:
        EndPress();
        break;
    case Gesture::GuidePointDrag:
        m_gesture = Gesture::None;
        break;
    case Gesture::None:
    case Gesture::PolygonOpen:
    case Gesture::Painting:
    case Gesture::GuideLineOpen:
        break;
    }
}

void CSelectionTools::OnDocumentChanged()
{
    // An open polygon counts as a gesture here and keeps its confinement. If the change took the
    // outline away or closed it, CurrentGesture is None and the pointer is freed.
    if (m_confinement && CurrentGesture() == Gesture::None)
        Release();
}

void CSelectionTools::EndTrackerDrag(bool cancelled)
{
    m_gesture = Gesture::None;
    CRect& rect = m_doc.m_sourceTracker.m_rect;
    if (cancelled)
        rect = m_trackerStart;
    // Covers the cancelled drag as well: its rectangle has just been put back, so it equals the
    // start and the masks are not rebuilt.
    if (rect != m_trackerStart)
        BuildSelectionMasks(m_doc, m_host.Placement(), true);
    Release();
    m_host.Repaint();
}

void CSelectionTools::EndRubberBand(bool cancelled)
{
    // Read before the gesture is reset, since RubberBand returns nothing afterwards. The callers
    // come here during a rubber band only, so the band has a value below.
    const std::optional<CRect> band = RubberBand();
    m_gesture = Gesture::None;
    // Compares the last position with the press, so a drag that returns to its starting point
    // counts as no movement.
    const bool moved = m_currentX != m_pressX || m_currentY != m_pressY;
    if (!cancelled && moved) {
        m_host.Beep();
        CRectTracker& tracker = m_doc.m_sourceTracker;
        if (!IntersectRect(*band, tracker.m_rect).IsRectEmpty()) {
            const unsigned handles = CRectTracker::resizeInside | CRectTracker::resizeOutside;
            const unsigned flipped = tracker.m_nStyle & CRectTracker::resizeInside ? CRectTracker::resizeOutside
                                                                                   : CRectTracker::resizeInside;
            // Both handle bits are cleared and one is set, so exactly one style remains. A tracker
            // that had neither gets the inside handles.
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
    const ImagePoint p = ClientToImage(m_host.Placement(), x, y);
    const bool grabs = m_doc.m_tool == ToolGuideLine ? m_doc.m_guideLines.HitTest(p, kGrabDistance).point >= 0
                                                     : !PaintsWithBrush(m_doc.m_tool) && VertexNear(p) != 0;
    // Decided last, so a grabbable point shows its cursor over both the cross and the tracker's
    // cursors.
    if (grabs)
        cursor = Qt::SizeAllCursor;
    return cursor;
}

} // namespace voska
