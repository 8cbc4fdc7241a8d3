// Posted commands.
#include "framework/CommandEvent.h"

#include <QCoreApplication>

namespace voska {

CCommandEvent::CCommandEvent(unsigned id)
    : QEvent(EventType())
    , m_id(id)
{
}

QEvent::Type CCommandEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostCommand(QObject* receiver, unsigned id)
{
    QCoreApplication::postEvent(receiver, new CCommandEvent(id));
}

} // namespace voska
