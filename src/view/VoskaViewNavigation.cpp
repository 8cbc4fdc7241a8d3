// Moving about the canvas: scroll bars, wheel, scroll and zoom keys, fitting the picture, the before-fill view.
#include "view/VoskaView.h"

#include "document/VoskaDoc.h"
#include "framework/CommandIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace voska {

namespace {

constexpr int kDeltaPerNotch = QWheelEvent::DefaultDeltasPerStep;

// The line step: a tenth of a tenth of the scrollable size, as before, but never more than a tenth of the
// visible part, so that a notch at zoom 16 does not skip screens.
int LineStep(int total, int visible)
{
    return std::max(1, std::min(total / 100, visible / 10));
}

} // namespace

// The page step sets the thumb, so it is the visible size: the thumb shows the visible share of the image.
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
        axis.bar->setRange(0, std::max(0, axis.total - axis.client));
        axis.bar->setPageStep(std::max(1, axis.client));
        axis.bar->setSingleStep(LineStep(axis.total, axis.client));
    }
}

void CVoskaView::OnScrollBarAction(QScrollBar* bar, int action)
{
    if (action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderPageStepSub)
        return;
    const int total = bar == horizontalScrollBar() ? m_totalSize.width() : m_totalSize.height();
    const int page = std::max(1, total / 10);
    // The bar has moved its position by the visible size but not yet its value; this replaces the move.
    bar->setSliderPosition(bar->value() + (action == QAbstractSlider::SliderPageStepAdd ? page : -page));
}

void CVoskaView::ResetScrollPosition()
{
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void CVoskaView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    viewport()->update();
    if (event->modifiers() & Qt::ControlModifier)
        ZoomByWheel(*event);
    else
        ScrollByWheel(*event);
}

void CVoskaView::ScrollByWheel(const QWheelEvent& event)
{
    QPoint delta = event.angleDelta();
    // Shift turns a vertical wheel sideways.
    if (event.modifiers() & Qt::ShiftModifier)
        delta = QPoint(delta.x() + delta.y(), 0);
    // A plain wheel scrolls sideways when there is nothing to scroll up and down.
    if (verticalScrollBar()->maximum() == 0 && delta.x() == 0)
        delta = QPoint(delta.y(), 0);

    const struct {
        QScrollBar* bar;
        int delta;
        int visible;
        int& pending;
    } axes[] = {{horizontalScrollBar(), delta.x(), viewport()->width(), m_wheelScroll.rx()},
        {verticalScrollBar(), delta.y(), viewport()->height(), m_wheelScroll.ry()}};
    for (const auto& axis : axes) {
        if (axis.delta == 0)
            continue;
        const int notch = std::max(1, std::min(QApplication::wheelScrollLines() * axis.bar->singleStep(),
            axis.visible / 10));
        // Touchpads send fractions of a notch; they add up to whole pixels.
        axis.pending += axis.delta * notch;
        const int pixels = axis.pending / kDeltaPerNotch;
        axis.pending -= pixels * kDeltaPerNotch;
        axis.bar->setValue(axis.bar->value() - pixels);
    }
}

void CVoskaView::ZoomByWheel(const QWheelEvent& event)
{
    m_wheelZoom += event.angleDelta().y();
    const int notches = m_wheelZoom / kDeltaPerNotch;
    m_wheelZoom -= notches * kDeltaPerNotch;
    for (int i = 0; i < std::abs(notches); ++i)
        ZoomKeeping(notches > 0 ? ID_ZOOM_IN : ID_ZOOM_OUT, event.position());
}

void CVoskaView::ZoomKeeping(unsigned zoomCommand, const QPointF& anchor)
{
    CCmdUI state;
    if (!m_doc || !m_doc->OnUpdateCmdUI(zoomCommand, state) || !state.enabled)
        return;
    const ViewPlacement before = Placement();
    const double imageX = (anchor.x() + before.scrollX) / before.zoom;
    const double imageY = (anchor.y() + before.scrollY) / before.zoom;
    m_doc->OnCmdMsg(zoomCommand); // the views follow: the scrollable area takes its new size
    const double zoom = m_doc->m_zoom;
    horizontalScrollBar()->setValue(int(std::lround(imageX * zoom - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(imageY * zoom - anchor.y())));
    viewport()->update();
}

bool CVoskaView::OnCmdMsg(unsigned id)
{
    if (id == ID_EDIT_CLEAR && m_tools) {
        m_tools->RemoveGuideLineUnderPointer();
        return true;
    }
    if (id != ID_ZOOM_FIT)
        return m_paintCommands && m_paintCommands->OnCmdMsg(id);
    OnZoomFit();
    return true;
}

bool CVoskaView::OnUpdateCmdUI(unsigned id, CCmdUI& state)
{
    if (id == ID_EDIT_CLEAR && m_tools) {
        state.Enable(m_doc && m_doc->CurrentImage() && m_tools->CanRemoveGuideLine());
        return true;
    }
    if (id != ID_ZOOM_FIT)
        return m_paintCommands && m_paintCommands->OnUpdateCmdUI(id, state);
    state.Enable(m_doc && m_doc->CurrentImage() && m_doc->IsIdle());
    return true;
}

void CVoskaView::OnZoomFit()
{
    const Bitmap* image = m_doc->CurrentImage();
    // Measured without scroll bars: a picture that fits needs none.
    const QSize area = maximumViewportSize();
    m_doc->m_zoom = LargestFittingZoom(image->GetWidth(), image->GetHeight(), area.width(), area.height());
    m_doc->UpdateAllViews();
}

void CVoskaView::FitOpenedPicture()
{
    m_fitWhenShown = false;
    const Bitmap* image = m_doc->CurrentImage();
    if (!m_openFitted || !image)
        return;
    if (!isVisible()) {
        m_fitWhenShown = true;
        return;
    }
    const QSize area = maximumViewportSize();
    if (image->GetWidth() > area.width() || image->GetHeight() > area.height())
        OnZoomFit();
}

void CVoskaView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_fitWhenShown)
        FitOpenedPicture();
}

bool CVoskaView::NavigationKey(const QKeyEvent& event)
{
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    if (event.modifiers() & Qt::ControlModifier) {
        switch (event.key()) {
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            ZoomKeeping(ID_ZOOM_IN, centre);
            return true;
        case Qt::Key_Minus:
            ZoomKeeping(ID_ZOOM_OUT, centre);
            return true;
        case Qt::Key_0:
            ZoomKeeping(ID_ZOOM_ACTUAL, centre);
            return true;
        default:
            return false;
        }
    }
    switch (event.key()) {
    case Qt::Key_Left:
        across->setValue(across->value() - across->singleStep());
        return true;
    case Qt::Key_Right:
        across->setValue(across->value() + across->singleStep());
        return true;
    case Qt::Key_Up:
        down->setValue(down->value() - down->singleStep());
        return true;
    case Qt::Key_Down:
        down->setValue(down->value() + down->singleStep());
        return true;
    case Qt::Key_PageUp:
        down->setValue(down->value() - down->pageStep());
        return true;
    case Qt::Key_PageDown:
        down->setValue(down->value() + down->pageStep());
        return true;
    case Qt::Key_Home:
        down->setValue(down->minimum());
        return true;
    case Qt::Key_End:
        down->setValue(down->maximum());
        return true;
    default:
        return false;
    }
}

void CVoskaView::ShowImageBefore(bool show)
{
    if (show == m_showImageBefore)
        return;
    m_showImageBefore = show;
    viewport()->update();
}

} // namespace voska
