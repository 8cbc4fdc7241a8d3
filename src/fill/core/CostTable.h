// The per-channel difference cost: a Lorentzian robust error scaled to 65536.
#pragma once

#include <array>
#include <cstdint>

namespace voska::fill {

constexpr int kCostTableOffset = 256;
using CostTable = std::array<std::int32_t, 512>; // entry d + 256 for a difference d = -256 .. 255

CostTable BuildCostTable();

} // namespace voska::fill
