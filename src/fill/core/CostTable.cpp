// Fills the cost table, once per workspace; truncation toward zero is part of the result.
#include "fill/core/CostTable.h"

#include <cmath>

namespace voska::fill {

CostTable BuildCostTable()
{
    const double normaliser = std::log(74.05135510263715);
    CostTable cost{};
    for (int d = -256; d <= 255; ++d) {
        const double v = d / 256.0 / 0.117;
        cost[d + kCostTableOffset] = static_cast<std::int32_t>(65536.0 * std::log(1.0 + v * v) / normaliser);
    }
    return cost;
}

} // namespace voska::fill
