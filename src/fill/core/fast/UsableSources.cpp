// Builds the index of usable source positions: a list, or runs with buckets.
#include "fill/core/fast/UsableSources.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace voska::fill {
namespace {

// True when each of the n bytes is non-zero if `usable`, zero otherwise. Without an early exit, so that it runs
// on vectors.
bool AllAre(const std::uint8_t* bytes, int n, bool usable)
{
    const std::uint8_t expected = usable ? 1 : 0;
    std::uint8_t differs = 0;
    for (int i = 0; i < n; ++i) {
        differs |= static_cast<std::uint8_t>((bytes[i] != 0 ? 1 : 0) ^ expected);
    }
    return differs == 0;
}

void BuildRuns(const std::uint8_t* allowed, int width, int height, int paddedWidth, int border, UsableSources& sources)
{
    // Most of a large source area lies inside long runs or long gaps, passed a stretch at a time.
    constexpr int kStretch = 64;
    std::uint32_t rank = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = allowed + static_cast<std::size_t>(y) * width;
        const std::uint32_t rowStart = static_cast<std::uint32_t>(y + border) * static_cast<std::uint32_t>(paddedWidth) + border;
        for (int x = 0; x < width;) {
            const int end = std::min(width, x + kStretch);
            if (x > 0 && end - x == kStretch && AllAre(row + x, kStretch, row[x - 1] != 0)) {
                rank += row[x - 1] != 0 ? kStretch : 0;
                x = end;
                continue;
            }
            for (; x < end; ++x) {
                if (row[x] != 0 && (x == 0 || row[x - 1] == 0)) {
                    sources.first.push_back(rank);
                    sources.base.push_back(rowStart + x - rank);
                }
                rank += row[x] != 0;
            }
        }
    }
    // Two buckets or more a run: few buckets then reach past the run after their first. Fewer buckets keep the
    // table small enough to stay in the caches while the source area streams through them.
    const auto runs = static_cast<std::uint32_t>(sources.first.size());
    const std::uint32_t count = sources.count;
    const auto perBucket = static_cast<std::uint32_t>(count / (std::uint64_t{2} * runs));
    sources.bucketShift = perBucket == 0 ? 0 : std::bit_width(perBucket) - 1;
    sources.buckets.resize(((count - 1) >> sources.bucketShift) + 1);
    sources.bucketRuns.resize(sources.buckets.size());
    std::uint32_t run = 0;
    for (std::size_t b = 0; b < sources.buckets.size(); ++b) {
        const auto r = static_cast<std::uint32_t>(b << sources.bucketShift);
        while (run + 1 < runs && sources.first[run + 1] <= r) {
            ++run;
        }
        const auto span = [&](std::uint32_t i) {
            return i < runs ? RunSpan{sources.base[i], i + 1 < runs ? sources.first[i + 1] : count} : RunSpan{0, count};
        };
        sources.buckets[b] = {span(run), span(run + 1)};
        sources.bucketRuns[b] = run;
    }
}

} // namespace

UsableSources BuildUsableSources(const std::uint8_t* allowed, int width, int height, int paddedWidth, int border,
                                 std::uint32_t mostListed)
{
    UsableSources sources;
    const std::size_t area = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < area; ++i) {
        sources.count += allowed[i] != 0;
    }
    if (sources.count == 0) {
        return sources;
    }
    if (sources.count > mostListed) {
        BuildRuns(allowed, width, height, paddedWidth, border, sources);
        return sources;
    }
    sources.listed.reserve(sources.count);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = allowed + static_cast<std::size_t>(y) * width;
        const std::uint32_t rowStart = static_cast<std::uint32_t>(y + border) * static_cast<std::uint32_t>(paddedWidth) + border;
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0) {
                sources.listed.push_back(rowStart + x);
            }
        }
    }
    return sources;
}

} // namespace voska::fill
