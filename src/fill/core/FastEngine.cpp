// The fast fill loop. Which candidate wins is decided exactly as in the plain engine; what changes is
// how a candidate is reached (padded source words, no division per draw) and who prepares it.
#include "fill/core/FastEngine.h"

#include "fill/core/FastMod.h"
#include "fill/core/Random.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <thread>

namespace voska::fill {
namespace {

// Forbidden pixels around the source area, so that near neighbours need no bounds test.
constexpr int kBorder = 16;
constexpr std::uint32_t kUsableBit = 1u << 24;
constexpr int kPlanRing = 128;

// What can be known about pixel k before the pixels in front of it are filled.
struct PixelPlan {
    int count = 0;
    int reach = 0; // largest |dx| or |dy| among the neighbours
    std::int32_t windowIndex[kMaxNeighbours];
    Point offset[kMaxNeighbours];
    std::int32_t delta[kMaxNeighbours]; // the offset in the padded source grid
    std::uint32_t candidates[kRandomCandidates];
};

struct Job {
    const FillBuffers& b;
    std::uint64_t seed;
    int paddedWidth;
    std::vector<std::uint32_t> words;      // padded source: RGB bytes and the usable bit
    std::vector<std::uint32_t> sources;    // usable positions as padded indices, row-major
    std::vector<std::int32_t> rank;        // per window pixel: fill index, or -1 when known from the start
    std::int32_t reversedCost[512];        // reversedCost[255 - a + b] = cost of a - b
};

void BuildJob(Job& job)
{
    const FillBuffers& b = job.b;
    const int paddedHeight = b.sourceHeight + 2 * kBorder;
    job.words.assign(static_cast<std::size_t>(job.paddedWidth) * paddedHeight, 0);
    job.sources.clear();
    for (int y = 0; y < b.sourceHeight; ++y) {
        for (int x = 0; x < b.sourceWidth; ++x) {
            const std::size_t from = static_cast<std::size_t>(y) * b.sourceWidth + x;
            if (!b.sourceAllowed[from]) {
                continue;
            }
            const std::uint8_t* rgb = &b.sourceImage[from * 3];
            const auto to = static_cast<std::uint32_t>((y + kBorder) * job.paddedWidth + x + kBorder);
            job.words[to] = rgb[0] | rgb[1] << 8 | rgb[2] << 16 | kUsableBit;
            job.sources.push_back(to);
        }
    }
    job.rank.assign(static_cast<std::size_t>(b.width) * b.height, -1);
    for (std::size_t k = 0; k < b.targets.size(); ++k) {
        job.rank[static_cast<std::size_t>(b.targets[k].y) * b.width + b.targets[k].x] = static_cast<std::int32_t>(k);
    }
    for (int i = 0; i < 512; ++i) {
        job.reversedCost[i] = b.cost[511 - i];
    }
}

// Neighbour positions follow from the fill order alone, and the draws from the seed alone.
void PlanPixel(const Job& job, std::int64_t k, PixelPlan& plan)
{
    const FillBuffers& b = job.b;
    const Point target = b.targets[k];
    plan.count = 0;
    plan.reach = 0;
    for (const Point& offset : b.offsets) {
        const int px = target.x + offset.x;
        const int py = target.y + offset.y;
        if (static_cast<unsigned>(px) >= static_cast<unsigned>(b.width)
            || static_cast<unsigned>(py) >= static_cast<unsigned>(b.height)) {
            continue;
        }
        const std::int32_t index = py * b.width + px;
        if (job.rank[index] > k) {
            continue;
        }
        const int n = plan.count++;
        plan.windowIndex[n] = index;
        plan.offset[n] = offset;
        plan.delta[n] = offset.y * job.paddedWidth + offset.x;
        plan.reach = std::max({plan.reach, std::abs(offset.x), std::abs(offset.y)});
        if (plan.count == kMaxNeighbours) {
            break;
        }
    }
    const std::uint64_t key = StreamKey(job.seed, static_cast<std::uint64_t>(k) + 1);
    const FastMod mod(job.sources.size());
    for (int j = 0; j < kRandomCandidates; ++j) {
        plan.candidates[j] = job.sources[mod(Draw(key, j))];
    }
}

class FastSearch {
public:
    explicit FastSearch(const Job& job)
        : m_job(job)
        , m_words(job.words.data())
    {
    }

