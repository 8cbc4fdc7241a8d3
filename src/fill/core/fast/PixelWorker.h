// The fast engine's per-pixel steps, compiled once for each kernel: neighbours, candidates, scoring, the copy.
#pragma once

#include "fill/core/Random.h"
#include "fill/core/fast/FastJob.h"
#include "fill/core/fast/Kernel.h"
#include "fill/core/fast/PixelHandOff.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace voska::fill {

// Neighbours up to this many rows away have their terms grouped by row.
constexpr int kGroupedRows = 7;

// Fills one pixel at a time. Everything but the neighbours' bytes and sources follows from the fill order and
// the seed, so it is worked out before waiting for the around. Aligned so that two workers never share a
// cache line.
template <typename Kernel>
class alignas(64) PixelWorker {
public:
    PixelWorker(const FastJob& job, const typename Kernel::Tables& tables, const PixelHandOff& handOff)
        : m_job(job)
        , m_b(job.b)
        , m_s(job.s)
        , m_handOff(handOff)
        , m_tables(tables)
        , m_words(job.s.sourceWords.data())
    {
    }

    // Returns without filling when the job is abandoned while the pixel waits for a neighbour.
    void Fill(std::int64_t k)
    {
        const Point target = m_b.targets[k];
        const std::size_t self = static_cast<std::size_t>(target.y) * m_b.width + target.x;
        // With two workers each one mostly fills every other pixel.
        PrefetchWindow(k + (m_job.options.threads >= 2 ? 2 : 1));
        GatherNeighbours(k, target);
        DrawCandidates(k);
        // Entry 0 is the pixel itself: its colour is never used.
        for (int i = 1; i < m_neighbours.count; ++i) {
            const std::uint32_t colour = m_handOff.WaitUntilKnown(m_s.fillRecords[m_windowIndex[m_term[i]]]);
            if (colour == 0) {
                return;
            }
            m_neighbours.colour[i] = colour & ~kKnownBit;
            SetCostRows(m_job.reversedCost, i, m_neighbours);
        }
        PixelState& state = m_b.states[self];
        state.known = 1;
        m_best = Best{};
        TryCoherenceCandidates();
        TryRandomCandidates();
        Copy(self, state);
    }

    std::int64_t Tried() const { return m_tried; }

private:
    // Requests the window rows around pixel k, which this worker will likely fill next: its neighbours are
    // scattered over rows far apart. The rows reach as far as the neighbours of the last pixel did; records are
    // needed only for the nearest. Inlined, as GCC drops calls to functions that only prefetch.
    [[gnu::always_inline]] void PrefetchWindow(std::int64_t k)
    {
        if (k >= static_cast<std::int64_t>(m_b.targets.size())) {
            return;
        }
        const Point t = m_b.targets[k];
        const int reach = std::clamp(m_reach, 1, 8);
        for (int dy = -reach; dy <= reach; ++dy) {
            const int y = t.y + dy;
            if (static_cast<unsigned>(y) >= static_cast<unsigned>(m_b.height)) {
                continue;
            }
            const std::size_t row = static_cast<std::size_t>(y) * m_b.width;
            const std::size_t left = row + std::max(0, t.x - reach);
            const std::size_t right = row + std::min(m_b.width - 1, t.x + reach);
            __builtin_prefetch(m_s.fillRank.data() + left);
            __builtin_prefetch(m_s.fillRank.data() + right);
            if (std::abs(dy) <= 2) {
                __builtin_prefetch(m_s.fillRecords.data() + left);
                __builtin_prefetch(m_s.fillRecords.data() + right);
            }
        }
    }

    // The up to 16 nearest pixels known when pixel k is filled: those not in the target or filled before it.
    void GatherNeighbours(std::int64_t k, Point target)
    {
        int n = Kernel::FindKnown(m_s.offsets.data(), m_s.offsets.size(), target, m_b.width, m_b.height,
                                  m_s.fillRank.data(), k, m_windowIndex, m_offset);
        if (n < kMaxNeighbours && !m_job.offsetsComplete) {
            const std::vector<Point>& whole = m_job.WholeOffsets();
            n = Kernel::FindKnown(whole.data(), whole.size(), target, m_b.width, m_b.height, m_s.fillRank.data(), k,
                                  m_windowIndex, m_offset);
        }
        m_neighbours.count = n;
        OrderTermsByRow(n);
        int reach = 0;
        for (int i = 0; i < n; ++i) {
            const Point offset = m_offset[m_term[i]];
            m_neighbours.delta[i] = offset.y * m_job.paddedWidth + offset.x;
            reach = std::max({reach, std::abs(offset.x), std::abs(offset.y)});
        }
        m_nearOnly = reach <= kBorder;
        m_reach = reach;
    }

