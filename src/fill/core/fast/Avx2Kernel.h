// The AVX2 kernel, for processors without AVX-512: scores eight candidates at a time and draws four at a time.
#pragma once

#include "fill/core/fast/ScalarKernel.h"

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

// The operations and contracts of ScalarKernel. The neighbour search and single distances stay scalar: AVX2
// has nothing that makes them cheaper.
struct Avx2Kernel {
    using Tables = BoundTable;

    static bool BuildTables(const CostTable& cost, Tables& tables);

    static int FindKnown(const Point* offsets, std::size_t count, Point target, int width, int height,
                         const std::int32_t* rank, std::int64_t k, std::int32_t* windowIndex, Point* offset)
    {
        return ScalarKernel::FindKnown(offsets, count, target, width, height, rank, k, windowIndex, offset);
    }

    static void DrawIndices(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out);

    static void LookUpRuns(const UsableSources& sources, std::uint32_t* values, int count);

    // Candidates whose bound over the first neighbours reaches the best are rejected; the others are scored
    // exactly and decided in order.
    static int ScoreCandidates(const Tables& tables, const std::uint32_t* words, const Neighbourhood& around,
                               const std::uint32_t* candidates, int count, bool prefetch, Best& best);

    static std::int32_t Distance(const Tables&, const std::uint32_t* words, const Neighbourhood& around,
                                 std::uint32_t candidate, std::int32_t limit)
    {
        return CutShortDistance(words, around, candidate, limit);
    }
};

bool Avx2Available();

} // namespace voska::fill
