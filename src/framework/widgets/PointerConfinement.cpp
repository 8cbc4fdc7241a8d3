// Pointer confinement through an application-wide event filter.
#include "framework/widgets/PointerConfinement.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace voska {

// Confines the pointer by filtering the events of the whole application: presses outside the
// rectangle are stopped before the widget gets them, and moves outside are clamped back where the
// platform allows. Confine starts the filtering and Release stops it. A non-null m_widget marks
// the time in between, so both test it first. The filter ends the confinement itself through Lose.
CPointerConfinement::CPointerConfinement(std::function<void()> onLost, QObject* parent)
    : QObject(parent)
    , m_onLost(std::move(onLost))
{
}

CPointerConfinement::~CPointerConfinement()
{
    Release();
}

void CPointerConfinement::Confine(QWidget* widget, const QRect& rect)
{
    if (!m_widget)
        qApp->installEventFilter(this);
    m_widget = widget;
    // Mapped to the screen once, so the rectangle doesn't follow a window that moves later; that
    // takes another Confine.
    m_globalRect = QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
    // Only X11 lets a program move the pointer; elsewhere the swallowed presses are what keeps it in.
    m_canMovePointer = QGuiApplication::platformName() == QLatin1String("xcb");
}

void CPointerConfinement::Release()
{
    if (!m_widget)
        return;
    qApp->removeEventFilter(this);
    m_widget = nullptr;
}

void CPointerConfinement::Lose()
{
    // Released before the callback, which therefore finds IsConfined() false and can confine
    // again.
    Release();
    if (m_onLost)
        m_onLost();
}

bool CPointerConfinement::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationStateChange:
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            Lose();
        break;
    case QEvent::WindowBlocked:
        Lose();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (InConfinedWindow(watched)) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (!m_globalRect.contains(global))
                return true;
        }
        break;
    case QEvent::MouseMove:
        // Every widget of the window that sees the pointer outside puts it back.
        if (m_canMovePointer && InConfinedWindow(watched)) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // std::clamp needs low <= high, and an empty QRect breaks that: width 0 gives right()
            // = left() - 1.
            if (!m_globalRect.contains(global) && !m_globalRect.isEmpty())
                QCursor::setPos(std::clamp(global.x(), m_globalRect.left(), m_globalRect.right()),
                    std::clamp(global.y(), m_globalRect.top(), m_globalRect.bottom()));
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool CPointerConfinement::InConfinedWindow(QObject* watched) const
{
    // An application filter also sees objects that aren't widgets, so the type test must precede
    // the cast.
    return m_widget && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_widget->window();
}

} // namespace voska
