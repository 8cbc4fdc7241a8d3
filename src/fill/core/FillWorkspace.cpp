// The workspace: input buffers, the lists and tables every job prepares, the thread count and the choice of method
// and engine.
#include "fill/core/fast/FastEngine.h"
#include "fill/core/fast/FastScratch.h"
#include "fill/core/FillBuffers.h"
#include "fill/core/GuideLines.h"
#include "fill/core/PlainEngine.h"
#include "fill/core/Random.h"
#include "fill/core/fine/FineFill.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace voska::fill {
namespace {

// Runs a fill job over one set of buffers kept between jobs. PrepareInputs sizes the inputs, the
// caller writes them through the four pointers, and Run derives the target list and the usable
// source flags before RunMethod hands the buffers to an engine; Targets, State and FilledColour
// then read the outcome from the same buffers. Run inverts the source mask in place and guide
// strips clear parts of the window mask, so the inputs must be written again before another Run.
void ListTargets(FillBuffers& b)
{
    ReuseBuffer(b.states, static_cast<std::size_t>(b.width) * b.height);
    b.targets.clear();
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * b.width + x;
            if (b.windowMask[index] == 0) {
                b.states[index].known = 1;
            } else {
                b.targets.push_back(Point{x, y});
            }
        }
    }
}

// Turns source-mask bytes into usable flags; true when any position may serve as a source.
bool InvertSourceMask(FillBuffers& b)
{
    std::uint8_t any = 0; // a plain or instead of a branch lets the loop run on vectors
    for (std::uint8_t& allowed : b.sourceAllowed) {
        // Only an input byte of 255 becomes 0, which forbids the position; 0 becomes 255 and 254
        // becomes 1, both still usable.
        allowed = static_cast<std::uint8_t>(255 - allowed);
        any |= allowed;
    }
    return any != 0;
}

// Every entry is swapped once with an entry drawn from the whole list (not Fisher-Yates).
void ShuffleTargets(std::vector<Point>& targets, std::uint64_t seed)
{
    const std::uint64_t key = StreamKey(seed, 0);
    const std::uint64_t n = targets.size();
    for (std::uint64_t j = 0; j < n; ++j) {
        // An empty list never enters the loop, so the remainder is never taken by zero.
        std::swap(targets[j], targets[Draw(key, j) % n]);
    }
}

} // namespace

FillWorkspace::FillWorkspace()
    : m_buffers(std::make_unique<FillBuffers>())
    , m_plain(std::make_unique<PlainScratch>())
    , m_fast(std::make_unique<FastScratch>())
{
    m_buffers->cost = BuildCostTable(); // the same for every job
}

// Defined here, where the scratch types are complete, because unique_ptr needs the full type to
// delete its object.
FillWorkspace::~FillWorkspace() = default;

void FillWorkspace::PrepareInputs(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight)
{
    FillBuffers& b = *m_buffers;
    // Negative sizes become 0, so the products below cannot wrap round to huge counts in the cast.
    b.width = std::max(0, windowWidth);
    b.height = std::max(0, windowHeight);
    b.sourceWidth = std::max(0, sourceWidth);
    b.sourceHeight = std::max(0, sourceHeight);
    const std::size_t window = static_cast<std::size_t>(b.width) * b.height;
    const std::size_t source = static_cast<std::size_t>(b.sourceWidth) * b.sourceHeight;
    ReuseBuffer(b.windowImage, window * 3);
    ReuseBuffer(b.windowMask, window);
    ReuseBuffer(b.sourceImage, source * 3);
    ReuseBuffer(b.sourceAllowed, source);
    b.targets.clear();
}

std::uint8_t* FillWorkspace::WindowImage()
{
    return m_buffers->windowImage.data();
}

std::uint8_t* FillWorkspace::WindowMask()
{
    return m_buffers->windowMask.data();
}

std::uint8_t* FillWorkspace::SourceImage()
{
    return m_buffers->sourceImage.data();
}

