// Every command the main window knows, with its keys: the accelerator table.
#pragma once

#include "framework/widgets/CommandActions.h"

namespace voska {

QList<CommandBinding> CommandTable();

} // namespace voska
