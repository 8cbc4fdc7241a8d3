// Routes a command id through frame, view, document and application, first handler wins.
#pragma once

#include "framework/CommandTarget.h"

#include <array>

namespace voska {

class CCommandRouter {
public:
    // The routing order; a slot may be empty. The fill job's handlers come right after the document's rules.
    enum Slot { Frame, View, Document, FillJob, Application, SlotCount };

    void SetTarget(Slot slot, CCmdTarget* target) { m_targets[slot] = target; }
    CCmdTarget* Target(Slot slot) const { return m_targets[slot]; }

    // The state from the first target with a rule for `id`; disabled when no target has one.
    CCmdUI State(unsigned id) const;
    // Runs a command from the ribbon, a menu or a key: only when its rule allows it at this moment.
    bool Execute(unsigned id);
    // Delivers a notification to the first target that handles it, without looking at any rule.
    bool Dispatch(unsigned id);

private:
    std::array<CCmdTarget*, SlotCount> m_targets {};
};

} // namespace voska
