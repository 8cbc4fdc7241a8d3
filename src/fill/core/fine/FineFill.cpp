// The fine fill's course: the scales, the initial fill of the coarsest, then search and vote at each scale.
#include "fill/core/fine/FineFill.h"

#include "fill/core/Random.h"
#include "fill/core/fine/FineLevel.h"
#include "fill/core/fine/GrainCopy.h"
#include "fill/core/fine/PatchSearch.h"
#include "fill/core/fine/SeamBlend.h"
#include "fill/core/fine/StructureGuide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voska::fill {
namespace {

using namespace fine;

constexpr int kCoarsestIterations = 10;
constexpr int kIterations = 5;
constexpr int kFinestIterations = 2;
// A pixel of the grain copy costs about as much as this many patches of a search pass.
constexpr double kGrainWork = 2;
// Pixels of the grain copy between two looks at the stop flag.
constexpr std::int64_t kGrainChunk = 1024;
// The hole is about this many patches across at the coarsest scale. One patch, the usual choice, lost 0.2 dB
// on the quality harness: a large hole shrunk that far is filled from the colours around it and matches flat
// patches. A hole a few patches wide still gets up to two coarser scales, which carry straight edges across it.
constexpr int kCoarsestHolePatches = 4;
constexpr int kFewestScalesBelow = 2;
constexpr int kSearchSteps[] = {4, 2, 1, 0}; // propagation steps, then the random pass
constexpr int kPassesPerIteration = 1 + static_cast<int>(std::size(kSearchSteps)); // the search passes and the vote
constexpr std::size_t kFewestCentres = 16;
constexpr std::int64_t kChunk = 64;

int Iterations(int level, int coarsest)
{
    if (level == coarsest) {
        return kCoarsestIterations;
    }
    return level == 0 ? kFinestIterations : kIterations;
}

// The scales, finest first: coarse enough at the end that the hole is a few patches across.
std::vector<FineLevel> BuildLevels(const FillBuffers& b, const StructureGuess& guess, const std::atomic<bool>* stop)
{
    std::vector<FineLevel> levels;
    levels.push_back(FinestLevel(b.windowImage.data(), b.windowMask.data(), guess.joined ? guess.image.data() : nullptr,
                                 b.width, b.height, b.sourceImage.data(), b.sourceAllowed.data(), b.sourceWidth,
                                 b.sourceHeight, stop));
    const int radius = HoleRadius(levels[0]);
    auto scalesFor = [&](int patches) {
        return static_cast<int>(
            std::lround(std::log2(std::max(1.0, 2.0 * radius / ((2 * kPatchRadius + 1) * patches)))));
    };
    const int depth = std::max(scalesFor(kCoarsestHolePatches), std::min(kFewestScalesBelow, scalesFor(1)));
    while (static_cast<int>(levels.size()) <= depth) {
        FineLevel coarse = CoarserLevel(levels.back(), stop);
        // A narrow source band loses its patches first as the scale shrinks; a scale that lost most of them would
        // decide the structure from what little is left.
        const std::size_t kept = coarse.centres.size() * 4;
        if (!coarse.wholePatches || coarse.centres.size() < kFewestCentres || kept < levels.back().centres.size() / 2) {
            break;
        }
        levels.push_back(std::move(coarse));
    }
    return levels;
}

// Fine hole pixels start from the coarse level's colours.
void UpsampleColours(FineLevel& fine, const FineLevel& coarse)
{
    const int w = fine.window.width;
    for (int y = 0; y < fine.window.height; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!fine.hole[PixelIndex(x, y, w)]) {
                continue;
            }
            const std::int16_t* from =
                coarse.window.At(std::min(x / 2, coarse.window.width - 1), std::min(y / 2, coarse.window.height - 1));
            std::int16_t* to = fine.window.At(x, y);
            for (int c = 0; c < kCarried; ++c) {
                to[c] = from[c];
            }
        }
    }
    UpdateGradients(fine.window, 0, fine.window.height);
}

