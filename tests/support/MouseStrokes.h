// Mouse gestures sent as the window system would: a press, moves with the button held, a release.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

#include <vector>

namespace voska::test {

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
    Qt::KeyboardModifiers modifiers = {})
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

// Presses at the first point, moves through the others with the left button held, releases at the last.
inline void Stroke(QWidget* target, const std::vector<QPoint>& points, Qt::KeyboardModifiers modifiers = {})
{
    SendMouse(target, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton, modifiers);
    for (size_t i = 1; i < points.size(); ++i)
        SendMouse(target, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton, modifiers);
    SendMouse(target, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton, modifiers);
}

} // namespace voska::test
