// The canvas: the current image at the document's zoom, the selection outline and the source-area tracker.
#pragma once

#include "framework/CommandTarget.h"
#include "selection/CoordinateMapping.h"

#include <QAbstractScrollArea>

namespace voska {

class CVoskaDoc;

class CVoskaView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT
public:
    explicit CVoskaView(QWidget* parent = nullptr);

    // Shows `doc` and follows its notifications.
    void SetDocument(CVoskaDoc* doc);
    CVoskaDoc* GetDocument() const { return m_doc; }

    // The document changed: size the scrollable area from the image and the zoom, and repaint.
    void OnUpdate();

    // The scrollable area, (trunc(W x zoom), trunc(H x zoom)) of the last image shown.
    QSize TotalSize() const { return m_totalSize; }
    // The zoom and the scroll position, for mapping between client and image coordinates.
    ViewPlacement Placement() const;

    // The view handles no command of its own.
    bool OnCmdMsg(unsigned) override { return false; }
    bool OnUpdateCmdUI(unsigned, CCmdUI&) override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollBars();

    CVoskaDoc* m_doc = nullptr; // outlives the view
    QSize m_totalSize;
    int m_wheelDelta = 0; // wheel movement not yet scrolled, in eighths of a degree
};

} // namespace voska
