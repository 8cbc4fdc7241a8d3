// The fast fill loop. Which candidate wins is decided exactly as in the plain engine; what changes is how
// candidates are reached and scored, and that two threads fill pixels whose neighbourhoods are already done.
#include "fill/core/FastEngine.h"

#include "fill/core/Avx2Kernel.h"
#include "fill/core/FastMod.h"
#include "fill/core/Random.h"
#include "fill/core/UsableSources.h"
#include "fill/core/WideKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace voska::fill {
namespace {

// Forbidden pixels around the source area, so that near neighbours need no bounds test.
constexpr int kBorder = 32;
// Source words beyond this size miss the caches: fetching the candidates' words ahead then pays.
constexpr std::size_t kLargeSourceBytes = std::size_t{8} << 20;
// Neighbours up to this many rows away have their terms grouped by row.
constexpr int kGroupedRows = 7;
constexpr int kCandidateSlots = (kRandomCandidates + 15) / 16 * 16; // whole batches for the wide scoring

// Spins briefly, then gives the core away: the machine may have fewer free cores than threads.
void Pause(int& spins)
{
    if (++spins < 200) {
        _mm_pause();
    } else {
        std::this_thread::yield();
    }
}

// The colour of a window pixel, once it is known.
std::uint32_t WaitFor(FillRecord& record)
{
    std::uint32_t colour = std::atomic_ref(record.colour).load(std::memory_order_acquire);
    for (int spins = 0; colour == 0; colour = std::atomic_ref(record.colour).load(std::memory_order_acquire)) {
        Pause(spins);
    }
    return colour;
}

struct Job {
    Job(FillBuffers& buffers, const FillOptions& fillOptions)
        : b(buffers)
        , options(fillOptions)
        , paddedWidth(buffers.sourceWidth + 2 * kBorder)
    {
    }

    FillBuffers& b;
    const FillOptions& options;
    int paddedWidth;
    UsableSources sources;             // usable positions as padded indices, row-major
    std::int32_t reversedCost[512] = {}; // reversedCost[255 - a + b] = cost of a - b
    WideCostTable wideCost{};
    BoundTable boundTable{};
    CpuPath scoring = CpuPath::Scalar;
    CpuPath draws = CpuPath::Scalar;
    bool wideSearch = false; // the search for known neighbours runs on AVX-512
    bool prefetch = false;
};

void BuildJob(Job& job)
{
    FillBuffers& b = job.b;
    const std::size_t paddedWidth = job.paddedWidth;
    const std::size_t paddedHeight = b.sourceHeight + 2 * kBorder;
    b.sourceWords.Resize(paddedWidth * paddedHeight);
    std::uint32_t* words = b.sourceWords.data();
    std::memset(words, 0, paddedWidth * kBorder * sizeof(std::uint32_t));
    std::memset(words + paddedWidth * (kBorder + b.sourceHeight), 0, paddedWidth * kBorder * sizeof(std::uint32_t));
    for (int y = 0; y < b.sourceHeight; ++y) {
        std::uint32_t* row = words + (y + kBorder) * paddedWidth;
        std::memset(row, 0, kBorder * sizeof(std::uint32_t));
        std::memset(row + kBorder + b.sourceWidth, 0, kBorder * sizeof(std::uint32_t));
        const std::size_t from = static_cast<std::size_t>(y) * b.sourceWidth;
        const std::uint8_t* allowed = &b.sourceAllowed[from];
        const std::uint8_t* rgb = &b.sourceImage[from * 3];
        for (int x = 0; x < b.sourceWidth; ++x) {
            const std::uint32_t usable = allowed[x] != 0 ? kUsableBit : 0;
            row[kBorder + x] = rgb[3 * x] | rgb[3 * x + 1] << 8 | rgb[3 * x + 2] << 16 | usable;
        }
    }
    job.sources = BuildUsableSources(b.sourceAllowed.data(), b.sourceWidth, b.sourceHeight, job.paddedWidth, kBorder);

    const std::size_t windowPixels = static_cast<std::size_t>(b.width) * b.height;
    b.fillRank.Resize(windowPixels);
    std::fill_n(b.fillRank.data(), windowPixels, -1);
    for (std::size_t k = 0; k < b.targets.size(); ++k) {
        b.fillRank[static_cast<std::size_t>(b.targets[k].y) * b.width + b.targets[k].x] = static_cast<std::int32_t>(k);
    }
    b.fillRecords.Resize(windowPixels);
    for (std::size_t i = 0; i < windowPixels; ++i) {
        const std::uint8_t* rgb = &b.windowImage[i * 3];
        const std::uint32_t colour = rgb[0] | rgb[1] << 8 | rgb[2] << 16 | kKnownBit;
        b.fillRecords[i] = {b.fillRank[i] < 0 ? colour : 0, kNoSource};
    }
    for (int i = 0; i < 512; ++i) {
        job.reversedCost[i] = b.cost[511 - i];
    }
    const CpuPath path = AvailablePath(job.options.cpuPath);
    job.wideSearch = path == CpuPath::Avx512;
    // The vector loads take signed 32-bit indices.
    const bool indexable = paddedWidth * paddedHeight < (std::size_t{1} << 31);
    if (path == CpuPath::Avx512 && indexable && BuildWideCostTable(b.cost, job.wideCost)) {
        job.scoring = CpuPath::Avx512;
    } else if (path != CpuPath::Scalar && indexable) {
        job.boundTable = BuildBoundTable(b.cost);
        job.scoring = CpuPath::Avx2;
    }
    // The vector lookups index their tables with signed 32-bit numbers: ranks, or two for each bucket of runs.
    if (job.sources.count < (std::uint32_t{1} << 30) && path != CpuPath::Scalar) {
        job.draws = path;
    }
    job.prefetch = paddedWidth * paddedHeight * sizeof(std::uint32_t) > kLargeSourceBytes;
}

// Fills one pixel at a time. Everything but the neighbours' bytes and sources follows from the fill order and
// the seed, so it is worked out before waiting for the neighbours. Aligned so that two workers never share a
// cache line.
class alignas(64) Worker {
public:
    explicit Worker(const Job& job)
        : m_job(job)
        , m_b(job.b)
        , m_words(job.b.sourceWords.data())
    {
    }

