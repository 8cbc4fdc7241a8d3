// The canvas's mouse, keys and dropped files, handed to the selection tools and the open command.
#include "view/VoskaView.h"

#include "document/VoskaDoc.h"
#include "framework/widgets/PointerConfinement.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace voska {

namespace {

// The first dropped entry that is a local file, or an empty string.
QString FirstLocalFile(const QMimeData* data)
{
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

int CVoskaView::ClientWidth() const
{
    return viewport()->width();
}

int CVoskaView::ClientHeight() const
{
    return viewport()->height();
}

void CVoskaView::ConfinePointer(const CRect& client)
{
    m_confinement->Confine(viewport(), QRect(client.left, client.top, client.Width(), client.Height()));
}

void CVoskaView::ReleasePointer()
{
    m_confinement->Release();
}

void CVoskaView::Repaint()
{
    viewport()->repaint();
}

void CVoskaView::Invalidate(const CRect& client)
{
    viewport()->update(QRect(client.left, client.top, client.Width(), client.Height()));
}

void CVoskaView::Beep()
{
    QApplication::beep();
}

void CVoskaView::HealStroke()
{
    emit HealRequested();
}

void CVoskaView::UpdateCursor(const QPoint& client, bool shift)
{
    if (m_tools)
        viewport()->setCursor(m_tools->CursorAt(client.x(), client.y(), shift));
}

void CVoskaView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_tools)
        return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_tools->OnLButtonDown(event->modifiers() & Qt::ShiftModifier, p.x(), p.y(),
            event->modifiers() & Qt::ControlModifier);
    else if (event->button() == Qt::RightButton)
        m_tools->OnRButtonDown(p.x(), p.y());
}

void CVoskaView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_tools)
        return;
    const QPoint p = event->position().toPoint();
    UpdateCursor(p, event->modifiers() & Qt::ShiftModifier);
    m_tools->OnMouseMove(p.x(), p.y());
}

void CVoskaView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_tools && event->button() == Qt::LeftButton)
        m_tools->OnLButtonUp();
}

void CVoskaView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_tools && (key == Qt::Key_Escape || key == Qt::Key_Backspace || key == Qt::Key_Return
            || key == Qt::Key_Enter)) {
        m_tools->OnKeyDown(key);
        event->accept();
        return;
    }
    if (NavigationKey(*event)) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Backslash) {
        // Held for the comparison; the key's repeats change nothing.
        ShowImageBefore(true);
        event->accept();
        return;
    }
    if (key == Qt::Key_Shift)
        UpdateCursor(viewport()->mapFromGlobal(QCursor::pos()), true);
    event->ignore();
}

void CVoskaView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backslash && !event->isAutoRepeat())
        ShowImageBefore(false);
    if (event->key() == Qt::Key_Shift)
        UpdateCursor(viewport()->mapFromGlobal(QCursor::pos()), false);
    event->ignore();
}

void CVoskaView::focusOutEvent(QFocusEvent* event)
{
    // A tracker drag or rubber band ends, cancelled, when the canvas loses the keyboard, and so does the look at
    // the picture before the last fill, whose key release would go elsewhere.
    if (m_tools)
        m_tools->OnFocusLost();
    ShowImageBefore(false);
    QAbstractScrollArea::focusOutEvent(event);
}

bool CVoskaView::viewportEvent(QEvent* event)
{
    // The brush circle goes when the pointer leaves the canvas.
    if (event->type() == QEvent::Leave && m_tools)
        m_tools->OnLeave();
    return QAbstractScrollArea::viewportEvent(event);
}

void CVoskaView::dragEnterEvent(QDragEnterEvent* event)
{
    // Nothing is opened while a fill job holds the document, and the pointer says so.
    if (m_doc && m_doc->IsIdle() && !FirstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CVoskaView::dropEvent(QDropEvent* event)
{
    const QString path = FirstLocalFile(event->mimeData());
    if (path.isEmpty() || !m_doc || !m_doc->IsIdle()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop has returned, so that a question or an error box never holds up the file manager. The
    // path is opened whole, however long.
    QMetaObject::invokeMethod(this, [this, path] { emit FileDropped(path); }, Qt::QueuedConnection);
}

} // namespace voska
