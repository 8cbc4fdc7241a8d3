// The search offsets, ordered by squared length and, among equal lengths, by generation order.
#pragma once

#include "fill/core/FillCore.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace voska::fill {

// Every (dx, dy) with |dx| < reachX and |dy| < reachY, generated dy outer and dx inner (both ascending),
// then ordered by dx^2 + dy^2 keeping the generation order among equal lengths. With `longest`, only the
// offsets of squared length up to it: the start of the whole list. `lengthStarts` is scratch, kept by the
// caller between jobs.
void BuildOffsetList(int reachX, int reachY, std::vector<Point>& offsets, std::vector<std::uint32_t>& lengthStarts,
                     std::int64_t longest = std::numeric_limits<std::int64_t>::max());

} // namespace voska::fill
