// Posting commands to the main window from a background job.
#pragma once

namespace voska {

// Posts commands to the main window from any thread; they are routed like commands, in posting order.
class CommandPoster {
public:
    virtual ~CommandPoster() = default;
    virtual void PostCommand(unsigned id) = 0;
    // Routes every command posted so far, now, on the calling (user-interface) thread.
    virtual void DeliverPosted() = 0;
};

} // namespace voska
