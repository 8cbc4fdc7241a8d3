// The canvas's creation, scroll sizes and wheel.
#include "view/VoskaView.h"

#include "document/VoskaDoc.h"
#include "framework/StringTable.h"
#include "framework/widgets/PointerConfinement.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace voska {

CVoskaView::CVoskaView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setAccessibleName(LoadString(IDS_CANVAS_NAME));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // Moves without a button held drive the polygon's rubber point and the cursor.
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_confinement = new CPointerConfinement([this] {
        if (m_tools)
            m_tools->OnFocusLost();
    }, this);
}

CVoskaView::~CVoskaView() = default;

void CVoskaView::SetDocument(CVoskaDoc* doc)
{
    if (m_doc)
        disconnect(m_doc, nullptr, this, nullptr);
    m_doc = doc;
    m_tools = doc ? std::make_unique<CSelectionTools>(*doc, *this) : nullptr;
    if (doc)
        connect(doc, &CDocument::ViewsUpdate, this, &CVoskaView::OnUpdate);
    OnUpdate();
}

void CVoskaView::OnUpdate()
{
    const Bitmap* image = m_doc ? m_doc->CurrentImage() : nullptr;
    if (!image)
        return;
    const ClientSize size = ImageSizeInClient(m_doc->m_zoom, image->GetWidth(), image->GetHeight());
    m_totalSize = QSize(size.width, size.height);
    UpdateScrollBars();
    viewport()->update();
}

ViewPlacement CVoskaView::Placement() const
{
    return {m_doc ? m_doc->m_zoom : 1.0f, horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// A page is a tenth of the scrollable size and a line a tenth of a page; the position stays in screen
// pixels and is only clamped to the new range, so zooming keeps no image point in place.
void CVoskaView::UpdateScrollBars()
{
    const QSize client = viewport()->size();
    const struct {
        QScrollBar* bar;
        int total;
        int client;
    } axes[] = {{horizontalScrollBar(), m_totalSize.width(), client.width()},
        {verticalScrollBar(), m_totalSize.height(), client.height()}};
    for (const auto& axis : axes) {
        const int page = axis.total / 10;
        axis.bar->setRange(0, std::max(0, axis.total - axis.client));
        axis.bar->setPageStep(page);
        axis.bar->setSingleStep(page / 10);
    }
}

void CVoskaView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CVoskaView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    viewport()->update();
    // The wheel never zooms, and with Shift or Ctrl held it does nothing at all.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    m_wheelDelta += event->angleDelta().y();
    const int notches = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    m_wheelDelta %= QWheelEvent::DefaultDeltasPerStep;
    QScrollBar* bar = verticalScrollBar()->maximum() > 0 ? verticalScrollBar() : horizontalScrollBar();
    bar->setValue(bar->value() - notches * QApplication::wheelScrollLines() * bar->singleStep());
}

void CVoskaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default turns the second click into another press; a double click means nothing here.
    event->accept();
}

} // namespace voska
