// The fast fill loop: the same candidates in the same order as the plain engine, with less work per candidate.
#pragma once

#include "fill/core/FillBuffers.h"
#include "fill/core/fast/FastScratch.h"

namespace voska::fill {

// Same contract and same bytes as RunPlainEngine, on one or two threads (options.threads) and any processor path.
// An exception on either thread (a progress call's, or memory that runs out) ends the job and leaves it here.
void RunFastEngine(FillBuffers& buffers, FastScratch& scratch, const FillOptions& options, FillResult& result);

} // namespace voska::fill
