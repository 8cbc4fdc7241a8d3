// The canvas: the current image at the document's zoom, the selection outline and the source-area tracker.
#pragma once

#include "framework/CommandTarget.h"
#include "selection/CoordinateMapping.h"
#include "selection/PaintCommands.h"
#include "selection/SelectionTools.h"
#include "view/PicturePyramid.h"

#include <QAbstractScrollArea>

#include <memory>

class QScrollBar;

namespace voska {

class CPointerConfinement;
class CVoskaDoc;

class CVoskaView : public QAbstractScrollArea, public CCmdTarget, public ToolHost {
    Q_OBJECT
public:
    explicit CVoskaView(QWidget* parent = nullptr);
    ~CVoskaView() override;

    // Shows `doc` and follows its notifications.
    void SetDocument(CVoskaDoc* doc);

    // The document changed: size the scrollable area from the image and the zoom, and repaint.
    void OnUpdate();

    // The scrollable area, (trunc(W x zoom), trunc(H x zoom)) of the last image shown.
    QSize TotalSize() const { return m_totalSize; }

    const CSelectionTools* Tools() const { return m_tools.get(); }

    // The zoom and the scroll position, for mapping between client and image coordinates.
    ViewPlacement Placement() const override;
    // What the selection tools need of the canvas.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void ConfinePointer(const CRect& client) override;
    void ReleasePointer() override;
    void Repaint() override;
    void Invalidate(const CRect& client) override;
    void Beep() override;
    void HealStroke() override;

signals:
    // A file was dropped on the canvas and should be opened like a file chosen with Open.
    void FileDropped(const QString& path);
    // A healing stroke ended and should be filled.
    void HealRequested();

public:
    // The view's own command, fitting the whole picture into the canvas, and the painted region's commands.
    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(unsigned id, CCmdUI& state) override;
    void OnZoomFit();

    // Whether a picture larger than the canvas opens fitted into it rather than at 1:1.
    void SetOpenFitted(bool fitted) { m_openFitted = fitted; }

    // True while the backslash key is held: the canvas shows the picture before the last fill.
    bool ShowsImageBefore() const { return m_showImageBefore; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateScrollBars();
    // A click on a scroll bar's track moves a tenth of the scrollable area, whatever the thumb's size.
    void OnScrollBarAction(QScrollBar* bar, int action);
    void ScrollByWheel(const QWheelEvent& event);
    void ZoomByWheel(const QWheelEvent& event);
    // Runs a zoom command of the document when its rule allows it, keeping the image point under the client
    // point `anchor` where it was.
    void ZoomKeeping(unsigned zoomCommand, const QPointF& anchor);
    // Zoom and scroll keys; false for any other key.
    bool NavigationKey(const QKeyEvent& event);
    void ShowImageBefore(bool show);
    void ResetScrollPosition();
    // After an open: a picture larger than the canvas is fitted into it, once the canvas has its size.
    void FitOpenedPicture();
    void OnPixelsChanged(const ImageRect& area);
    // Sets the cursor the tools choose for the pointer's position.
    void UpdateCursor(const QPoint& client, bool shift);

    CVoskaDoc* m_doc = nullptr; // outlives the view
    QSize m_totalSize;
    // Wheel movement not yet acted on: for scrolling in eighths of a degree times pixels, for zooming in
    // eighths of a degree.
    QPoint m_wheelScroll;
    int m_wheelZoom = 0;
    bool m_showImageBefore = false;
    bool m_openFitted = true;
    bool m_fitWhenShown = false; // a picture opened before the window was shown waits for its size
    std::unique_ptr<CSelectionTools> m_tools;
    std::unique_ptr<CPaintCommands> m_paintCommands;
    CPointerConfinement* m_confinement = nullptr;
    // Halved copies of the current picture, drawn from below zoom 1.
    CPicturePyramid m_pyramid {this};
};

} // namespace voska
