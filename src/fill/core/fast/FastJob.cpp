// The fast engine's per-job set-up.
#include "fill/core/fast/FastJob.h"

#include "fill/core/Offsets.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace voska::fill {
namespace {

// Source words beyond this size miss the caches: fetching the candidates' words ahead then pays.
constexpr std::size_t kLargeSourceBytes = std::size_t{8} << 20;
// From this many source positions the set-up's passes over the source area pay for a second thread.
constexpr std::size_t kSourceForTwoThreads = std::size_t{1} << 20;
// Past the nearest known pixel, how much farther a pixel's other known neighbours lie at most, nearly always.
constexpr std::int64_t kNeighbourSpread = 6;

// The squared length the offsets of most jobs need: every target lies within half the shorter side of the
// targets' bounding box from a pixel outside it, which is known unless the window ends there; the other
// neighbours lie a little farther. A pixel that needs more takes the whole list.
std::int64_t LongestNeededOffset(const std::vector<Point>& targets)
{
    Point low = targets.front();
    Point high = targets.front();
    for (const Point& t : targets) {
        low = {std::min(low.x, t.x), std::min(low.y, t.y)};
        high = {std::max(high.x, t.x), std::max(high.y, t.y)};
    }
    const std::int64_t reach = std::min(high.x - low.x, high.y - low.y) / 2 + 1 + kNeighbourSpread;
    return reach * reach;
}

// The source area's RGB bytes and usable flags as one word per position, inside a border of forbidden words.
void BuildSourceWords(const FillBuffers& b, int paddedWidth, int paddedHeight, std::uint32_t* words)
{
    const int width = b.sourceWidth;
    const std::size_t borderRows = static_cast<std::size_t>(paddedWidth) * kBorder;
    std::memset(words, 0, borderRows * sizeof(std::uint32_t));
    std::memset(words + static_cast<std::size_t>(paddedHeight - kBorder) * paddedWidth, 0,
                borderRows * sizeof(std::uint32_t));
    for (int y = 0; y < b.sourceHeight; ++y) {
        std::uint32_t* row = words + static_cast<std::size_t>(y + kBorder) * paddedWidth + kBorder;
        std::memset(row - kBorder, 0, kBorder * sizeof(std::uint32_t));
        std::memset(row + width, 0, kBorder * sizeof(std::uint32_t));
        const std::size_t from = static_cast<std::size_t>(y) * width;
        const std::uint8_t* allowed = &b.sourceAllowed[from];
        const std::uint8_t* rgb = &b.sourceImage[from * 3];
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // A pixel's three bytes read as one word with the next pixel's first byte, which is masked off: one
            // load instead of three. The row's last pixel has no next byte to spare.
            for (; x + 1 < width; ++x) {
                std::uint32_t colour;
                std::memcpy(&colour, rgb + 3 * x, sizeof colour);
                row[x] = (colour & 0xFFFFFF) | (allowed[x] != 0 ? kUsableBit : 0);
            }
        }
        for (; x < width; ++x) {
            const std::uint32_t usable = allowed[x] != 0 ? kUsableBit : 0;
            row[x] = rgb[3 * x] | rgb[3 * x + 1] << 8 | rgb[3 * x + 2] << 16 | usable;
        }
    }
}

// Every window pixel's fill index, or -1 when it is known from the start, and its record: the colour of a known
// pixel, nothing yet for a target.
void BuildWindowRecords(const FillBuffers& b, FastScratch& s)
{
    const std::size_t windowPixels = static_cast<std::size_t>(b.width) * b.height;
    s.fillRank.Resize(windowPixels);
    std::fill_n(s.fillRank.data(), windowPixels, -1);
    for (std::size_t k = 0; k < b.targets.size(); ++k) {
        s.fillRank[static_cast<std::size_t>(b.targets[k].y) * b.width + b.targets[k].x] = static_cast<std::int32_t>(k);
    }
    s.fillRecords.Resize(windowPixels);
    for (std::size_t i = 0; i < windowPixels; ++i) {
        const std::uint8_t* rgb = &b.windowImage[i * 3];
        const std::uint32_t colour = rgb[0] | rgb[1] << 8 | rgb[2] << 16 | kKnownBit;
        s.fillRecords[i] = {s.fillRank[i] < 0 ? colour : 0, kNoSource};
    }
}

} // namespace

FastJob::FastJob(FillBuffers& buffers, FastScratch& scratch, const FillOptions& fillOptions)
    : b(buffers)
    , s(scratch)
    , options(fillOptions)
    , paddedWidth(buffers.sourceWidth + 2 * kBorder)
    , paddedHeight(buffers.sourceHeight + 2 * kBorder)
{
}

const std::vector<Point>& FastJob::WholeOffsets() const
{
    if (!m_wholeOffsetsBuilt.load(std::memory_order_acquire)) {
        const std::lock_guard lock(m_wholeOffsetsMutex);
        if (!m_wholeOffsetsBuilt.load(std::memory_order_relaxed)) {
            BuildOffsetList(std::min(b.sourceWidth, b.width), std::min(b.sourceHeight, b.height), s.wholeOffsets,
                            s.offsetLengths);
            m_wholeOffsetsBuilt.store(true, std::memory_order_release);
        }
    }
    return s.wholeOffsets;
}

void BuildFastJob(FastJob& job)
{
    const FillBuffers& b = job.b;
    FastScratch& s = job.s;
    const int reachX = std::min(b.sourceWidth, b.width);
    const int reachY = std::min(b.sourceHeight, b.height);
    BuildOffsetList(reachX, reachY, s.offsets, s.offsetLengths, LongestNeededOffset(b.targets));
    job.offsetsComplete = s.offsets.size() == static_cast<std::size_t>(2 * reachX - 1) * (2 * reachY - 1);
    const std::size_t paddedWords = static_cast<std::size_t>(job.paddedWidth) * job.paddedHeight;
    s.sourceWords.Resize(paddedWords);
    // Each share reads only the inputs and writes its own part of the job.
    const auto share = [&](int part) {
        if (part == 0) {
            BuildSourceWords(b, job.paddedWidth, job.paddedHeight, s.sourceWords.data());
        } else {
            job.sources = BuildUsableSources(b.sourceAllowed.data(), b.sourceWidth, b.sourceHeight, job.paddedWidth,
                                             kBorder);
            BuildWindowRecords(b, s);
        }
    };
    const bool twoThreads = job.options.threads >= 2 && b.sourceAllowed.size() >= kSourceForTwoThreads;
    if (twoThreads) {
        RunShares(2, share, [] {});
    } else {
        share(0);
        share(1);
    }
    job.reversedCost = ReverseCostTable(b.cost);
    job.prefetch = paddedWords * sizeof(std::uint32_t) > kLargeSourceBytes;
}

} // namespace voska::fill
