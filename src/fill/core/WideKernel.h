// Scoring random candidates sixteen at a time with AVX-512, chosen at run time where the processor has it.
#pragma once

#include "fill/core/FillBuffers.h"
#include "fill/core/UsableSources.h"

#include <cstdint>

namespace voska::fill {

constexpr std::uint32_t kUsableBit = 1u << 24; // in a source word, above its three colour bytes

// A neighbourhood as the scoring loops see it; entry 0 is the pixel itself.
struct Patch {
    int count = 0;
    std::int32_t delta[kMaxNeighbours] = {};   // offset in the padded source words
    std::uint32_t colour[kMaxNeighbours] = {}; // the neighbour's three bytes, low byte first
};

struct Best {
    std::int32_t distance = kStartDistance;
    std::uint32_t source = 0;
};

// The cost of a difference of 0 .. 255 as low and high bytes; the cost table is symmetric and below 65536.
struct WideCostTable {
    alignas(64) std::uint8_t low[256];
    alignas(64) std::uint8_t high[256];
};

// False when the cost table cannot be split into bytes.
bool BuildWideCostTable(const CostTable& cost, WideCostTable& wide);

bool WideKernelAvailable(); // AVX-512 F, BW, DQ and VBMI

// Tries candidates[0 .. count) in order exactly as one at a time, every counterpart inside the padded words.
// Returns how many were tried: the search ends at the first distance of 0. The array is read in whole
// batches of 16, so entries from count up to the next multiple of 16 must be usable positions too.
// `prefetch`: the words miss the caches, so each survivor's next word is requested as soon as it survives.
int ScoreCandidatesWide(const WideCostTable& cost, const std::uint32_t* words, const Patch& patch,
                        const std::uint32_t* candidates, int count, bool prefetch, Best& best);

// The distance of one candidate: the sum of its terms 1 .. patch.count - 1, every counterpart inside the words.
std::int32_t DistanceWide(const WideCostTable& cost, const std::uint32_t* words, const Patch& patch,
                          std::uint32_t candidate);

// The first kMaxNeighbours pixels target + offsets[j], in order of j, that lie in the width x height window and
// whose rank is at most k: their window indices and offsets. Returns how many there are.
int FindKnownWide(const Point* offsets, std::size_t count, Point target, int width, int height,
                  const std::int32_t* rank, std::int64_t k, std::int32_t* windowIndex, Point* offset);

// out[j] = Draw(streamKey, j) % n for j < count, n in 1 .. 2^32; writes count rounded up to 8.
void DrawIndicesWide(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out);

// values[j] = RunPosition(sources, values[j]) for j < count.
void LookUpRunsWide(const UsableSources& sources, std::uint32_t* values, int count);

} // namespace voska::fill
