// The scalar kernel: each operation one position at a time, without a branch where the outcome follows no pattern.
#include "fill/core/fast/ScalarKernel.h"

#include "fill/core/Random.h"
#include "fill/core/fast/FastMod.h"

#include <algorithm>

namespace voska::fill {

bool ScalarKernel::BuildTables(const CostTable&, Tables&)
{
    return true;
}

int ScalarKernel::FindKnown(const Point* offsets, std::size_t count, Point target, int width, int height,
                            const std::int32_t* rank, std::int64_t k, std::int32_t* windowIndex, Point* offset)
{
    // Whether a pixel is known yet follows no pattern: every offset is written down and only counted when
    // known, instead of a branch the processor would guess wrong half of the time.
    int n = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const int px = target.x + offsets[j].x;
        const int py = target.y + offsets[j].y;
        if (static_cast<unsigned>(px) >= static_cast<unsigned>(width)
            || static_cast<unsigned>(py) >= static_cast<unsigned>(height)) {
            continue;
        }
        const std::int32_t index = py * width + px;
        windowIndex[n] = index;
        offset[n] = offsets[j];
        n += rank[index] <= k;
        if (n == kMaxNeighbours) {
            break;
        }
    }
    return n;
}

void ScalarKernel::DrawIndices(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out)
{
    const FastMod mod(n);
    for (int j = 0; j < count; ++j) {
        out[j] = static_cast<std::uint32_t>(mod(Draw(streamKey, j)));
    }
}

void ScalarKernel::LookUpRuns(const UsableSources& sources, std::uint32_t* values, int count)
{
    for (int j = 0; j < count; ++j) {
        values[j] = RunPosition(sources, values[j]);
    }
}

// As in the vector kernels: each neighbour's term for a block's remaining candidates, keeping those below the
// best at the block's start, then the survivors in order.
int ScalarKernel::ScoreCandidates(const Tables&, const std::uint32_t* words, const Neighbourhood& around,
                                  const std::uint32_t* candidates, int count, bool /*prefetch*/, Best& best)
{
    std::uint32_t block[kCandidateSlots];
    std::int32_t blockSum[kCandidateSlots];
    for (int start = 0; start < count;) {
        const int size = start == 0 && best.distance == kStartDistance ? 1 : count - start;
        std::copy(candidates + start, candidates + start + size, block);
        std::fill(blockSum, blockSum + size, 0);
        int alive = size;
        const std::int32_t limit = best.distance;
        for (int i = 1; i < around.count && alive > 0; ++i) {
            int kept = 0;
            for (int j = 0; j < alive; ++j) {
                const std::uint32_t c = block[j];
                const std::int32_t sum = blockSum[j] + TermCost(around, i, words[c + around.delta[i]]);
                block[kept] = c;
                blockSum[kept] = sum;
                kept += sum < limit;
            }
            alive = kept;
        }
        for (int j = 0; j < alive; ++j) {
            if (blockSum[j] < best.distance) {
                best = Best{blockSum[j], block[j]};
                if (best.distance == 0) {
                    return TriedUpTo(candidates, start, size, block[j]);
                }
            }
        }
        start += size;
    }
    return count;
}

} // namespace voska::fill
