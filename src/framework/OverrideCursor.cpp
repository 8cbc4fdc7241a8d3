// Override cursors taken back out of order.
#include "framework/OverrideCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QList>

namespace voska {

// Pops override cursors, copying those above the match before they go, then pushes the copies back
// lowest first; without a match the whole stack is popped and rebuilt.
void RemoveOverrideCursor(Qt::CursorShape shape)
{
    QList<QCursor> above;
    while (const QCursor* top = QGuiApplication::overrideCursor()) {
        const bool found = top->shape() == shape;
        if (!found)
            above.prepend(*top);
        QGuiApplication::restoreOverrideCursor();
        if (found)
            break;
    }
    for (const QCursor& cursor : above)
        QGuiApplication::setOverrideCursor(cursor);
}

} // namespace voska
