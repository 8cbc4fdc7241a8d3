// A receiver of commands: a handler and an availability rule per command id.
#pragma once

namespace voska {

// What an availability rule reports for one command.
struct CCmdUI {
    bool enabled = false;
    bool checked = false;
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Runs the command and returns true when this target handles it.
    virtual bool OnCmdMsg(unsigned id) = 0;
    // Fills `state` and returns true when this target handles the command.
    virtual bool OnUpdateCmdUI(unsigned id, CCmdUI& state) = 0;
};

} // namespace voska
