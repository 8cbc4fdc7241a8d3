// The fast fill loop: the same candidates in the same order as the plain engine, with less work per candidate.
#pragma once

#include "fill/core/FillBuffers.h"

namespace voska::fill {

// Same contract and same bytes as RunPlainEngine, on one or two threads (options.threads) and any processor path.
void RunFastEngine(FillBuffers& buffers, const FillOptions& options, FillResult& result);

} // namespace voska::fill
