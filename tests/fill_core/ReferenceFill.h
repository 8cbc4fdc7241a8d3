// A deliberately naive fill for comparison: full distances, a strict minimum, no early exits.
#pragma once

#include "TestScene.h"

#include <cstdint>
#include <vector>

namespace voska::fill::test {

struct ReferenceResult {
    std::vector<std::uint8_t> windowImage; // W x H x 3
    std::vector<Point> order;              // targets in fill order
    std::vector<Point> sourceOf;           // per window pixel; meaningful for filled pixels
};

ReferenceResult ReferenceFill(const Scene& scene, std::uint64_t seed);

} // namespace voska::fill::test