// The coarsest hole starts from the structure guide's colours.
void GuideColours(FineLevel& level, const std::vector<std::uint8_t>& guide, int width, int height, int times)
{
    const FeatureImage scaled = ScaledDown(guide.data(), width, height, times);
    for (int y = 0; y < level.window.height; ++y) {
        for (int x = 0; x < level.window.width; ++x) {
            if (level.hole[PixelIndex(x, y, level.window.width)]) {
                std::copy_n(scaled.At(x, y), kCarried, level.window.At(x, y));
            }
        }
    }
    UpdateGradients(level.window, 0, level.window.height);
}

class FineRun {
public:
    FineRun(const FillOptions& options, std::int64_t targetCount)
        : m_options(options)
        , m_interval(ProgressInterval(targetCount))
    {
    }

    // Announces the work ahead, in patch passes, and reports the start.
    bool Begin(double work)
    {
        m_work = std::max(work, 1.0);
        return Advance(0);
    }

    // Counts `done` units of work; reports every percent passed. False once a stop is seen.
    bool Advance(double done)
    {
        m_done += done;
        const int percent = std::min(99, static_cast<int>(100.0 * m_done / m_work));
        while (m_reported <= percent) {
            const std::int64_t k = m_reported * m_interval;
            const bool stopBefore = m_options.stopBeforePixel >= 0 && k >= m_options.stopBeforePixel;
            if (Stopped(m_options.stopRequested) || stopBefore) {
                return false;
            }
            if (m_options.onProgress) {
                m_options.onProgress(k);
            }
            ++m_reported;
        }
        return !Stopped(m_options.stopRequested);
    }

    template <typename Work> bool Parallel(std::int64_t count, std::int64_t chunk, const Work& work)
    {
        return ForChunks(count, m_options.threads, chunk, work, m_options.stopRequested);
    }

    std::uint64_t Key(int level, int iteration, int pass) const
    {
        return StreamKey(m_options.seed,
                         (std::uint64_t(level) << 32) | (std::uint64_t(iteration) << 8) | std::uint64_t(pass));
    }

private:
    const FillOptions& m_options;
    std::int64_t m_interval;
    double m_work = 1;
    double m_done = 0;
    int m_reported = 0;
};

// The search passes of one iteration, which start from the field's matches and leave theirs in it.
bool Search(FineRun& run, const FineLevel& level, PatchField& field, int l, int iteration)
{
    const std::int64_t patches = static_cast<std::int64_t>(field.match.size());
    PatchField other = field;
    for (int pass = 0; pass < static_cast<int>(std::size(kSearchSteps)); ++pass) {
        const std::uint64_t key = run.Key(l, iteration, pass + 1);
        const bool searched = run.Parallel(patches, kChunk, [&](std::int64_t b, std::int64_t e) {
            SearchPass(level, field, other, kSearchSteps[pass], key, b, e);
        });
        std::swap(field.match, other.match);
        std::swap(field.distance, other.distance);
        if (!searched || !run.Advance(double(patches))) {
            return false;
        }
    }
    return true;
}

// Search and vote at one scale.
bool Complete(FineRun& run, std::vector<FineLevel>& levels, std::vector<PatchField>& fields, int l)
{
    FineLevel& level = levels[l];
    PatchField& field = fields[l];
    const std::int64_t patches = static_cast<std::int64_t>(field.match.size());
    const int rows = level.window.height;
    const int coarsest = static_cast<int>(levels.size()) - 1;
    for (int it = 0; it < Iterations(l, coarsest); ++it) {
        if (!Search(run, level, field, l, it)) {
            return false;
        }
        const float spread = MatchSpread(level, field);
        const bool voted = run.Parallel(
            rows, 4, [&](std::int64_t b, std::int64_t e) { VoteAverage(level, field, spread, int(b), int(e)); });
        if (!voted) {
            return false;
        }
        UpdateGradients(level.window, 0, rows);
        if (!run.Advance(double(patches))) {
            return false;
        }
    }
    return true;
}

} // namespace

