// A fast-engine job's state shared by its workers: the padded source words, the usable positions, and per window
// pixel its fill rank and its record.
#pragma once

#include "fill/core/FillBuffers.h"
#include "fill/core/fast/FastScratch.h"
#include "fill/core/fast/Kernel.h"
#include "fill/core/fast/UsableSources.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace voska::fill {

// Forbidden pixels around the source area, so that near neighbours need no bounds test.
constexpr int kBorder = 32;

struct FastJob {
    FastJob(FillBuffers& buffers, FastScratch& scratch, const FillOptions& fillOptions);

    FillBuffers& b;
    FastScratch& s;
    const FillOptions& options;
    int paddedWidth;
    int paddedHeight;
    UsableSources sources; // usable positions as padded indices, row-major
    ReversedCostTable reversedCost; // the rows the neighbours' costs are read from
    bool prefetch = false; // the source words miss the caches: candidates' words are requested ahead
    // The search offsets as far as the pixels will likely need them; s.offsets is the whole list when
    // `offsetsComplete`, otherwise its start.
    bool offsetsComplete = false;

    // The whole offset list, built by the first pixel that finds too few known neighbours in s.offsets. It may
    // throw std::bad_alloc.
    const std::vector<Point>& WholeOffsets() const;

    std::size_t PaddedIndex(int sourceX, int sourceY) const
    {
        return static_cast<std::size_t>(sourceY + kBorder) * paddedWidth + sourceX + kBorder;
    }

private:
    // Not std::call_once: after a throwing call it may hang on some platforms' libraries.
    mutable std::mutex m_wholeOffsetsMutex;
    mutable std::atomic<bool> m_wholeOffsetsBuilt{false};
};

// Fills the offsets, the source words, the usable positions, the fill ranks and the records from the buffers.
void BuildFastJob(FastJob& job);

} // namespace voska::fill
