// The straightforward fill loop, kept as the reference that faster engines must match byte for byte.
#pragma once

#include "fill/core/FillBuffers.h"

namespace voska::fill {

// Fills the shuffled targets one by one; the lists, offsets and cost table are ready.
void RunPlainEngine(FillBuffers& buffers, const FillOptions& options, FillResult& result);

} // namespace voska::fill