    void Begin(const PixelPlan& plan, const std::uint8_t* windowImage)
    {
        m_plan = &plan;
        for (int i = 0; i < plan.count; ++i) {
            const std::uint8_t* rgb = windowImage + static_cast<std::size_t>(plan.windowIndex[i]) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                m_cost[i][ch] = m_job.reversedCost + 255 - rgb[ch];
            }
        }
        m_nearOnly = plan.reach <= kBorder;
        m_bestDistance = kStartDistance;
    }

    // Entry 0 is the pixel itself: it adds nothing and a candidate's own position is always usable.
    void TryCandidate(std::uint32_t c)
    {
        ++m_candidates;
        std::int32_t sum = 0;
        const int count = m_plan->count;
        if (m_nearOnly) {
            for (int i = 1; i < count; ++i) {
                sum += NearCost(i, c);
                if (sum >= m_bestDistance) {
                    return;
                }
            }
        } else {
            const int paddedWidth = m_job.paddedWidth;
            const int cx = static_cast<int>(c % paddedWidth) - kBorder;
            const int cy = static_cast<int>(c / paddedWidth) - kBorder;
            for (int i = 1; i < count; ++i) {
                const int px = cx + m_plan->offset[i].x;
                const int py = cy + m_plan->offset[i].y;
                std::uint32_t w = 0;
                if (static_cast<unsigned>(px) < static_cast<unsigned>(m_job.b.sourceWidth)
                    && static_cast<unsigned>(py) < static_cast<unsigned>(m_job.b.sourceHeight)) {
                    w = m_words[(py + kBorder) * paddedWidth + px + kBorder];
                }
                sum += WordCost(i, w);
                if (sum >= m_bestDistance) {
                    return;
                }
            }
        }
        m_bestDistance = sum;
        m_bestSource = c;
    }

    // The random candidates in order. Every term of a distance is non-negative, so a candidate whose
    // first few terms already reach the best is rejected exactly as one cut short term by term; summing
    // those terms without a test in between spares the processor unpredictable branches.
    void TryRandomCandidates(const std::uint32_t* candidates)
    {
        const int count = m_plan->count;
        if (!m_nearOnly || count < 2) {
            for (int j = 0; j < kRandomCandidates && m_bestDistance != 0; ++j) {
                TryCandidate(candidates[j]);
            }
            return;
        }
        constexpr int kLookAhead = 16;
        const int head = std::min(count - 1, 3);
        for (int j = 0; j < kRandomCandidates && m_bestDistance != 0; ++j) {
            if (j + kLookAhead < kRandomCandidates) {
                const std::uint32_t* ahead = m_words + candidates[j + kLookAhead];
                for (int i = 1; i <= head; ++i) {
                    __builtin_prefetch(ahead + m_plan->delta[i]);
                }
            }
            ++m_candidates;
            const std::uint32_t c = candidates[j];
            std::int32_t sum = NearCost(1, c);
            for (int i = 2; i <= head; ++i) {
                sum += NearCost(i, c);
            }
            if (sum >= m_bestDistance) {
                continue;
            }
            int i = head + 1;
            for (; i < count; ++i) {
                sum += NearCost(i, c);
                if (sum >= m_bestDistance) {
                    break;
                }
            }
            if (i == count) {
                m_bestDistance = sum;
                m_bestSource = c;
            }
        }
    }

    std::int32_t m_bestDistance = kStartDistance;
    std::uint32_t m_bestSource = 0;
    std::int64_t m_candidates = 0;

private:
    std::int32_t NearCost(int i, std::uint32_t c) const { return WordCost(i, m_words[c + m_plan->delta[i]]); }

    std::int32_t WordCost(int i, std::uint32_t w) const
    {
        const std::int32_t colour = m_cost[i][0][w & 255] + m_cost[i][1][(w >> 8) & 255] + m_cost[i][2][(w >> 16) & 255];
        const std::int32_t usable = -static_cast<std::int32_t>((w >> 24) & 1);
        return (colour & usable) | (kUnusableCost & ~usable);
    }

    const Job& m_job;
    const std::uint32_t* m_words;
    const PixelPlan* m_plan = nullptr;
    bool m_nearOnly = false;
    const std::int32_t* m_cost[kMaxNeighbours][3] = {};
};

// Plans pixels ahead of the filling thread into a ring; the filling thread plans a pixel itself
// whenever the planner has fallen behind, so it never waits.
class Planner {
public:
    explicit Planner(const Job& job)
        : m_job(job)
        , m_ring(std::make_unique<PixelPlan[]>(kPlanRing))
        , m_thread([this] { Work(); })
    {
    }

    ~Planner()
    {
        m_quit.store(true, std::memory_order_relaxed);
        m_thread.join();
    }

