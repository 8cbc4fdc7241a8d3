// The AVX-512 kernel: scores sixteen candidates at a time, finds known neighbours sixteen offsets at a time and
// draws eight at a time. Needs AVX-512 F, BW, DQ and VBMI.
#pragma once

#include "fill/core/fast/ScalarKernel.h"

#include <cstdint>

namespace voska::fill {

// The cost of a difference of 0 .. 255 as low and high bytes; the cost table is symmetric and below 65536.
struct ByteCostTable {
    alignas(64) std::uint8_t low[256];
    alignas(64) std::uint8_t high[256];
};

// The operations and contracts of ScalarKernel.
struct Avx512Kernel {
    using Tables = ByteCostTable;

    // False when the cost table cannot be split into bytes.
    static bool BuildTables(const CostTable& cost, Tables& tables);

    static int FindKnown(const Point* offsets, std::size_t count, Point target, int width, int height,
                         const std::int32_t* rank, std::int64_t k, std::int32_t* windowIndex, Point* offset);

    static void DrawIndices(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out);

    static void LookUpRuns(const UsableSources& sources, std::uint32_t* values, int count);

    static int ScoreCandidates(const Tables& tables, const std::uint32_t* words, const Neighbourhood& around,
                               const std::uint32_t* candidates, int count, bool prefetch, Best& best);

    // Every term at once: never stops early.
    static std::int32_t Distance(const Tables& tables, const std::uint32_t* words, const Neighbourhood& around,
                                 std::uint32_t candidate, std::int32_t limit);
};

bool Avx512Available();

} // namespace voska::fill
