// Builds the offset list in order with a counting pass instead of a sort.
#include "fill/core/Offsets.h"

#include "fill/core/FillBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace voska::fill {

void BuildOffsetList(int reachX, int reachY, std::vector<Point>& offsets, std::vector<std::uint32_t>& start,
                     std::int64_t longest)
{
    if (reachX <= 0 || reachY <= 0) {
        offsets.clear();
        return;
    }
    // Offsets longer than `longest` lie beyond this square and are skipped inside it.
    const auto within = [&](std::int64_t reach) {
        return std::min(reach, static_cast<std::int64_t>(std::sqrt(static_cast<double>(longest))) + 1);
    };
    const std::int64_t maxX = within(reachX - 1);
    const std::int64_t maxY = within(reachY - 1);
    const std::int64_t lengths = std::min(maxX * maxX + maxY * maxY, longest) + 1;

    // Counting by squared length, then placing in generation order, keeps that order among equal lengths.
    ReuseBuffer(start, static_cast<std::size_t>(lengths) + 1, 0u);
    for (std::int64_t dy = -maxY; dy <= maxY; ++dy) {
        for (std::int64_t dx = -maxX; dx <= maxX; ++dx) {
            const std::int64_t length = dx * dx + dy * dy;
            if (length < lengths) {
                ++start[length + 1];
            }
        }
    }
    for (std::int64_t i = 1; i <= lengths; ++i) {
        start[i] += start[i - 1];
    }
    ReuseBuffer(offsets, start[lengths]);
    for (std::int64_t dy = -maxY; dy <= maxY; ++dy) {
        for (std::int64_t dx = -maxX; dx <= maxX; ++dx) {
            const std::int64_t length = dx * dx + dy * dy;
            if (length < lengths) {
                offsets[start[length]++] = Point{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
            }
        }
    }
}

} // namespace voska::fill
