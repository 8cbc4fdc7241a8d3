// Keeps the mouse pointer inside a rectangle of a widget without grabbing the pointer of the whole desktop.
#pragma once

#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

namespace voska {

// While confined, presses anywhere outside the rectangle are swallowed (so the rest of the window cannot be
// reached), the pointer is moved back where the window system allows it, and the confinement ends by itself
// when the application loses activation.
class CPointerConfinement : public QObject {
    Q_OBJECT
public:
    // `onLost` runs when the confinement ends because the application was deactivated.
    explicit CPointerConfinement(std::function<void()> onLost, QObject* parent = nullptr);
    ~CPointerConfinement() override;

    // `rect` is in the widget's coordinates, right and bottom exclusive.
    void Confine(QWidget* widget, const QRect& rect);
    void Release();
    bool IsConfined() const { return m_widget != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onLost;
    QWidget* m_widget = nullptr;
    QRect m_globalRect;
    bool m_canMovePointer = false;
};

} // namespace voska
