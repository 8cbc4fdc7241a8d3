// The fine fill's last step: a gradient-domain blend of the chosen pixels against the hole's border.
#pragma once

#include "fill/core/FillBuffers.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace voska::fill::fine {

// Writes into every hole pixel of `b.windowImage` the colour of its chosen source pixel (`chosen` holds the source
// index per window pixel) plus the smooth correction that removes the jumps between the copied pixels and the
// known pixels around the hole, keeping the copied pixels' own differences inside it. Returns false, having
// written nothing, once `stop` is set.
bool BlendSeams(FillBuffers& b, const std::vector<std::int32_t>& chosen, const std::atomic<bool>* stop);

} // namespace voska::fill::fine
