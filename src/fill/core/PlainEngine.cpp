// The reference fill loop: every candidate scored one by one, exactly in the order of the algorithm.
#include "fill/core/PlainEngine.h"

#include "fill/core/Offsets.h"
#include "fill/core/Random.h"

#include <algorithm>
#include <cstddef>

namespace voska::fill {
namespace {

// A known pixel near the target, with its colour copied out so that scoring many candidates need
// not go back to the window for it.
struct Neighbour {
    Point offset;
    const PixelState* state = nullptr;
    std::uint8_t colour[3] = {};
};

// Holds the search for one target at a time: GatherNeighbours sets up the comparison, then each
// TryCandidate may lower the best distance. The caller resets m_bestDistance between targets,
// while m_candidates runs on over the whole job.
class PlainSearch {
public:
    PlainSearch(const FillBuffers& buffers, const std::vector<Point>& offsets)
        : m_b(buffers)
        , m_offsets(offsets)
        , m_cost(buffers.cost.data() + kCostTableOffset)
    {
    }

    // Keeps the known pixels in the order of the offset list and stops at kMaxNeighbours, so
    // earlier offsets take precedence. Near the window's edge, or with few known pixels, the list
    // is shorter.
    void GatherNeighbours(int x, int y)
    {
        m_count = 0;
        for (const Point& offset : m_offsets) {
            const int px = x + offset.x;
            const int py = y + offset.y;
            if (px < 0 || py < 0 || px >= m_b.width || py >= m_b.height) {
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(py) * m_b.width + px;
            if (!m_b.states[index].known) {
                continue;
            }
            Neighbour& n = m_neighbours[m_count];
            n.offset = offset;
            n.state = &m_b.states[index];
            for (int ch = 0; ch < 3; ++ch) {
                n.colour[ch] = m_b.windowImage[index * 3 + ch];
            }
            if (++m_count == kMaxNeighbours) {
                return;
            }
        }
    }

    // Sums the cost over the neighbours and gives up once the sum reaches the best so far. A tie
    // is therefore rejected and the earlier candidate stays, which makes the order of calls part
    // of the result.
    void TryCandidate(Point c)
    {
        ++m_candidates;
        std::int32_t sum = 0;
        for (int i = 0; i < m_count; ++i) {
            const Neighbour& n = m_neighbours[i];
            const int px = c.x + n.offset.x;
            const int py = c.y + n.offset.y;
            const std::size_t index = static_cast<std::size_t>(py) * m_b.sourceWidth + px;
            if (px < 0 || py < 0 || px >= m_b.sourceWidth || py >= m_b.sourceHeight || !m_b.sourceAllowed[index]) {
                // A counterpart outside the source or not allowed there costs a fixed amount
                // instead of ruling the candidate out.
                sum += kUnusableCost;
            } else if (i != 0) {
                for (int ch = 0; ch < 3; ++ch) {
                    sum += m_cost[n.colour[ch] - m_b.sourceImage[index * 3 + ch]];
                }
            }
            if (sum >= m_bestDistance) {
                return;
            }
        }
        m_bestDistance = sum;
        m_bestSource = c;
    }

    int m_count = 0;
    Neighbour m_neighbours[kMaxNeighbours];
    std::int32_t m_bestDistance = kStartDistance;
    Point m_bestSource;
    std::int64_t m_candidates = 0;

private:
    const FillBuffers& m_b;
    const std::vector<Point>& m_offsets;
    // Points at the entry for difference 0, so signed differences index it directly: colour 10
    // against 200 reads m_cost[-190].
    const std::int32_t* m_cost;
};

} // namespace

void RunPlainEngine(FillBuffers& b, PlainScratch& scratch, const FillOptions& options, FillResult& result)
{
    BuildOffsetList(std::min(b.sourceWidth, b.width), std::min(b.sourceHeight, b.height), scratch.offsets,
                    scratch.offsetLengths);
    // A random draw is an index into this list, so its row-by-row order affects which pixels are
    // chosen.
    std::vector<Point> sources;
    for (int y = 0; y < b.sourceHeight; ++y) {
        for (int x = 0; x < b.sourceWidth; ++x) {
            if (b.sourceAllowed[static_cast<std::size_t>(y) * b.sourceWidth + x]) {
                sources.push_back(Point{x, y});
            }
        }
    }
    // The last target that tried each source pixel; -1 matches no target, and storing k avoids
    // clearing the table between targets.
    std::vector<std::int32_t> lastTried(b.sourceAllowed.size(), -1);

    PlainSearch search(b, scratch.offsets);
    const auto n = static_cast<std::int64_t>(b.targets.size());
    const std::int64_t interval = ProgressInterval(n);
    result.outcome = FillOutcome::Filled;
    for (std::int64_t k = 0; k < n; ++k) {
        if (StopSeen(options, k)) {
            result.outcome = FillOutcome::Stopped;
            break;
        }
        if (k % interval == 0 && options.onProgress) {
            options.onProgress(k);
        }
        const Point target = b.targets[k];
        PixelState& state = b.states[static_cast<std::size_t>(target.y) * b.width + target.x];
        // Must come before gathering, which skips unknown pixels: the target has to be in its own
        // neighbour list.
        state.known = 1;
        search.GatherNeighbours(target.x, target.y);
        search.m_bestDistance = kStartDistance;

        for (int j = 0; j < search.m_count && search.m_bestDistance != 0; ++j) {
            const Neighbour& neighbour = search.m_neighbours[j];
            if (!neighbour.state->filled) {
                continue;
            }
            // Continues the neighbour's copied area: a neighbour at offset (1, 0) taken from (40,
            // 12) proposes (39, 12).
            const Point c{neighbour.state->sourceX - neighbour.offset.x, neighbour.state->sourceY - neighbour.offset.y};
            if (c.x < 0 || c.y < 0 || c.x >= b.sourceWidth || c.y >= b.sourceHeight) {
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(c.y) * b.sourceWidth + c.x;
            if (!b.sourceAllowed[index] || lastTried[index] == k) {
                continue;
            }
            search.TryCandidate(c);
            lastTried[index] = static_cast<std::int32_t>(k);
        }

        // The key depends only on the seed and k, so ending a search early at distance 0 does not
        // shift the draws of later targets.
        const std::uint64_t key = StreamKey(options.seed, static_cast<std::uint64_t>(k) + 1);
        for (int j = 0; j < kRandomCandidates && search.m_bestDistance != 0; ++j) {
            search.TryCandidate(sources[Draw(key, j) % sources.size()]);
        }

        const Point best = search.m_bestSource;
        const std::size_t from = (static_cast<std::size_t>(best.y) * b.sourceWidth + best.x) * 3;
        const std::size_t to = (static_cast<std::size_t>(target.y) * b.width + target.x) * 3;
        for (int ch = 0; ch < 3; ++ch) {
            b.windowImage[to + ch] = b.sourceImage[from + ch];
        }
        // From here on, later targets can derive candidates from this pixel's source.
        state.filled = 1;
        state.sourceX = best.x;
        state.sourceY = best.y;
        result.filledCount = k + 1;
    }
    result.candidateCount = search.m_candidates;
}

} // namespace voska::fill