    void Fill(std::int64_t k)
    {
        const Point target = m_b.targets[k];
        const std::size_t self = static_cast<std::size_t>(target.y) * m_b.width + target.x;
        // With two workers each one mostly fills every other pixel.
        PrefetchWindow(k + (m_job.options.threads >= 2 ? 2 : 1));
        GatherNeighbours(k, target);
        DrawCandidates(k);
        // Entry 0 is the pixel itself: its colour is never used.
        for (int i = 1; i < m_patch.count; ++i) {
            const std::uint32_t colour = WaitFor(m_b.fillRecords[m_windowIndex[m_term[i]]]) & ~kKnownBit;
            m_patch.colour[i] = colour;
            for (int ch = 0; ch < 3; ++ch) {
                m_cost[i][ch] = m_job.reversedCost + 255 - ((colour >> (8 * ch)) & 255);
            }
        }
        PixelState& state = m_b.states[self];
        state.known = 1;
        m_best = Best{};
        TryCoherenceCandidates();
        TryRandomCandidates();

        const std::uint32_t best = m_best.source;
        const std::uint32_t w = m_words[best];
        std::uint8_t* to = &m_b.windowImage[self * 3];
        to[0] = static_cast<std::uint8_t>(w);
        to[1] = static_cast<std::uint8_t>(w >> 8);
        to[2] = static_cast<std::uint8_t>(w >> 16);
        state.filled = 1;
        state.sourceX = static_cast<int>(best % m_job.paddedWidth) - kBorder;
        state.sourceY = static_cast<int>(best / m_job.paddedWidth) - kBorder;
        FillRecord& record = m_b.fillRecords[self];
        record.source = best;
        std::atomic_ref(record.colour).store((w & 0xFFFFFF) | kKnownBit, std::memory_order_release);
    }

