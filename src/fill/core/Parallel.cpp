// The only place the fill core starts threads.
#include "fill/core/Parallel.h"

#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace voska::fill {

// Chooses a job's thread count and runs its numbered shares on that many threads, the calling one
// included. RunShares gives share 0 to the caller and the others to helpers, and returns or throws
// only once every helper has ended.
int JobThreads(int requested, std::int64_t targetCount)
{
    constexpr int kMostThreads = 2;
    constexpr std::int64_t kTargetsForTwoThreads = 2000;
    if (requested > 0) {
        return std::min(requested, kMostThreads);
    }
    // A hardware count of 0, meaning unknown, gives one thread, as do 1999 targets on any machine.
    return std::thread::hardware_concurrency() >= 2 && targetCount >= kTargetsForTwoThreads ? 2 : 1;
}

void RunShares(int threads, const std::function<void(int share)>& share, const std::function<void()>& abandon)
{
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto guarded = [&](int s) {
        try {
            share(s);
        } catch (...) {
            {
                const std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            // Called outside the lock, once for each share that throws, possibly from two threads
            // at once.
            abandon();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
    int started = 1;
    for (; started < threads; ++started) {
        try {
            helpers.emplace_back(guarded, started);
        } catch (const std::system_error&) {
            break; // the system refuses threads: this one runs the remaining shares
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    guarded(0);
    for (int s = started; s < threads; ++s) {
        {
            const std::lock_guard lock(failureMutex);
            if (failure) {
                break;
            }
        }
        guarded(s);
    }
    // Helpers use this call's locals, and destroying an unjoined thread ends the program, so
    // joining precedes the rethrow.
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace voska::fill
