// The fast engine's own arrays, kept between jobs: what its workers read of the window and the source area.
#pragma once

#include "fill/core/FillCore.h"
#include "fill/core/LargeArray.h"

#include <cstdint>
#include <vector>

namespace voska::fill {

// What the fill threads read of a window pixel, in one place: its colour once known, and for a pixel filled by
// this job the source position it was copied from.
struct FillRecord {
    std::uint32_t colour; // RGB bytes, low byte first, with kKnownBit once they and `source` are final
    std::uint32_t source; // padded source index, or kNoSource when not filled by this job
};

constexpr std::uint32_t kKnownBit = 1u << 24;
constexpr std::uint32_t kNoSource = 0xFFFFFFFF;

struct FastScratch {
    std::vector<Point> offsets;               // the offset list up to a length, see FastJob
    std::vector<Point> wholeOffsets;          // the whole list, once a pixel needs it
    std::vector<std::uint32_t> offsetLengths; // scratch of the offset list's counting pass
    LargeArray<std::uint32_t> sourceWords;    // padded source area: RGB bytes and the usable bit
    LargeArray<std::int32_t> fillRank;        // per window pixel: fill index, or -1 when known from the start
    LargeArray<FillRecord> fillRecords;       // per window pixel, shared by the fill threads
};

} // namespace voska::fill