    std::int64_t m_tried = 0;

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
            __builtin_prefetch(m_b.fillRank.data() + left);
            __builtin_prefetch(m_b.fillRank.data() + right);
            if (std::abs(dy) <= 2) {
                __builtin_prefetch(m_b.fillRecords.data() + left);
                __builtin_prefetch(m_b.fillRecords.data() + right);
            }
        }
    }

    // As FindKnownWide, into m_windowIndex and m_offset.
    int FindKnown(std::int64_t k, Point target)
    {
        // Whether a pixel is known yet follows no pattern: every offset is written down and only counted when
        // known, instead of a branch the processor would guess wrong half of the time.
        const std::int32_t* rank = m_b.fillRank.data();
        int n = 0;
        for (const Point& offset : m_b.offsets) {
            const int px = target.x + offset.x;
            const int py = target.y + offset.y;
            if (static_cast<unsigned>(px) >= static_cast<unsigned>(m_b.width)
                || static_cast<unsigned>(py) >= static_cast<unsigned>(m_b.height)) {
                continue;
            }
            const std::int32_t index = py * m_b.width + px;
            m_windowIndex[n] = index;
            m_offset[n] = offset;
            n += rank[index] <= k;
            if (n == kMaxNeighbours) {
                break;
            }
        }
        return n;
    }

    // The up to 16 nearest pixels known when pixel k is filled: those not in the target or filled before it.
    void GatherNeighbours(std::int64_t k, Point target)
    {
        const int n = m_job.wideSearch ? FindKnownWide(m_b.offsets.data(), m_b.offsets.size(), target, m_b.width,
                                                       m_b.height, m_b.fillRank.data(), k, m_windowIndex, m_offset)
                                       : FindKnown(k, target);
        m_patch.count = n;
        // The sum does not depend on the order of its terms. They are grouped by row, the rows with most terms
        // first: each row costs a cache line, and most candidates are rejected after their first row or two.
        // Rows farther than kGroupedRows keep their order at the end; only early pixels have such neighbours.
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
        int reach = 0;
        for (int i = 0; i < n; ++i) {
            const Point offset = m_offset[m_term[i]];
            m_patch.delta[i] = offset.y * m_job.paddedWidth + offset.x;
            reach = std::max({reach, std::abs(offset.x), std::abs(offset.y)});
        }
        m_nearOnly = reach <= kBorder;
        m_reach = reach;
    }

    // The random candidates as padded indices; on a large source area the word of each one's first term is
    // requested here, long before it is scored.
    void DrawCandidates(std::int64_t k)
    {
        const std::uint64_t key = StreamKey(m_job.options.seed, static_cast<std::uint64_t>(k) + 1);
        const UsableSources& sources = m_job.sources;
        if (m_job.draws == CpuPath::Avx512) {
            DrawIndicesWide(key, sources.count, kRandomCandidates, m_candidates);
        } else if (m_job.draws == CpuPath::Avx2) {
            DrawIndicesAvx2(key, sources.count, kRandomCandidates, m_candidates);
        } else {
            const FastMod mod(sources.count);
            for (int j = 0; j < kRandomCandidates; ++j) {
                m_candidates[j] = static_cast<std::uint32_t>(mod(Draw(key, j)));
            }
        }
        if (!sources.listed.empty()) {
            for (int j = 0; j < kRandomCandidates; ++j) {
                m_candidates[j] = sources.listed[m_candidates[j]];
            }
        } else if (m_job.draws == CpuPath::Avx512) {
            LookUpRunsWide(sources, m_candidates, kRandomCandidates);
        } else if (m_job.draws == CpuPath::Avx2) {
            LookUpRunsAvx2(sources, m_candidates, kRandomCandidates);
        } else {
            for (int j = 0; j < kRandomCandidates; ++j) {
                m_candidates[j] = RunPosition(sources, m_candidates[j]);
            }
        }
        if (m_job.prefetch && m_nearOnly && m_patch.count > 1) {
            PrefetchCoherenceCandidates();
            const std::uint32_t* first = m_words + m_patch.delta[1];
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
        const std::uint32_t source = m_b.fillRecords[m_windowIndex[j]].source;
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
        return static_cast<std::uint32_t>((cy + kBorder) * m_job.paddedWidth + cx + kBorder);
    }

    // Requests the words that the coherence candidates of neighbours already done are first scored on.
    void PrefetchCoherenceCandidates()
    {
        for (int j = 1; j < m_patch.count; ++j) {
            if (std::atomic_ref(m_b.fillRecords[m_windowIndex[j]].colour).load(std::memory_order_acquire) == 0) {
                continue;
            }
            const std::uint32_t c = CoherenceCandidate(j);
            if (c != kNoSource) {
                __builtin_prefetch(m_words + c);
                __builtin_prefetch(m_words + c + m_patch.delta[1]);
            }
        }
    }

    // Neighbours already filled propose the source position next to the one they were copied from.
    void TryCoherenceCandidates()
    {
        std::uint32_t tried[kMaxNeighbours];
        int triedCount = 0;
        for (int j = 0; j < m_patch.count && m_best.distance != 0; ++j) {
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
        if (m_job.scoring == CpuPath::Avx512 && m_nearOnly) {
            m_tried += ScoreCandidatesWide(m_job.wideCost, m_words, m_patch, m_candidates, kRandomCandidates,
                                          m_job.prefetch, m_best);
            return;
        }
        if (m_job.scoring == CpuPath::Avx2 && m_nearOnly) {
            m_tried += ScoreCandidatesAvx2(m_job.boundTable, m_b.cost, m_words, m_patch, m_candidates, kRandomCandidates,
                                           m_job.prefetch, m_best);
            return;
        }
        const int count = m_patch.count;
        if (!m_nearOnly || count < 2) {
            for (int j = 0; j < kRandomCandidates && m_best.distance != 0; ++j) {
                TryCandidate(m_candidates[j]);
            }
            return;
        }
        // As in the vector scoring: each neighbour's term for a block's remaining candidates, keeping those below
        // the best at the block's start without a branch per candidate, then the survivors in order.
        int start = 0;
        while (start < kRandomCandidates) {
            const int size = start == 0 && m_best.distance == kStartDistance ? 1 : kRandomCandidates - start;
            std::copy(m_candidates + start, m_candidates + start + size, m_block);
            std::fill(m_blockSum, m_blockSum + size, 0);
            int alive = size;
            const std::int32_t limit = m_best.distance;
            for (int i = 1; i < count && alive > 0; ++i) {
                int kept = 0;
                for (int j = 0; j < alive; ++j) {
                    const std::uint32_t c = m_block[j];
                    const std::int32_t sum = m_blockSum[j] + NearCost(i, c);
                    m_block[kept] = c;
                    m_blockSum[kept] = sum;
                    kept += sum < limit;
                }
                alive = kept;
            }
            for (int j = 0; j < alive; ++j) {
                if (m_blockSum[j] < m_best.distance) {
                    m_best = Best{m_blockSum[j], m_block[j]};
                    if (m_best.distance == 0) {
                        // A position drawn twice survives twice, and its first draw comes first.
                        m_tried += std::find(m_candidates + start, m_candidates + start + size, m_block[j]) - m_candidates + 1;
                        return;
                    }
                }
            }
            start += size;
        }
        m_tried += kRandomCandidates;
    }

    // Entry 0 is the pixel itself: it adds nothing and a candidate's own position is always usable.
    void TryCandidate(std::uint32_t c)
    {
        ++m_tried;
        std::int32_t sum = 0;
        const int count = m_patch.count;
        if (m_nearOnly && m_job.scoring == CpuPath::Avx512) {
            sum = DistanceWide(m_job.wideCost, m_words, m_patch, c);
            if (sum >= m_best.distance) {
                return;
            }
        } else if (m_nearOnly) {
            for (int i = 1; i < count; ++i) {
                sum += NearCost(i, c);
                if (sum >= m_best.distance) {
                    return;
                }
            }
        } else {
            const int paddedWidth = m_job.paddedWidth;
            const int cx = static_cast<int>(c % paddedWidth) - kBorder;
            const int cy = static_cast<int>(c / paddedWidth) - kBorder;
            for (int i = 1; i < count; ++i) {
                const int px = cx + m_offset[m_term[i]].x;
                const int py = cy + m_offset[m_term[i]].y;
                std::uint32_t w = 0;
                if (static_cast<unsigned>(px) < static_cast<unsigned>(m_b.sourceWidth)
                    && static_cast<unsigned>(py) < static_cast<unsigned>(m_b.sourceHeight)) {
                    w = m_words[(py + kBorder) * paddedWidth + px + kBorder];
                }
                sum += WordCost(i, w);
                if (sum >= m_best.distance) {
                    return;
                }
            }
        }
        m_best = Best{sum, c};
    }

    std::int32_t NearCost(int i, std::uint32_t c) const { return WordCost(i, m_words[c + m_patch.delta[i]]); }

    std::int32_t WordCost(int i, std::uint32_t w) const
    {
        const std::int32_t colour = m_cost[i][0][w & 255] + m_cost[i][1][(w >> 8) & 255] + m_cost[i][2][(w >> 16) & 255];
        const std::int32_t usable = -static_cast<std::int32_t>((w >> 24) & 1);
        return (colour & usable) | (kUnusableCost & ~usable);
    }

    const Job& m_job;
    FillBuffers& m_b;
    const std::uint32_t* m_words;
    Patch m_patch;
    std::int32_t m_windowIndex[kMaxNeighbours] = {};
    Point m_offset[kMaxNeighbours];
    int m_term[kMaxNeighbours] = {}; // the neighbour behind each term of m_patch and m_cost
    bool m_nearOnly = false;
    int m_reach = 1;
    const std::int32_t* m_cost[kMaxNeighbours][3] = {};
    Best m_best;
    std::uint32_t m_candidates[kCandidateSlots] = {};
    std::uint32_t m_block[kRandomCandidates] = {}; // the portable scoring's remaining candidates and their sums
    std::int32_t m_blockSum[kRandomCandidates] = {};
};

// Hands out pixels in fill order, so that a stop or a progress call falls between the same pixels as in
// the plain loop: nobody takes pixel k before the stop has been polled for it, and a progress call at k
// waits until pixels 0 .. k - 1 are done while no later pixel has been taken.
class PixelQueue {
public:
    explicit PixelQueue(const Job& job)
        : m_job(job)
        , m_count(static_cast<std::int64_t>(job.b.targets.size()))
        , m_interval(ProgressInterval(m_count))
        , m_reports(static_cast<bool>(job.options.onProgress))
    {
    }

    // The next pixel to fill, or -1 when the job is over. Progress is reported on the thread that runs the job.
    std::int64_t Take(bool runsTheJob)
    {
        std::int64_t k = m_next.load(std::memory_order_acquire);
        for (int spins = 0;;) {
            if (k < 0 || k >= m_count) {
                return -1;
            }
            // Without a progress call there is nothing to wait for.
            const bool report = m_reports && k % m_interval == 0;
            if (report && !runsTheJob) {
                Pause(spins);
                k = m_next.load(std::memory_order_acquire);
                continue;
            }
            if (StopSeen(m_job.options, k)) {
                if (m_next.compare_exchange_weak(k, -1, std::memory_order_acq_rel)) {
                    m_stoppedAt.store(k, std::memory_order_relaxed);
                    return -1;
                }
                continue;
            }
            if (report) {
                // Only this thread moves past a progress point, so nothing else changes m_next meanwhile.
                WaitUntilDone(k);
                if (m_job.options.onProgress) {
                    m_job.options.onProgress(k);
                }
                m_next.store(k + 1, std::memory_order_release);
                return k;
            }
            if (m_next.compare_exchange_weak(k, k + 1, std::memory_order_acq_rel)) {
                return k;
            }
        }
    }

    // No further pixel is handed out.
    void Abandon() { m_next.store(-1, std::memory_order_release); }

    // After every thread has finished: pixels filled.
    std::int64_t Filled() const
    {
        const std::int64_t stoppedAt = m_stoppedAt.load(std::memory_order_relaxed);
        return stoppedAt >= 0 ? stoppedAt : m_count;
    }

private:
    void WaitUntilDone(std::int64_t k)
    {
        for (; m_waited < k; ++m_waited) {
            const Point t = m_job.b.targets[m_waited];
            WaitFor(m_job.b.fillRecords[static_cast<std::size_t>(t.y) * m_job.b.width + t.x]);
        }
    }

    const Job& m_job;
    const std::int64_t m_count;
    const std::int64_t m_interval;
    const bool m_reports;
    std::int64_t m_waited = 0; // the job's thread only
    std::atomic<std::int64_t> m_next{0};
    std::atomic<std::int64_t> m_stoppedAt{-1};
};

void FillPixels(PixelQueue& queue, Worker& worker, bool runsTheJob)
{
    for (std::int64_t k = queue.Take(runsTheJob); k >= 0; k = queue.Take(runsTheJob)) {
        worker.Fill(k);
    }
}

} // namespace

void RunFastEngine(FillBuffers& b, const FillOptions& options, FillResult& result)
{
    Job job(b, options);
    BuildJob(job);
    PixelQueue queue(job);
    const auto worker = std::make_unique<Worker>(job);
    std::unique_ptr<Worker> helperWorker;
    std::thread helper;
    if (options.threads >= 2) {
        helperWorker = std::make_unique<Worker>(job);
        try {
            helper = std::thread([&] { FillPixels(queue, *helperWorker, false); });
        } catch (const std::system_error&) {
            // The system refused a thread: the job's own thread fills every pixel, to the same bytes.
            helperWorker.reset();
        }
    }
    try {
        FillPixels(queue, *worker, true);
    } catch (...) {
        // A throwing progress call ends the job; the helper must not wait for it.
        queue.Abandon();
        if (helper.joinable()) {
            helper.join();
        }
        throw;
    }
    if (helper.joinable()) {
        helper.join();
    }
    result.filledCount = queue.Filled();
    result.outcome = result.filledCount < result.targetCount ? FillOutcome::Stopped : FillOutcome::Filled;
    result.candidateCount = worker->m_tried + (helperWorker ? helperWorker->m_tried : 0);
}

} // namespace voska::fill