    // The sum does not depend on the order of its terms. They are grouped by row, the rows with most terms first:
    // each row costs a cache line, and most candidates are rejected after their first row or two. Rows farther
    // than kGroupedRows keep their order at the end; only early pixels have such around.
    void OrderTermsByRow(int n)
    {
        std::uint32_t rowTerms[2 * kGroupedRows + 1] = {}; // bit i: term i lies in that row
        int rowCount[2 * kGroupedRows + 1] = {};
        std::uint32_t farTerms = 0;
        for (int i = 1; i < n; ++i) {
            const int row = m_offset[i].y + kGroupedRows;
            if (static_cast<unsigned>(row) <= 2 * kGroupedRows) {
                rowTerms[row] |= 1u << i;
                ++rowCount[row];
            } else {
                farTerms |= 1u << i;
            }
        }
        // Rows by most terms, then by nearest first term; the row's number sits in the low bits.
        int order[2 * kGroupedRows + 1];
        int rows = 0;
        for (int row = 0; row <= 2 * kGroupedRows; ++row) {
            if (rowTerms[row] == 0) {
                continue;
            }
            const int key = (kMaxNeighbours - rowCount[row]) << 10 | __builtin_ctz(rowTerms[row]) << 5 | row;
            int j = rows++;
            for (; j > 0 && order[j - 1] > key; --j) {
                order[j] = order[j - 1];
            }
            order[j] = key;
        }
        int terms = 0;
        m_term[terms++] = 0;
        for (int j = 0; j <= rows; ++j) {
            for (std::uint32_t bits = j < rows ? rowTerms[order[j] & 31] : farTerms; bits != 0; bits &= bits - 1) {
                m_term[terms++] = __builtin_ctz(bits);
            }
        }
    }

    // The random candidates as padded indices; on a large source area the word of each one's first term is
    // requested here, long before it is scored.
    void DrawCandidates(std::int64_t k)
    {
        const std::uint64_t key = StreamKey(m_job.options.seed, static_cast<std::uint64_t>(k) + 1);
        const UsableSources& sources = m_job.sources;
        Kernel::DrawIndices(key, sources.count, kRandomCandidates, m_candidates);
        if (!sources.listed.empty()) {
            for (int j = 0; j < kRandomCandidates; ++j) {
                m_candidates[j] = sources.listed[m_candidates[j]];
            }
        } else {
            Kernel::LookUpRuns(sources, m_candidates, kRandomCandidates);
        }
        if (m_job.prefetch && m_nearOnly && m_neighbours.count > 1) {
            PrefetchCoherenceCandidates();
            const std::uint32_t* first = m_words + m_neighbours.delta[1];
            for (int j = 0; j < kRandomCandidates; ++j) {
                __builtin_prefetch(first + m_candidates[j]);
            }
        }
        std::fill(m_candidates + kRandomCandidates, m_candidates + kCandidateSlots, m_candidates[0]);
    }

    // The source position that continues neighbour j's copy, if j was filled and it lies in the source area,
    // otherwise kNoSource. Neighbour j must be known.
    std::uint32_t CoherenceCandidate(int j) const
    {
        const std::uint32_t source = m_s.fillRecords[m_windowIndex[j]].source;
        if (source == kNoSource) {
            return kNoSource;
        }
        const Point offset = m_offset[j];
        if (m_nearOnly) {
            // Within the border a position outside the source area lands on a forbidden word.
            return source - static_cast<std::uint32_t>(offset.y * m_job.paddedWidth + offset.x);
        }
        const int cx = static_cast<int>(source % m_job.paddedWidth) - kBorder - offset.x;
        const int cy = static_cast<int>(source / m_job.paddedWidth) - kBorder - offset.y;
        if (static_cast<unsigned>(cx) >= static_cast<unsigned>(m_b.sourceWidth)
            || static_cast<unsigned>(cy) >= static_cast<unsigned>(m_b.sourceHeight)) {
            return kNoSource;
        }
        return static_cast<std::uint32_t>(m_job.PaddedIndex(cx, cy));
    }

