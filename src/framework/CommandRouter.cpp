// Command routing.
#include "framework/CommandRouter.h"

namespace voska {

// Both lookups walk the targets in slot order, skipping empty slots and stopping at the first that
// answers; Execute dispatches only if State reports enabled, while Dispatch consults no rule.
CCmdUI CCommandRouter::State(unsigned id) const
{
    for (CCmdTarget* target : m_targets) {
        CCmdUI state;
        if (target && target->OnUpdateCmdUI(id, state))
            return state;
    }
    return {};
}

bool CCommandRouter::Execute(unsigned id)
{
    if (!State(id).enabled)
        return false;
    return Dispatch(id);
}

bool CCommandRouter::Dispatch(unsigned id)
{
    for (CCmdTarget* target : m_targets) {
        if (target && target->OnCmdMsg(id))
            return true;
    }
    return false;
}

} // namespace voska