    // The plan of pixel k if it is ready, else nullptr.
    const PixelPlan* Ready(std::int64_t k) const
    {
        return m_planned.load(std::memory_order_acquire) > k ? &m_ring[k % kPlanRing] : nullptr;
    }

    // Pixel k is filled; its ring entry may be planned again.
    void Consumed(std::int64_t k) { m_consumed.store(k + 1, std::memory_order_release); }

private:
    void Work()
    {
        const auto n = static_cast<std::int64_t>(m_job.b.targets.size());
        std::int64_t next = 0;
        while (!m_quit.load(std::memory_order_relaxed)) {
            const std::int64_t consumed = m_consumed.load(std::memory_order_acquire);
            next = std::max(next, consumed);
            if (next >= n) {
                return;
            }
            if (next >= consumed + kPlanRing) {
                std::this_thread::yield();
                continue;
            }
            PlanPixel(m_job, next, m_ring[next % kPlanRing]);
            ++next;
            m_planned.store(next, std::memory_order_release);
        }
    }

    const Job& m_job;
    std::unique_ptr<PixelPlan[]> m_ring;
    std::atomic<std::int64_t> m_planned{0};
    std::atomic<std::int64_t> m_consumed{0};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

} // namespace

void RunFastEngine(FillBuffers& b, const FillOptions& options, FillResult& result)
{
    Job job{b, options.seed, b.sourceWidth + 2 * kBorder, {}, {}, {}, {}};
    BuildJob(job);
    FastSearch search(job);
    auto ownPlan = std::make_unique<PixelPlan>();
    std::unique_ptr<Planner> planner;
    if (options.threads >= 2) {
        planner = std::make_unique<Planner>(job);
    }

    const auto n = static_cast<std::int64_t>(b.targets.size());
    const std::int64_t interval = ProgressInterval(n);
    const int paddedWidth = job.paddedWidth;
    std::uint32_t tried[kMaxNeighbours];
    result.outcome = FillOutcome::Filled;
    for (std::int64_t k = 0; k < n; ++k) {
        if (StopSeen(options, k)) {
            result.outcome = FillOutcome::Stopped;
            break;
        }
        if (k % interval == 0 && options.onProgress) {
            options.onProgress(k);
        }
        const PixelPlan* plan = planner ? planner->Ready(k) : nullptr;
        if (plan == nullptr) {
            PlanPixel(job, k, *ownPlan);
            plan = ownPlan.get();
        }
        const Point target = b.targets[k];
        PixelState& state = b.states[static_cast<std::size_t>(target.y) * b.width + target.x];
        state.known = 1;
        search.Begin(*plan, b.windowImage.data());

        int triedCount = 0;
        for (int j = 0; j < plan->count && search.m_bestDistance != 0; ++j) {
            const PixelState& neighbour = b.states[plan->windowIndex[j]];
            if (!neighbour.filled) {
                continue;
            }
            const int cx = neighbour.sourceX - plan->offset[j].x;
            const int cy = neighbour.sourceY - plan->offset[j].y;
            if (static_cast<unsigned>(cx) >= static_cast<unsigned>(b.sourceWidth)
                || static_cast<unsigned>(cy) >= static_cast<unsigned>(b.sourceHeight)) {
                continue;
            }
            const auto c = static_cast<std::uint32_t>((cy + kBorder) * paddedWidth + cx + kBorder);
            if (!(job.words[c] & kUsableBit) || std::find(tried, tried + triedCount, c) != tried + triedCount) {
                continue;
            }
            search.TryCandidate(c);
            tried[triedCount++] = c;
        }
        search.TryRandomCandidates(plan->candidates);

        const std::uint32_t best = search.m_bestSource;
        const int bx = static_cast<int>(best % paddedWidth) - kBorder;
        const int by = static_cast<int>(best / paddedWidth) - kBorder;
        const std::uint32_t w = job.words[best];
        std::uint8_t* to = &b.windowImage[(static_cast<std::size_t>(target.y) * b.width + target.x) * 3];
        to[0] = static_cast<std::uint8_t>(w);
        to[1] = static_cast<std::uint8_t>(w >> 8);
        to[2] = static_cast<std::uint8_t>(w >> 16);
        state.filled = 1;
        state.sourceX = bx;
        state.sourceY = by;
        result.filledCount = k + 1;
        if (planner) {
            planner->Consumed(k);
        }
    }
    result.candidateCount = search.m_candidates;
}

} // namespace voska::fill
