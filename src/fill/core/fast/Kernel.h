// What the three kernels of the fast engine share: the neighbourhood they score, the best match, and the rules they
// agree on.
//
// Every kernel (ScalarKernel, Avx2Kernel, Avx512Kernel) is a struct of static functions with the same names and
// signatures, so that the per-pixel worker is compiled once per kernel without an indirect call per candidate:
//   struct Tables;                                  what its scoring reads, built once per job
//   bool BuildTables(const CostTable&, Tables&);    false when the kernel cannot score with this cost table
//   int FindKnown(...);                             the pixel's known neighbours
//   void DrawIndices(...);                          the random candidates' ranks
//   void LookUpRuns(...);                           ranks to padded source positions
//   int ScoreCandidates(...);                       the random candidates, in order
//   std::int32_t Distance(...);                     one candidate's distance
// Each gives the same results as the others, bit for bit.
#pragma once

#include "fill/core/CostTable.h"
#include "fill/core/FillBuffers.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace voska::fill {

constexpr std::uint32_t kUsableBit = 1u << 24; // in a source word, above its three colour bytes

// Room for the random candidates rounded up to whole vectors: the vector kernels read and write whole batches.
constexpr int kCandidateSlots = (kRandomCandidates + 15) / 16 * 16;

// A neighbourhood as the scoring loops see it; entry 0 is the pixel itself.
struct Neighbourhood {
    int count = 0;
    std::int32_t delta[kMaxNeighbours] = {};   // offset in the padded source words
    std::uint32_t colour[kMaxNeighbours] = {}; // the neighbour's three bytes, low byte first
    // Per neighbour and channel, the cost against each source byte: a row of the reversed cost table.
    const std::int32_t* costRow[kMaxNeighbours][3] = {};
};

// reversed[255 - a + b] = cost of a - b, so that the row of a neighbour byte a is indexed by the source byte b.
using ReversedCostTable = std::array<std::int32_t, 512>;

inline ReversedCostTable ReverseCostTable(const CostTable& cost)
{
    ReversedCostTable reversed;
    for (int i = 0; i < 512; ++i) {
        reversed[i] = cost[511 - i];
    }
    return reversed;
}

// Points each channel of term i at its row.
inline void SetCostRows(const ReversedCostTable& reversed, int i, Neighbourhood& around)
{
    for (int ch = 0; ch < 3; ++ch) {
        around.costRow[i][ch] = reversed.data() + 255 - ((around.colour[i] >> (8 * ch)) & 255);
    }
}

struct Best {
    std::int32_t distance = kStartDistance;
    std::uint32_t source = 0;
};

// The cost of term i against a source word: its three channels, or kUnusableCost when the word is not usable.
// Without a branch, as usability follows no pattern the processor could guess.
inline std::int32_t TermCost(const Neighbourhood& around, int i, std::uint32_t word)
{
    const std::int32_t* const* row = around.costRow[i];
    const std::int32_t channels = row[0][word & 255] + row[1][(word >> 8) & 255] + row[2][(word >> 16) & 255];
    const std::int32_t usable = -static_cast<std::int32_t>((word >> 24) & 1);
    return (channels & usable) | (kUnusableCost & ~usable);
}

// The distance of a candidate whose counterparts all lie inside the padded words, cut short once it reaches
// `limit`. Entry 0 is the pixel itself: it adds nothing, and a candidate's own position is always usable.
inline std::int32_t CutShortDistance(const std::uint32_t* words, const Neighbourhood& around, std::uint32_t candidate,
                                     std::int32_t limit)
{
    std::int32_t sum = 0;
    for (int i = 1; i < around.count && sum < limit; ++i) {
        sum += TermCost(around, i, words[candidate + around.delta[i]]);
    }
    return sum;
}

// How many candidates a search that ended on a distance of 0 has tried: up to the first draw of the winning
// position within the block that began at `start`, as a position drawn twice is tried first where it was first drawn.
inline int TriedUpTo(const std::uint32_t* candidates, int start, int size, std::uint32_t winner)
{
    return static_cast<int>(std::find(candidates + start, candidates + start + size, winner) - candidates) + 1;
}

} // namespace voska::fill
