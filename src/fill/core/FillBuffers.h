// The workspace's buffers and the rules shared by both fill engines.
#pragma once

#include "fill/core/CostTable.h"
#include "fill/core/FillCore.h"
#include "fill/core/LargeArray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace voska::fill {

constexpr int kMaxNeighbours = 16;
constexpr int kRandomCandidates = 500;
constexpr std::int32_t kUnusableCost = 196608; // 3 x cost[-256]
constexpr std::int32_t kStartDistance = 1 << 30;

// What the fill threads read of a window pixel, in one place: its colour once known, and for a pixel filled by
// this job the source position it was copied from.
struct FillRecord {
    std::uint32_t colour; // RGB bytes, low byte first, with kKnownBit once they and `source` are final
    std::uint32_t source; // padded source index, or kNoSource when not filled by this job
};

constexpr std::uint32_t kKnownBit = 1u << 24;
constexpr std::uint32_t kNoSource = 0xFFFFFFFF;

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
    std::vector<Point> targets;              // fill order
    std::vector<Point> offsets;               // the fast engine's stop at a length, see FastJob
    std::vector<Point> wholeOffsets;          // the fast engine's whole list, once a pixel needs it
    std::vector<std::uint32_t> offsetLengths; // scratch of the offset list's counting pass
    CostTable cost{};
    // The fast engine's arrays.
    LargeArray<std::uint32_t> sourceWords; // padded source area: RGB bytes and the usable bit
    LargeArray<std::int32_t> fillRank;     // per window pixel: fill index, or -1 when known from the start
    LargeArray<FillRecord> fillRecords;    // per window pixel, shared by the fill threads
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

inline bool StopSeen(const FillOptions& options, std::int64_t k)
{
    return k == options.stopBeforePixel
        || (options.stopRequested != nullptr && options.stopRequested->load(std::memory_order_acquire));
}

} // namespace voska::fill