void RunFineFill(FillBuffers& b, const FillOptions& options, FillResult& result)
{
    FineRun run(options, result.targetCount);
    result.outcome = FillOutcome::Stopped;
    const StructureGuess guess =
        StructureGuide(b.windowImage.data(), b.windowMask.data(), b.width, b.height, options.stopRequested);
    if (guess.image.empty()) {
        return;
    }
    std::vector<FineLevel> levels = BuildLevels(b, guess, options.stopRequested);
    if (Stopped(options.stopRequested)) {
        return; // the scales may be unfinished
    }
    const int coarsest = static_cast<int>(levels.size()) - 1;
    std::vector<PatchField> fields;
    double work = 0;
    for (int l = 0; l <= coarsest; ++l) {
        fields.push_back(ListPatches(levels[l]));
        work +=
            double(fields[l].match.size()) * (Iterations(l, coarsest) * kPassesPerIteration + (l < coarsest ? 2 : 1));
    }
    work += double(b.targets.size()) * kGrainWork;
    if (!run.Begin(work)) {
        return;
    }
    for (int l = coarsest; l >= 0; --l) {
        FineLevel& level = levels[l];
        PatchField& field = fields[l];
        const std::int64_t patches = static_cast<std::int64_t>(field.match.size());
        const std::uint64_t key = run.Key(l, 0, 0);
        if (l == coarsest) {
            GuideColours(level, guess.image, b.width, b.height, coarsest);
            run.Parallel(patches, kChunk,
                         [&](std::int64_t i, std::int64_t e) { RandomMatches(level, field, key, i, e); });
        } else {
            UpsampleColours(level, levels[l + 1]);
            run.Parallel(patches, kChunk, [&](std::int64_t i, std::int64_t e) {
                UpsampleMatches(level, levels[l + 1], fields[l + 1], field, key, i, e);
            });
            // The upsampled matches vote once, so that the search starts from their smoother picture.
            PatchField scored = field;
            run.Parallel(patches, kChunk, [&](std::int64_t i, std::int64_t e) {
                for (std::int64_t t = i; t < e; ++t) {
                    scored.distance[t] = PatchDistance(level, field.targetX[t], field.targetY[t], field.match[t],
                                                       std::numeric_limits<std::int32_t>::max());
                }
            });
            const float spread = MatchSpread(level, scored);
            run.Parallel(level.window.height, 4,
                         [&](std::int64_t i, std::int64_t e) { VoteAverage(level, scored, spread, int(i), int(e)); });
            UpdateGradients(level.window, 0, level.window.height);
            if (!run.Advance(double(patches))) {
                return;
            }
        }
        if (!run.Advance(double(patches)) || !Complete(run, levels, fields, l)) {
            return;
        }
    }
    // Grain from real source pixels, low frequencies from the scales. The finest scale's features are not needed
    // any more: they are low-passed in place. The known pixels' grain is measured against low frequencies of their
    // own, unmixed with the hole's.
    FineLevel& finest = levels[0];
    std::vector<std::uint8_t> known(finest.hole.size());
    std::transform(finest.hole.begin(), finest.hole.end(), known.begin(), [](std::uint8_t h) { return h ? 0 : 1; });
    FeatureImage knownLow {finest.window.width, finest.window.height, {}};
    knownLow.features.Resize(finest.window.features.size());
    std::copy_n(finest.window.features.data(), finest.window.features.size(), knownLow.features.data());
    SmoothForGrain(knownLow, known.data());
    SmoothForGrain(finest.window, std::vector<std::uint8_t>(finest.hole.size(), 1).data());
    SmoothForGrain(finest.source, finest.usable.data());
    GrainCopy grain(b, finest, knownLow, fields[0], run.Key(coarsest + 1, 0, 0));
    for (std::int64_t k = 0; k < grain.Count();) {
        const std::int64_t end = std::min(grain.Count(), k + kGrainChunk);
        grain.Copy(k, end);
        if (!run.Advance(double(end - k) * kGrainWork)) {
            return;
        }
        k = end;
    }
    const std::vector<std::int32_t>& chosen = grain.Chosen();
    const std::vector<std::uint8_t>& colours = grain.Colours();

    // Colours of patches from elsewhere meet the hole's border with a jump; blending them away gained 1.7 dB.
    if (!BlendSeams(b, chosen, colours, options.stopRequested)) {
        return;
    }
    for (const Point& t : b.targets) {
        const std::size_t i = PixelIndex(t.x, t.y, b.width);
        PixelState& state = b.states[i];
        state.filled = 1;
        state.sourceX = chosen[i] % b.sourceWidth;
        state.sourceY = chosen[i] / b.sourceWidth;
    }
    result.outcome = FillOutcome::Filled;
    result.filledCount = result.targetCount;
}

} // namespace voska::fill
