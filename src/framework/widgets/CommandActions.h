// One QAction per command id: triggered through the router, enabled and checked by the router's rules.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QTimer>

class QAction;
class QWidget;

namespace voska {

class CCommandRouter;

struct CommandBinding {
    unsigned id;
    QList<QKeySequence> keys;
    bool checkable = false; // the command's rule sets a check mark
};

class CCommandActions : public QObject {
    Q_OBJECT
public:
    // Adds an action for every binding to `window`, and takes the binding's keys window-wide, those of
    // disabled commands too, so that they never reach the focused widget.
    CCommandActions(CCommandRouter& router, QWidget* window, const QList<CommandBinding>& bindings);

    // The action of a command; null for an id without binding.
    QAction* Action(unsigned id) const { return m_actions.value(id); }

    // Runs a command when its rule allows it, then refreshes every action.
    void Execute(unsigned id);
    // Reads every rule again.
    void Refresh();

private:
    CCommandRouter& m_router;
    QHash<unsigned, QAction*> m_actions;
    QTimer m_idleTimer;
};

} // namespace voska
