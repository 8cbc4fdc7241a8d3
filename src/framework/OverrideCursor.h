// Taking one cursor off the application's stack of override cursors, wherever it lies.
#pragma once

#include <Qt>

namespace voska {

// Removes the topmost override cursor of `shape` and keeps the ones above it in their order, so that whoever
// set a cursor can take exactly that one back even after others set theirs; nothing happens when none has it.
void RemoveOverrideCursor(Qt::CursorShape shape);

} // namespace voska
