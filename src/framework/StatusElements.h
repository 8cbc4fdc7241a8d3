// The status bar's temporary elements, reached by id, so that code without widgets can show a job's state.
#pragma once

#include <QString>

namespace voska {

class StatusElements {
public:
    virtual ~StatusElements() = default;

    // A text label; replaces the text when the element exists already.
    virtual void SetLabel(unsigned id, const QString& text) = 0;
    // A 500 x 22 progress bar over [minimum, maximum], created on first use, showing `value`.
    virtual void SetProgress(unsigned id, int minimum, int maximum, int value) = 0;
    // Removes an element; nothing happens when there is none with that id.
    virtual void RemoveElement(unsigned id) = 0;
};

} // namespace voska
