// The canvas's creation and its following the document.
#include "view/VoskaView.h"

#include "document/VoskaDoc.h"
#include "framework/StringTable.h"
#include "framework/widgets/PointerConfinement.h"

#include <QMouseEvent>
#include <QScrollBar>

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
            m_tools->OnConfinementLost();
    }, this);
    connect(&m_pyramid, &CPicturePyramid::Ready, viewport(), qOverload<>(&QWidget::update));
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { OnScrollBarAction(bar, action); });
}

CVoskaView::~CVoskaView() = default;

void CVoskaView::SetDocument(CVoskaDoc* doc)
{
    if (m_doc)
        disconnect(m_doc, nullptr, this, nullptr);
    m_pyramid.Reset();
    m_doc = doc;
    m_tools = doc ? std::make_unique<CSelectionTools>(*doc, *this) : nullptr;
    m_paintCommands = doc ? std::make_unique<CPaintCommands>(*doc, *this) : nullptr;
    if (doc) {
        connect(doc, &CDocument::ViewsUpdate, this, &CVoskaView::OnUpdate);
        connect(doc, &CVoskaDoc::ImagesReplaced, this, &CVoskaView::ResetScrollPosition);
        connect(doc, &CVoskaDoc::ImageOpened, this, &CVoskaView::FitOpenedPicture);
        connect(doc, &CVoskaDoc::ImagesReplaced, this, [this] { m_pyramid.Reset(); });
        connect(doc, &CVoskaDoc::PixelsChanged, this, &CVoskaView::OnPixelsChanged);
        // The brush circle shows the new diameter.
        connect(doc, &CVoskaDoc::ToolSettingsChanged, viewport(), qOverload<>(&QWidget::update));
    }
    OnUpdate();
}

void CVoskaView::OnUpdate()
{
    if (m_tools)
        m_tools->OnDocumentChanged();
    // Without an image (a failed open) the scrollable area stays, but the canvas shows the empty document.
    viewport()->update();
    const Bitmap* image = m_doc ? m_doc->CurrentImage() : nullptr;
    if (!image)
        return;
    const ClientSize size = ImageSizeInClient(m_doc->m_zoom, image->GetWidth(), image->GetHeight());
    m_totalSize = QSize(size.width, size.height);
    UpdateScrollBars();
    // Not during a fill: its pixels are still changing, and its own reports keep the levels current.
    if (m_doc->IsIdle())
        m_pyramid.Build(*m_doc->CurrentImage());
}

void CVoskaView::OnPixelsChanged(const ImageRect& area)
{
    if (Bitmap* image = m_doc->CurrentImage())
        m_pyramid.Update(*image, area);
}

ViewPlacement CVoskaView::Placement() const
{
    return {m_doc ? m_doc->m_zoom : 1.0f, horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CVoskaView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CVoskaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default turns the second click into another press; a double click only ends a guide line.
    event->accept();
    if (m_tools && event->button() == Qt::LeftButton)
        m_tools->OnLButtonDoubleClick();
}

} // namespace voska