    // Requests the words that the coherence candidates of neighbours already done are first scored on.
    void PrefetchCoherenceCandidates()
    {
        for (int j = 1; j < m_neighbours.count; ++j) {
            if (std::atomic_ref(m_s.fillRecords[m_windowIndex[j]].colour).load(std::memory_order_acquire) == 0) {
                continue;
            }
            const std::uint32_t c = CoherenceCandidate(j);
            if (c != kNoSource) {
                __builtin_prefetch(m_words + c);
                __builtin_prefetch(m_words + c + m_neighbours.delta[1]);
            }
        }
    }

    // Neighbours already filled propose the source position next to the one they were copied from.
    void TryCoherenceCandidates()
    {
        std::uint32_t tried[kMaxNeighbours];
        int triedCount = 0;
        for (int j = 0; j < m_neighbours.count && m_best.distance != 0; ++j) {
            const std::uint32_t c = CoherenceCandidate(j);
            if (c == kNoSource || !(m_words[c] & kUsableBit)
                || std::find(tried, tried + triedCount, c) != tried + triedCount) {
                continue;
            }
            TryCandidate(c);
            tried[triedCount++] = c;
        }
    }

    void TryRandomCandidates()
    {
        if (m_best.distance == 0) {
            return;
        }
        if (m_nearOnly) {
            m_tried += Kernel::ScoreCandidates(m_tables, m_words, m_neighbours, m_candidates, kRandomCandidates,
                                               m_job.prefetch, m_best);
            return;
        }
        for (int j = 0; j < kRandomCandidates && m_best.distance != 0; ++j) {
            TryCandidate(m_candidates[j]);
        }
    }

    void TryCandidate(std::uint32_t c)
    {
        ++m_tried;
        const std::int32_t distance = m_nearOnly ? Kernel::Distance(m_tables, m_words, m_neighbours, c, m_best.distance)
                                                 : FarDistance(c);
        if (distance < m_best.distance) {
            m_best = Best{distance, c};
        }
    }

    // A neighbour lies beyond the border: each counterpart is tested against the source area. Cut short once the
    // distance reaches the best.
    std::int32_t FarDistance(std::uint32_t c) const
    {
        const int cx = static_cast<int>(c % m_job.paddedWidth) - kBorder;
        const int cy = static_cast<int>(c / m_job.paddedWidth) - kBorder;
        std::int32_t sum = 0;
        for (int i = 1; i < m_neighbours.count && sum < m_best.distance; ++i) {
            const int px = cx + m_offset[m_term[i]].x;
            const int py = cy + m_offset[m_term[i]].y;
            std::uint32_t w = 0;
            if (static_cast<unsigned>(px) < static_cast<unsigned>(m_b.sourceWidth)
                && static_cast<unsigned>(py) < static_cast<unsigned>(m_b.sourceHeight)) {
                w = m_words[m_job.PaddedIndex(px, py)];
            }
            sum += TermCost(m_neighbours, i, w);
        }
        return sum;
    }

    // The best source's bytes into the window, and the pixel made known to the other worker.
    void Copy(std::size_t self, PixelState& state)
    {
        const std::uint32_t best = m_best.source;
        const std::uint32_t w = m_words[best];
        std::uint8_t* to = &m_b.windowImage[self * 3];
        to[0] = static_cast<std::uint8_t>(w);
        to[1] = static_cast<std::uint8_t>(w >> 8);
        to[2] = static_cast<std::uint8_t>(w >> 16);
        state.filled = 1;
        state.sourceX = static_cast<int>(best % m_job.paddedWidth) - kBorder;
        state.sourceY = static_cast<int>(best / m_job.paddedWidth) - kBorder;
        FillRecord& record = m_s.fillRecords[self];
        record.source = best;
        std::atomic_ref(record.colour).store((w & 0xFFFFFF) | kKnownBit, std::memory_order_release);
    }

    const FastJob& m_job;
    FillBuffers& m_b;
    FastScratch& m_s;
    const PixelHandOff& m_handOff;
    const typename Kernel::Tables& m_tables;
    const std::uint32_t* m_words;
    Neighbourhood m_neighbours;
    std::int32_t m_windowIndex[kMaxNeighbours] = {};
    Point m_offset[kMaxNeighbours];
    int m_term[kMaxNeighbours] = {}; // the neighbour behind each term of m_neighbours
    bool m_nearOnly = false;
    int m_reach = 1;
    Best m_best;
    std::uint32_t m_candidates[kCandidateSlots] = {};
    std::int64_t m_tried = 0;
};

} // namespace voska::fill
