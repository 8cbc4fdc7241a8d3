// Splits independent work over the fill's threads. Each chunk's result depends only on its inputs, so the bytes
// are the same on any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace voska::fill::fine {

// Calls work(begin, end) for chunks of [0, count) on `threads` threads until all are done or `stopped()` says so;
// returns false when it did.
template <typename Work, typename Stopped>
bool ForChunks(std::int64_t count, int threads, std::int64_t chunk, const Work& work, const Stopped& stopped)
{
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> ended{false};
    auto run = [&] {
        for (;;) {
            if (stopped()) {
                ended.store(true, std::memory_order_relaxed);
                return;
            }
            const std::int64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count || ended.load(std::memory_order_relaxed)) {
                return;
            }
            work(begin, std::min(count, begin + chunk));
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads && chunk < count; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // a thread the system refuses: this one takes its chunks, with the same result
        }
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return !ended.load();
}

} // namespace voska::fill::fine
