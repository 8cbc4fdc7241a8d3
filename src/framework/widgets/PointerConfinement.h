// Keeps the mouse pointer inside a rectangle of a widget without grabbing the pointer of the whole desktop.
#pragma once

#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

namespace voska {

// While confined, presses in the widget's window outside the rectangle are swallowed (so the rest of the window
// cannot be reached), and the pointer is moved back where the window system allows it. The confinement ends by
// itself when the application loses activation or a modal dialog opens, so that other programs and the
// program's own dialogs stay usable.
class CPointerConfinement : public QObject {
    Q_OBJECT
public:
    // `onLost` runs when the confinement ended by itself.
    explicit CPointerConfinement(std::function<void()> onLost, QObject* parent = nullptr);
    ~CPointerConfinement() override;

    // `rect` is in the widget's coordinates, right and bottom exclusive.
    void Confine(QWidget* widget, const QRect& rect);
    void Release();
    bool IsConfined() const { return m_widget != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Lose();
    bool InConfinedWindow(QObject* watched) const;

    std::function<void()> m_onLost;
    QWidget* m_widget = nullptr;
    QRect m_globalRect;
    bool m_canMovePointer = false;
};

} // namespace voska
