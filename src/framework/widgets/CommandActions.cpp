// Command actions.
#include "framework/widgets/CommandActions.h"

#include "framework/CommandRouter.h"
#include "framework/StringTable.h"

#include <QAction>
#include <QShortcut>
#include <QWidget>

namespace voska {

namespace {

// Rules can change without a notification (a worker clearing its busy flag), hence the idle refresh.
constexpr int kIdleRefreshMs = 200;

} // namespace

CCommandActions::CCommandActions(CCommandRouter& router, QWidget* window, const QList<CommandBinding>& bindings)
    : QObject(window)
    , m_router(router)
{
    for (const CommandBinding& binding : bindings) {
        auto* action = new QAction(window);
        // The tooltip title of the prompt, else the prompt itself; both may be empty.
        const QString prompt = LoadString(binding.id);
        action->setText(ResourceField(binding.id, 1).isEmpty() ? prompt : ResourceField(binding.id, 1));
        action->setEnabled(false);
        action->setCheckable(binding.checkable);
        connect(action, &QAction::triggered, this, [this, id = binding.id] { Execute(id); });
        window->addAction(action);
        m_actions.insert(binding.id, action);
        // Keys are always taken, like an accelerator table: a disabled action would let its key through to the
        // focused widget. The router decides whether the command runs.
        for (const QKeySequence& key : binding.keys) {
            auto* shortcut = new QShortcut(key, window, nullptr, nullptr, Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, id = binding.id] { Execute(id); });
        }
    }
    connect(&m_idleTimer, &QTimer::timeout, this, &CCommandActions::Refresh);
    m_idleTimer.start(kIdleRefreshMs);
}

void CCommandActions::Execute(unsigned id)
{
    m_router.Execute(id);
    Refresh();
}

void CCommandActions::Refresh()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const CCmdUI state = m_router.State(it.key());
        QAction* action = it.value();
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
}

} // namespace voska