std::uint8_t* FillWorkspace::SourceAllowed()
{
    return m_buffers->sourceAllowed.data();
}

FillResult FillWorkspace::Run(const FillOptions& options)
{
    FillBuffers& b = *m_buffers;
    FillResult result;
    ListTargets(b);
    // Targets prefers this list when it has entries, so an earlier job's order must go before the
    // early returns.
    b.fillOrder.clear();
    const bool anySource = InvertSourceMask(b);
    result.targetCount = static_cast<std::int64_t>(b.targets.size());
    // Tested before the source, so a job lacking both reports EmptyTarget.
    if (b.targets.empty()) {
        result.outcome = FillOutcome::EmptyTarget;
        return result;
    }
    if (!anySource) {
        result.outcome = FillOutcome::NoUsableSource;
        return result;
    }
    if (options.lines.empty()) {
        RunMethod(options, result);
        return result;
    }
    // The strip becomes known pixels for the method, and leads the fill order, so that the method's pixel k is
    // reported as the strip's size plus k.
    b.fillOrder = FillGuideStrips(b, options.lines, options.sourceOrigin);
    const auto strip = static_cast<std::int64_t>(b.fillOrder.size());
    // The strips zero the mask where they wrote, so those pixels drop out here and the rest keep
    // their row order.
    std::erase_if(b.targets, [&b](Point t) { return b.windowMask[static_cast<std::size_t>(t.y) * b.width + t.x] == 0; });
    FillOptions job = options;
    if (options.onProgress) {
        job.onProgress = [&options, strip](std::int64_t k) { options.onProgress(strip + k); };
    }
    if (options.stopBeforePixel >= 0) {
        // The caller's limit counts strip pixels too: with a strip of 40, a limit of 100 becomes
        // 60, and 25 becomes 0 because the strip is already written.
        job.stopBeforePixel = std::max<std::int64_t>(0, options.stopBeforePixel - strip);
    }
    FillResult method;
    method.targetCount = static_cast<std::int64_t>(b.targets.size());
    // Stands when the strips covered the whole hole and no method runs.
    method.outcome = FillOutcome::Filled;
    if (!b.targets.empty()) {
        RunMethod(job, method);
    }
    result.outcome = method.outcome;
    result.filledCount = strip + method.filledCount;
    result.candidateCount = method.candidateCount;
    return result;
}

void FillWorkspace::RunMethod(const FillOptions& options, FillResult& result)
{
    FillBuffers& b = *m_buffers;
    FillOptions job = options;
    job.threads = JobThreads(options.threads, result.targetCount);
    // Shuffling comes before the append below, so that fillOrder lists the remaining targets in
    // their shuffled order.
    if (options.method == FillMethod::Standard) {
        ShuffleTargets(b.targets, options.seed);
    }
    if (!b.fillOrder.empty()) {
        b.fillOrder.insert(b.fillOrder.end(), b.targets.begin(), b.targets.end());
    }
    if (options.method == FillMethod::Fine) {
        RunFineFill(b, job, result);
    } else if (options.engine == FillEngine::Plain) {
        RunPlainEngine(b, *m_plain, job, result);
    } else {
        RunFastEngine(b, *m_fast, job, result);
    }
}

const std::vector<Point>& FillWorkspace::Targets() const
{
    return m_buffers->fillOrder.empty() ? m_buffers->targets : m_buffers->fillOrder;
}

const PixelState& FillWorkspace::State(int x, int y) const
{
    return m_buffers->states[static_cast<std::size_t>(y) * m_buffers->width + x];
}

const std::uint8_t* FillWorkspace::FilledColour(int x, int y) const
{
    return &m_buffers->windowImage[(static_cast<std::size_t>(y) * m_buffers->width + x) * 3];
}

FillWorkspace& TheFillWorkspace()
{
    static FillWorkspace workspace;
    return workspace;
}

} // namespace voska::fill
