// The pixel hand-off between the workers of a fast job.
#include "fill/core/fast/PixelHandOff.h"

#include <thread>

namespace voska::fill {
namespace {

// Spins briefly, then gives the core away: the machine may have fewer free cores than threads.
void Pause(int& spins)
{
    // The caller keeps the count for one wait, so calls 1 to 199 spin and every call from the
    // 200th on yields.
    if (++spins < 200) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

} // namespace

// Options and targets are held by reference and must outlive this object; m_interval is computed
// from m_count, so m_count has to stay declared before it.
PixelHandOff::PixelHandOff(const FillOptions& options, const std::vector<Point>& targets, FillRecord* records,
                           int width)
    : m_options(options)
    , m_targets(targets)
    , m_records(records)
    , m_width(width)
    , m_count(static_cast<std::int64_t>(targets.size()))
    , m_interval(ProgressInterval(m_count))
{
}

std::int64_t PixelHandOff::Take(bool runsTheJob)
{
    const bool reports = static_cast<bool>(m_options.onProgress);
    std::int64_t k = m_next.load(std::memory_order_acquire);
    for (int spins = 0;;) {
        // Negative means stopped or abandoned; m_count or more means all pixels are handed out.
        if (k < 0 || k >= m_count) {
            return -1;
        }
        // Without a progress call there is nothing to wait for.
        const bool report = reports && k % m_interval == 0;
        if (report && !runsTheJob) {
            Pause(spins);
            k = m_next.load(std::memory_order_acquire);
            continue;
        }
        if (StopSeen(m_options, k)) {
            // The stop takes effect only if k is still untaken. A failed exchange reloads k, and
            // the loop polls again.
            if (m_next.compare_exchange_weak(k, -1, std::memory_order_acq_rel)) {
                m_stoppedAt.store(k, std::memory_order_relaxed);
                return -1;
            }
            continue;
        }
        if (report) {
            // Only this thread moves past a progress point, so nothing else changes m_next meanwhile.
            if (!WaitUntilDone(k)) {
                return -1;
            }
            m_options.onProgress(k);
            m_next.store(k + 1, std::memory_order_release);
            return k;
        }
        // On failure k holds the current value, so the progress and stop tests run again for it.
        if (m_next.compare_exchange_weak(k, k + 1, std::memory_order_acq_rel)) {
            return k;
        }
    }
}

std::uint32_t PixelHandOff::WaitUntilKnown(FillRecord& record) const
{
    // Acquire pairs with the release store in PixelWorker::Copy, making the record's source
    // readable too. Black still reads as non-zero because of kKnownBit.
    const std::atomic_ref colour(record.colour);
    for (int spins = 0;; Pause(spins)) {
        if (const std::uint32_t value = colour.load(std::memory_order_acquire); value != 0) {
            return value;
        }
        if (m_abandoned.load(std::memory_order_acquire)) {
            return 0;
        }
    }
}

void PixelHandOff::Abandon()
{
    m_next.store(-1, std::memory_order_release);
    m_abandoned.store(true, std::memory_order_release);
}

std::int64_t PixelHandOff::Filled() const
{
    // A stop at k = 5 means pixels 0 to 4 were handed out, hence 5 filled.
    const std::int64_t stoppedAt = m_stoppedAt.load(std::memory_order_relaxed);
    return stoppedAt >= 0 ? stoppedAt : m_count;
}

bool PixelHandOff::WaitUntilDone(std::int64_t k)
{
    // m_waited persists between calls: after a wait for k = 100, one for k = 200 starts at pixel
    // 100.
    for (; m_waited < k; ++m_waited) {
        const Point t = m_targets[m_waited];
        if (WaitUntilKnown(m_records[static_cast<std::size_t>(t.y) * m_width + t.x]) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace voska::fill
