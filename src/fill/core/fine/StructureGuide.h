// A first guess of the hole that decides where its edges go before any patch is matched.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace voska::fill::fine {

struct StructureGuess {
    std::vector<std::uint8_t> image; // the window with its hole filled so
    bool joined = false;             // true when a curve or line was drawn across the hole
};

// Edges that enter the hole are paired by direction and by the colours on their two sides, and each pair is
// joined across the hole by a smooth curve that leaves both ends along the edges' own directions. The curves cut
// the hole into parts; each part is filled from its own border only, from the outside in. `image` is the window
// (3 bytes a pixel), `hole` its hole flags (non-zero); returns an empty image once `stop` is set.
StructureGuess StructureGuide(const std::uint8_t* image, const std::uint8_t* hole, int width, int height,
                              const std::atomic<bool>* stop);

} // namespace voska::fill::fine
