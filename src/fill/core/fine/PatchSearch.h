// The nearest-patch field of one scale: for every patch that overlaps the hole, the source patch most like it,
// searched with candidates from the neighbours' matches and random ones; and the vote that turns the matches
// back into hole colours.
#pragma once

#include "fill/core/fine/FineLevel.h"

#include <cstdint>
#include <vector>

namespace voska::fill::fine {

struct PatchField {
    std::vector<std::int32_t> targetAt; // per window pixel: its patch's index, or -1 when it misses the hole
    std::vector<std::int32_t> targetX;  // per patch: its centre in the window
    std::vector<std::int32_t> targetY;
    std::vector<std::int32_t> match;    // per patch: the source index of its match's centre
    std::vector<std::int32_t> distance; // per patch: the distance to its match
};

// The patches centred on the window pixels whose patch holds a hole pixel, row-major, not yet matched.
PatchField ListPatches(const FineLevel& level);

// Sum of squared feature differences over the patch's pixels inside the window; stops once it reaches `limit`.
std::int32_t PatchDistance(const FineLevel& level, int x, int y, std::int32_t centre, std::int32_t limit);

// Matches of the patches [begin, end): a random centre each.
void RandomMatches(const FineLevel& level, PatchField& field, std::uint64_t key, std::int64_t begin, std::int64_t end);

// Matches of a finer level's patches [begin, end) from the coarser level's: the matching position twice as far
// in, or a random centre where that is not a centre.
void UpsampleMatches(const FineLevel& fine, const FineLevel& coarse, const PatchField& coarseField, PatchField& field,
                     std::uint64_t key, std::int64_t begin, std::int64_t end);

// One search pass over patches [begin, end): reads `before` and writes `after`. `step` > 0 tries the matches of
// the patches `step` pixels away shifted back by that much; `step` = 0 draws candidates around the current
// match at shrinking radii and from the whole source area. Either way the current match is scored anew first.
void SearchPass(const FineLevel& level, const PatchField& before, PatchField& after, int step, std::uint64_t key,
                std::int64_t begin, std::int64_t end);

// Hole colours of window rows [rowBegin, rowEnd) as the average of the overlapping patches' matches, each
// weighted by how well it matches; `spread` is the distance per pixel at which a weight falls to 1/e^0.5.
void VoteAverage(FineLevel& level, const PatchField& field, float spread, int rowBegin, int rowEnd);

// The distance per pixel below which three in four patches match: the scale of the vote's weights.
float MatchSpread(const FineLevel& level, const PatchField& field);

} // namespace voska::fill::fine
