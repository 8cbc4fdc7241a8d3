// How the workers of a fast job share its pixels: handed out in fill order, with stops and progress calls
// falling between the same pixels as in a one-thread loop.
#pragma once

#include "fill/core/FillBuffers.h"
#include "fill/core/fast/FastScratch.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace voska::fill {

// Nobody takes pixel k before the stop has been polled for it, and a progress call at k waits until pixels
// 0 .. k - 1 are known while no later pixel has been taken. A worker makes its pixel known by storing its
// record's colour with kKnownBit, with release order.
class PixelHandOff {
public:
    // `records` has a record per window pixel, `width` pixels a row; `targets` are the pixels in fill order.
    PixelHandOff(const FillOptions& options, const std::vector<Point>& targets, FillRecord* records, int width);

    // The next pixel to fill, or -1 when the job is over. Only the thread that runs the job (`runsTheJob`)
    // polls the stop at, and reports, a progress point; the others wait there.
    std::int64_t Take(bool runsTheJob);

    // The colour of a window pixel once another thread has made it known, or 0 when the job was abandoned.
    std::uint32_t WaitUntilKnown(FillRecord& record) const;

    // No further pixel is handed out and nobody waits for one: a worker is leaving through an exception, and the
    // pixels it took will never be known. Any thread may call it.
    void Abandon();

    // After every thread has finished: pixels filled.
    std::int64_t Filled() const;

private:
    // False when the job was abandoned meanwhile.
    bool WaitUntilDone(std::int64_t k);

    const FillOptions& m_options;
    const std::vector<Point>& m_targets;
    FillRecord* m_records;
    const int m_width;
    const std::int64_t m_count;
    const std::int64_t m_interval;
    std::int64_t m_waited = 0; // the job's thread only
    std::atomic<std::int64_t> m_next{0};
    std::atomic<std::int64_t> m_stoppedAt{-1};
    std::atomic<bool> m_abandoned{false};
};

} // namespace voska::fill
