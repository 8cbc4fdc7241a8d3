// The buffers the workspace shares with every method and engine, and the rules that the standard method's two
// engines share.
#pragma once

#include "fill/core/CostTable.h"
#include "fill/core/FillCore.h"
#include "fill/core/LargeArray.h"
#include "fill/core/Parallel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace voska::fill {

// The standard method's search, the same in both of its engines.
constexpr int kMaxNeighbours = 16;
constexpr int kRandomCandidates = 500;
constexpr std::int32_t kUnusableCost = 196608; // 3 x cost[-256]
constexpr std::int32_t kStartDistance = 1 << 30;

// A job's inputs and what every method leaves for the caller: the pixels' states and the fill order.
struct FillBuffers {
    int width = 0; // working window
    int height = 0;
    int sourceWidth = 0; // source area
    int sourceHeight = 0;
    std::vector<std::uint8_t> windowImage;   // width x height x 3
    std::vector<std::uint8_t> windowMask;    // width x height
    std::vector<std::uint8_t> sourceImage;   // sourceWidth x sourceHeight x 3
    std::vector<std::uint8_t> sourceAllowed; // sourceWidth x sourceHeight, non-zero = usable once inverted
    std::vector<PixelState> states;          // width x height
    std::vector<Point> targets;              // the method's fill order
    std::vector<Point> fillOrder;            // with guide lines: their strip, then the targets; empty without
    CostTable cost{};
};

// The plain engine's own scratch, kept between jobs.
struct PlainScratch {
    std::vector<Point> offsets;               // the whole offset list
    std::vector<std::uint32_t> offsetLengths; // scratch of its counting pass
};

// Sizes a buffer for a job and sets every entry.
template <typename T>
void ReuseBuffer(std::vector<T>& buffer, std::size_t count, const T& value = T{})
{
    if (FarTooLarge(buffer.capacity(), count, sizeof(T))) {
        std::vector<T>().swap(buffer);
    }
    buffer.assign(count, value);
}

inline std::int64_t ProgressInterval(std::int64_t targetCount)
{
    return std::max<std::int64_t>(1, targetCount / 100);
}

// The standard method's stop test, before pixel k.
inline bool StopSeen(const FillOptions& options, std::int64_t k)
{
    return k == options.stopBeforePixel || Stopped(options.stopRequested);
}

} // namespace voska::fill
