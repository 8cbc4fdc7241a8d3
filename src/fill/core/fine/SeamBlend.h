// The fine fill's last step: a gradient-domain blend of the chosen pixels against the hole's border.
#pragma once

#include "fill/core/FillBuffers.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace voska::fill::fine {

// Writes into every hole pixel of `b.windowImage` its colour from `colours` (3 bytes per window pixel) plus the
// smooth correction that removes the jumps between the fill and the known pixels around the hole, keeping the
// fill's own differences inside it. Across the border the fill's patches say what the jump should be: `chosen`
// holds each hole pixel's source index. Returns false, having written nothing, once `stop` is set.
bool BlendSeams(FillBuffers& b, const std::vector<std::int32_t>& chosen, const std::vector<std::uint8_t>& colours,
                const std::atomic<bool>* stop);

} // namespace voska::fill::fine
