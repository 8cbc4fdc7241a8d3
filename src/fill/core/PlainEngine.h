// The straightforward fill loop, kept as the reference that faster engines must match byte for byte.
#pragma once

#include "fill/core/FillBuffers.h"

namespace voska::fill {

// Fills the shuffled targets one by one; the lists and the cost table are ready.
void RunPlainEngine(FillBuffers& buffers, PlainScratch& scratch, const FillOptions& options, FillResult& result);

} // namespace voska::fill
