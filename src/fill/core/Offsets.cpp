// Builds the offset list in order with a counting pass instead of a sort.
#include "fill/core/Offsets.h"

#include "fill/core/FillBuffers.h"

#include <cstddef>
#include <cstdint>

namespace voska::fill {

void BuildOffsetList(int reachX, int reachY, std::vector<Point>& offsets, std::vector<std::uint32_t>& start)
{
    if (reachX <= 0 || reachY <= 0) {
        offsets.clear();
        return;
    }
    const std::int64_t maxX = reachX - 1;
    const std::int64_t maxY = reachY - 1;
    const std::size_t count = static_cast<std::size_t>((2 * maxX + 1) * (2 * maxY + 1));
    const std::size_t lengths = static_cast<std::size_t>(maxX * maxX + maxY * maxY + 1);

    // Counting by squared length, then placing in generation order, keeps that order among equal lengths.
    ReuseBuffer(start, lengths + 1, 0u);
    for (std::int64_t dy = -maxY; dy <= maxY; ++dy) {
        for (std::int64_t dx = -maxX; dx <= maxX; ++dx) {
            ++start[static_cast<std::size_t>(dx * dx + dy * dy) + 1];
        }
    }
    for (std::size_t i = 1; i <= lengths; ++i) {
        start[i] += start[i - 1];
    }
    ReuseBuffer(offsets, count);
    for (std::int64_t dy = -maxY; dy <= maxY; ++dy) {
        for (std::int64_t dx = -maxX; dx <= maxX; ++dx) {
            const auto length = static_cast<std::size_t>(dx * dx + dy * dy);
            offsets[start[length]++] = Point{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
        }
    }
}

} // namespace voska::fill
