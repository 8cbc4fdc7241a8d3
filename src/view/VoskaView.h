// The canvas: the current image at the document's zoom, the selection outline and the source-area tracker.
#pragma once

#include "framework/CommandTarget.h"
#include "selection/CoordinateMapping.h"
#include "selection/SelectionTools.h"

#include <QAbstractScrollArea>

#include <memory>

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
    void Beep() override;

signals:
    // A file was dropped on the canvas and should be opened like a file chosen with Open.
    void FileDropped(const QString& path);

public:
    // The view handles no command of its own.
    bool OnCmdMsg(unsigned) override { return false; }
    bool OnUpdateCmdUI(unsigned, CCmdUI&) override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateScrollBars();
    // Sets the cursor the tools choose for the pointer's position.
    void UpdateCursor(const QPoint& client, bool shift);

    CVoskaDoc* m_doc = nullptr; // outlives the view
    QSize m_totalSize;
    int m_wheelDelta = 0; // wheel movement not yet scrolled, in eighths of a degree
    std::unique_ptr<CSelectionTools> m_tools;
    CPointerConfinement* m_confinement = nullptr;
};

} // namespace voska
