// The mouse and keyboard tools of the canvas: polygon, rectangle, vertex drags and the source-area tracker.
#pragma once

#include "framework/Geometry.h"
#include "framework/RectTracker.h"
#include "selection/BrushTool.h"
#include "selection/CoordinateMapping.h"

#include <Qt>

#include <optional>

namespace voska {

class CVoskaDoc;

// What the tools need of the view that shows them.
class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual ViewPlacement Placement() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Keeps the pointer inside `client` (client coordinates, right and bottom exclusive) until released.
    virtual void ConfinePointer(const CRect& client) = 0;
    virtual void ReleasePointer() = 0;
    // Paints the whole client area before returning.
    virtual void Repaint() = 0;
    // Asks for a repaint of part of the client area, soon; hosts without partial painting repaint it all.
    virtual void Invalidate(const CRect&) { Repaint(); }
    virtual void Beep() = 0;
    // A healing stroke ended, grown and in the masks: the host has it filled.
    virtual void HealStroke() {}
};

class CSelectionTools {
public:
    // What the tools are in the middle of; every mouse event is handled by what this says.
    enum class Gesture {
        None,             // the next press decides by the tool
        PolygonOpen,      // a polygon being drawn: its rubber point follows the mouse, presses add corners
        RectanglePressed, // a rectangle being dragged out from its press
        VertexDrag,       // a vertex of a closed outline being moved
        TrackerDrag,      // the source-area tracker being moved or resized (Shift)
        RubberBand,       // a rubber band that toggles the tracker's handles (Shift)
        Painting,         // a brush or healing stroke
        GuideLineOpen,    // a guide line being drawn: its rubber point follows the mouse, presses add points
        GuidePointDrag,   // a point of a finished guide line being moved
        Pressed,          // any other press the tools took: its release builds the masks of a closed outline
    };

    CSelectionTools(CVoskaDoc& doc, ToolHost& host);

    // `control` makes a brush stroke erase.
    void OnLButtonDown(bool shift, int x, int y, bool control = false);
    void OnMouseMove(int x, int y);
    void OnLButtonUp();
    // After the press and release of its first click: ends a guide line being drawn at the point that click added.
    void OnLButtonDoubleClick();
    // On a guide line with the guide-line tool: removes it. Elsewhere: as Escape, unless a job runs.
    void OnRButtonDown(int x, int y);
    // Escape clears the outline; on an open polygon Backspace removes the last corner and Enter closes it. On a guide
    // line being drawn Escape drops it and Enter ends it.
    void OnKeyDown(int key);
    // The Clear command (Delete) with the guide-line tool: the line under the pointer goes.
    bool CanRemoveGuideLine() const;
    void RemoveGuideLineUnderPointer();
    // The window lost the focus: a tracker drag, rubber band or stroke is cancelled.
    void OnFocusLost();
    // The pointer was set free without the tools (the application lost its activation, a modal dialog opened),
    // and the release may go elsewhere: every gesture ends, a tracker drag or rubber band cancelled, and no later
    // point is clamped into the old rectangle. The next press confines the pointer again where a gesture needs it.
    void OnConfinementLost();
    // After any change of the document: a confinement that no gesture or open polygon needs any more ends.
    void OnDocumentChanged();
    // The pointer left the canvas.
    void OnLeave() { m_brush.OnLeave(); }

    // The cursor over a client point, Shift held or not.
    Qt::CursorShape CursorAt(int x, int y, bool shift) const;

    // A polygon or guide line is open while its tool is chosen and the document holds it open; the other gestures
    // last from a press to its release.
    Gesture CurrentGesture() const;
    int DragIndex() const { return m_dragIndex; }
    // The band being dragged, normalised, while a rubber band lasts.
    std::optional<CRect> RubberBand() const;
    bool IsConfined() const { return m_confinement.has_value(); }
    const CBrushTool& Brush() const { return m_brush; }

private:
    bool InsideImage(int x, int y) const;
    CRect ConfinementRect() const;
    void Confine();
    void Release();
    // The point moved into the confinement rectangle while the pointer is confined.
    void ClampToConfinement(int& x, int& y) const;
    // Index 1..count-1 of the first vertex of a closed outline within 8 image pixels, or 0.
    int VertexNear(const ImagePoint& p) const;

    void StartShiftGesture(int x, int y);
    // A new outline from `p`, the old one merged into the painted region; the pointer is confined.
    void StartOutline(const ImagePoint& p);
    void AddCornerOrClose(const ImagePoint& p);
    void MoveRubberPoint(const ImagePoint& p);
    void DragRectangleCorner(const ImagePoint& p);
    void DragVertex(const ImagePoint& p);
    // Ends a rectangle, vertex drag or plain press as its release does.
    void EndPress();
    void EndTrackerDrag(bool cancelled);
    void EndRubberBand(bool cancelled);
    // Escape and the right button: they cancel a tracker drag or rubber band, and otherwise take the outline away,
    // the right button only when no job runs.
    void Cancel(bool alsoDuringJob);
    void ClearOutlineAndRepaint();
    void RemoveLastCorner();
    void ClosePolygon();
    void PressGuideLine(const ImagePoint& p, bool open);
    // False when no guide line is near `p`.
    bool RemoveGuideLineAt(const ImagePoint& p);

    CVoskaDoc& m_doc;
    ToolHost& m_host;
    CBrushTool m_brush {m_doc, m_host};
    // The gesture from a press to its release; an open polygon is read from the document.
    Gesture m_gesture = Gesture::None;
    int m_dragIndex = 0;
    int m_dragLine = 0; // of a guide point drag
    std::optional<ImagePoint> m_pointer; // over the image, for the Clear command on a guide line
    std::optional<CRect> m_confinement;
    // Tracker drag and rubber band: where the press was and what it started from.
    CRectTracker::TrackerHit m_trackerHit = CRectTracker::hitNothing;
    CRect m_trackerStart;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_currentX = 0;
    int m_currentY = 0;
};

} // namespace voska
