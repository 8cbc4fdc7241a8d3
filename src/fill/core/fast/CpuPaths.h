// Which kernel the processor and the build allow: the one place that asks the processor for its features.
#pragma once

#include "fill/core/FillCore.h"

namespace voska::fill {

// The requested path, or the widest narrower one that the processor has. Never Best.
CpuPath AvailablePath(CpuPath requested);

} // namespace voska::fill
