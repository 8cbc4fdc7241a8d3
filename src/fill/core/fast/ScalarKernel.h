// The kernel in plain C++: the fast engine's operations on any processor, and the reference the vector kernels
// are tested against.
#pragma once

#include "fill/core/fast/Kernel.h"
#include "fill/core/fast/UsableSources.h"

#include <cstddef>
#include <cstdint>

namespace voska::fill {

struct ScalarKernel {
    struct Tables {}; // the neighbourhood's cost rows are all it needs

    static bool BuildTables(const CostTable& cost, Tables& tables);

    // The first kMaxNeighbours pixels target + offsets[j], in order of j, that lie in the width x height window
    // and whose rank is at most k: their window indices and offsets. Returns how many there are.
    static int FindKnown(const Point* offsets, std::size_t count, Point target, int width, int height,
                         const std::int32_t* rank, std::int64_t k, std::int32_t* windowIndex, Point* offset);

    // out[j] = Draw(streamKey, j) % n for j < count, n in 1 .. 2^32 - 1; may write up to kCandidateSlots entries.
    static void DrawIndices(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out);

    // values[j] = RunPosition(sources, values[j]) for j < count.
    static void LookUpRuns(const UsableSources& sources, std::uint32_t* values, int count);

    // Tries candidates[0 .. count) in order exactly as one at a time, every counterpart inside the padded words.
    // Returns how many were tried: the search ends at the first distance of 0. Entries from count up to
    // kCandidateSlots must be usable positions too. `prefetch`: the words miss the caches.
    static int ScoreCandidates(const Tables& tables, const std::uint32_t* words, const Neighbourhood& around,
                               const std::uint32_t* candidates, int count, bool prefetch, Best& best);

    // The distance of one candidate, every counterpart inside the words; may stop early once it reaches `limit`.
    static std::int32_t Distance(const Tables&, const std::uint32_t* words, const Neighbourhood& around,
                                 std::uint32_t candidate, std::int32_t limit)
    {
        return CutShortDistance(words, around, candidate, limit);
    }
};

} // namespace voska::fill
