// The usable source positions in row-major order, where random candidates are drawn from. A small source area
// keeps them as a list. A large one keeps them as runs of positions side by side in a row: the r-th position is
// then found in a few small tables instead of a list as long as the source area, whose every lookup would miss
// the caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voska::fill {

// A run: its first padded index minus its first rank, modulo 2^32, and the first rank past it.
struct RunSpan {
    std::uint32_t base;
    std::uint32_t end;
};

// The run holding a bucket's first rank, and the run after it.
struct SourceBucket {
    RunSpan first;
    RunSpan next;
};

struct UsableSources {
    std::uint32_t count = 0;           // usable positions
    std::vector<std::uint32_t> listed; // every position, when the list is small enough to stay in the caches
    // Otherwise the runs:
    std::vector<std::uint32_t> first;  // per run: the rank of its first position
    std::vector<std::uint32_t> base;   // per run: its first padded index minus that rank, modulo 2^32
    int bucketShift = 0;               // rank r lies in bucket r >> bucketShift
    std::vector<SourceBucket> buckets;
    std::vector<std::uint32_t> bucketRuns; // per bucket: the index of the run holding its first rank
};

// 1 MB: a list up to this length stays in a core's second-level cache.
constexpr std::uint32_t kMostListedSources = 1u << 18;

// `allowed` is width x height bytes, non-zero = usable; positions are indices into a row-major array
// `paddedWidth` wide whose source area starts at (border, border). All positions must fit in 32 bits.
UsableSources BuildUsableSources(const std::uint8_t* allowed, int width, int height, int paddedWidth, int border,
                                 std::uint32_t mostListed = kMostListedSources);

// The padded index of usable position r, r < count, looked up in the runs. Buckets are no longer than half a
// run on average, so one of a bucket's first two runs nearly always holds r.
inline std::uint32_t RunPosition(const UsableSources& sources, std::uint32_t r)
{
    const SourceBucket& bucket = sources.buckets[r >> sources.bucketShift];
    if (r < bucket.first.end) [[likely]] {
        return bucket.first.base + r;
    }
    if (r < bucket.next.end) [[likely]] {
        return bucket.next.base + r;
    }
    // A later run of the bucket holds r: one of the next few, as runs are rarely much shorter than buckets.
    std::size_t run = sources.bucketRuns[r >> sources.bucketShift] + 2;
    while (run + 1 < sources.first.size() && sources.first[run + 1] <= r) {
        ++run;
    }
    return sources.base[run] + r;
}

} // namespace voska::fill
