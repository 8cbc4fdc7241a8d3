// Posted commands.
#include "framework/CommandEvent.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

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

// Qt's event queue hands an event from one thread to another with locks that ThreadSanitizer cannot see inside
// the Qt libraries; these two calls tell it about that hand-off.
void PostCommand(QObject* receiver, unsigned id)
{
    auto* event = new CCommandEvent(id);
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(receiver, event);
}

const CCommandEvent* AsPostedCommand(QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
    return event->type() == CCommandEvent::EventType() ? static_cast<const CCommandEvent*>(event) : nullptr;
}

} // namespace voska
