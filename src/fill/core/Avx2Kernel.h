// Scoring eight candidates at a time and drawing four at a time with AVX2, for processors without AVX-512.
#pragma once

#include "fill/core/WideKernel.h"

#include <cstdint>

namespace voska::fill {

// A lower bound of the cost of a difference, one byte per table in units of 257, looked up sixteen at a time:
// exact buckets below 16, then buckets of 4 up to 75 and of 16 above, each valued at its smallest difference.
struct BoundTable {
    alignas(16) std::uint8_t small[16];  // differences 0 .. 15
    alignas(16) std::uint8_t medium[16]; // entry h: differences 4h + 12 .. 4h + 15, entry 0 unused (0)
    alignas(16) std::uint8_t large[16];  // entry h: differences 16h + 60 .. 16h + 75, entry 0 unused (0)
};

constexpr std::int32_t kBoundUnit = 257; // 255 units still cover the largest cost, 65536

BoundTable BuildBoundTable(const CostTable& cost);

bool Avx2KernelAvailable();

// The requested path, or the widest narrower one that the processor has.
CpuPath AvailablePath(CpuPath requested);

// Same contract as ScoreCandidatesWide, with batches of 8. Candidates whose bound over the first neighbours
// reaches the best are rejected; the others are scored exactly and decided in order.
int ScoreCandidatesAvx2(const BoundTable& bound, const CostTable& cost, const std::uint32_t* words, const Patch& patch,
                        const std::uint32_t* candidates, int count, bool prefetch, Best& best);

// out[j] = Draw(streamKey, j) % n for j < count, n in 1 .. 2^32 - 1; writes count rounded up to 4.
void DrawIndicesAvx2(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out);

// values[j] = RunPosition(sources, values[j]) for j < count.
void LookUpRunsAvx2(const UsableSources& sources, std::uint32_t* values, int count);

} // namespace voska::fill
