// A command posted to a window's event queue, the way the fill worker reports to the main window.
#pragma once

#include <QEvent>

class QObject;

namespace voska {

class CCommandEvent : public QEvent {
public:
    explicit CCommandEvent(unsigned id);
    unsigned Id() const { return m_id; }
    static QEvent::Type EventType();

private:
    unsigned m_id;
};

// Safe from any thread; commands posted to one receiver arrive in posting order.
void PostCommand(QObject* receiver, unsigned id);
// The command of an event that PostCommand posted, or null for any other event; on the receiving thread.
const CCommandEvent* AsPostedCommand(QEvent* event);

} // namespace voska
