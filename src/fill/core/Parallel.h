// Where the fill core runs work on several threads: how many a job uses, how work is shared out among them, and
// the stop test that every stage polls.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

namespace voska::fill {

// Whether a stop was requested; `stop` may be null.
inline bool Stopped(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_acquire);
}

// The threads a job over `targetCount` pixels uses: `requested` when positive, at most two; otherwise two when the
// machine has two cores and the job has 2 000 targets or more. A second thread costs a start and a hand-off per
// pixel, which pays only on many pixels. The result is the same on any number of threads.
int JobThreads(int requested, std::int64_t targetCount);

// Runs share(0) .. share(threads - 1): share 0 on this thread, each other on a thread of its own. A share whose
// thread the system refuses runs here after share 0, so share 0 must be able to finish without the others and
// every share must give the same result wherever it runs. When a share throws, `abandon` is called at once (on
// the share's thread) so that the others stop waiting for it; the shares not yet run are skipped, and the first
// exception is rethrown here once every thread has ended.
void RunShares(int threads, const std::function<void(int share)>& share, const std::function<void()>& abandon);

// Calls work(begin, end) for chunks of [0, count) on `threads` threads until all are done or a stop is seen;
// false when one was. Any thread may take any chunk: each chunk's result must depend only on its inputs.
template <typename Work>
bool ForChunks(std::int64_t count, int threads, std::int64_t chunk, const Work& work, const std::atomic<bool>* stop)
{
    std::atomic<std::int64_t> next {0};
    std::atomic<bool> ended {false};
    const auto take = [&](int) {
        for (;;) {
            if (Stopped(stop)) {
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
    RunShares(chunk < count ? threads : 1, take, [&] { ended.store(true, std::memory_order_relaxed); });
    return !ended.load();
}

} // namespace voska::fill
