// What a background job needs of the main window: temporary status-bar elements and posted commands.
#pragma once

#include <QString>

namespace voska {

// Temporary elements of the status bar, addressed by id.
class StatusBarElements {
public:
    virtual ~StatusBarElements() = default;
    virtual void AddLabel(unsigned id, const QString& text) = 0;
    virtual void AddProgressBar(unsigned id, int width, int height, int minimum, int maximum) = 0;
    virtual void SetElementText(unsigned id, const QString& text) = 0;
    virtual void SetElementPosition(unsigned id, int position) = 0;
    virtual void RemoveElement(unsigned id) = 0;
};

// Posts commands to the main window from any thread; they are routed like commands, in posting order.
class CommandPoster {
public:
    virtual ~CommandPoster() = default;
    virtual void PostCommand(unsigned id) = 0;
    // Routes every command posted so far, now, on the calling (user-interface) thread.
    virtual void DeliverPosted() = 0;
};

} // namespace voska
