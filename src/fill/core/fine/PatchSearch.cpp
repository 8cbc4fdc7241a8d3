// Nearest-patch search and vote of the fine fill.
#include "fill/core/fine/PatchSearch.h"

#include "fill/core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace voska::fill::fine {
namespace {

// Finds, for each patch that overlaps the hole, a similar patch in the source, then rebuilds the
// hole from those matches. ListPatches numbers the patches, and that number indexes every
// per-patch array and seeds its random draws. RandomMatches or UpsampleMatches gives the first
// matches, SearchPass improves them from one field into another, MatchSpread sums up how good they
// are, and VoteAverage blends the matched source pixels into the window. Functions that take a
// begin and end write only that range and take their draws from the patch number, so a split into
// ranges does not change the result.
constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
// A patch pixel whose counterpart cannot be copied costs more than any colour difference.
constexpr std::int32_t kUnusablePixel = kFeatures * 512 * 512;
constexpr int kGlobalCandidates = 2;

std::size_t Index(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * width + x;
}

// The same key and draw number give the same centre. The list must not be empty, since its size is
// the divisor.
std::int32_t RandomCentre(const FineLevel& level, std::uint64_t key, std::uint64_t draw)
{
    return level.centres[Draw(key, draw) % level.centres.size()];
}

// Number of window pixels the patch centred at (x, y) covers.
int PatchPixels(const FineLevel& level, int x, int y)
{
    const int w = level.window.width;
    const int h = level.window.height;
    // Patches are clipped at the window's edge: 49 pixels inside a large window, but 4 x 4 = 16 at
    // its corner.
    const int across = std::min(x + kPatchRadius, w - 1) - std::max(x - kPatchRadius, 0) + 1;
    const int down = std::min(y + kPatchRadius, h - 1) - std::max(y - kPatchRadius, 0) + 1;
    return across * down;
}

// Tries centre `c` for patch (x, y); keeps it when strictly better.
void Try(const FineLevel& level, int x, int y, std::int32_t c, std::int32_t& best, std::int32_t& bestDistance)
{
    if (c == best) {
        return;
    }
    // The best distance so far is the limit, so a losing candidate can stop early. On a tie the
    // earlier match stays.
    const std::int32_t d = PatchDistance(level, x, y, c, bestDistance);
    if (d < bestDistance) {
        bestDistance = d;
        best = c;
    }
}

} // namespace

PatchField ListPatches(const FineLevel& level)
{
    const int w = level.window.width;
    const int h = level.window.height;
    // Dilate the hole by the patch radius: along rows, then along columns.
    std::vector<std::uint8_t> across(level.hole.size(), 0);
    for (int y = 0; y < h; ++y) {
        // Halved so that x - last cannot overflow while no hole pixel has been seen in the row.
        int last = -kFar / 2; // the last hole pixel seen going right
        // Runs kPatchRadius past the row's end because a centre is decided only once the pixels
        // ahead of it have been seen.
        for (int x = 0; x < w + kPatchRadius; ++x) {
            if (x < w && level.hole[Index(x, y, w)]) {
                last = x;
            }
            const int centre = x - kPatchRadius;
            if (centre >= 0 && centre < w) {
                // A hole pixel within the radius: one up to kPatchRadius ahead is `last` now, one behind as well.
                across[Index(centre, y, w)] = (x - last) <= 2 * kPatchRadius ? 1 : 0;
            }
        }
    }
    PatchField field;
    field.targetAt.assign(level.hole.size(), -1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool overlaps = false;
            for (int dy = std::max(-kPatchRadius, -y); dy <= std::min(kPatchRadius, h - 1 - y) && !overlaps; ++dy) {
                overlaps = across[Index(x, y + dy, w)] != 0;
            }
            if (overlaps) {
                // Patches are numbered row by row. Every window pixel within the radius of a hole
                // pixel gets a number, which VoteAverage relies on when it indexes without
                // checking for -1.
                field.targetAt[Index(x, y, w)] = static_cast<std::int32_t>(field.targetX.size());
                field.targetX.push_back(x);
                field.targetY.push_back(y);
            }
        }
    }
    field.match.assign(field.targetX.size(), 0);
    field.distance.assign(field.targetX.size(), kFar);
    return field;
}

// Sum of squared feature differences over the part of the patch inside the window. A result below
// `limit` is exact; one at or above it may be a partial sum, which is enough to reject the
// candidate because the terms never shrink the sum.
std::int32_t PatchDistance(const FineLevel& level, int x, int y, std::int32_t centre, std::int32_t limit)
{
    const FeatureImage& window = level.window;
    const FeatureImage& source = level.source;
    const int cx = centre % source.width;
    const int cy = centre / source.width;
    const int x0 = std::max(-kPatchRadius, -x);
    const int x1 = std::min(kPatchRadius, window.width - 1 - x);
    const int y0 = std::max(-kPatchRadius, -y);
    const int y1 = std::min(kPatchRadius, window.height - 1 - y);
    std::int32_t sum = 0;
    if (level.wholePatches) {
        // Every pixel of a centre's patch lies inside the source area and is usable.
        const int n = (x1 - x0 + 1) * kFeatures;
        // Features are packed, so a patch row is one run of up to 7 x 8 = 56 values. There are no
        // bounds checks here, so `centre` must come from the level's centres.
        for (int dy = y0; dy <= y1; ++dy) {
            const std::int16_t* w = window.At(x + x0, y + dy);
            const std::int16_t* s = source.At(cx + x0, cy + dy);
            for (int i = 0; i < n; ++i) {
                const std::int32_t d = w[i] - s[i];
                sum += d * d;
            }
            if (sum >= limit) {
                return sum;
            }
        }
        return sum;
    }
    for (int dy = y0; dy <= y1; ++dy) {
        for (int dx = x0; dx <= x1; ++dx) {
            const int sx = cx + dx;
            const int sy = cy + dy;
            if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height || !level.usable[Index(sx, sy, source.width)]) {
                sum += kUnusablePixel;
                continue;
            }
            const std::int16_t* w = window.At(x + dx, y + dy);
            const std::int16_t* s = source.At(sx, sy);
            for (int i = 0; i < kFeatures; ++i) {
                const std::int32_t d = w[i] - s[i];
                sum += d * d;
            }
        }
        if (sum >= limit) {
            return sum;
        }
    }
    return sum;
}

void RandomMatches(const FineLevel& level, PatchField& field, std::uint64_t key, std::int64_t begin, std::int64_t end)
{
    for (std::int64_t t = begin; t < end; ++t) {
        field.match[t] = RandomCentre(level, key, static_cast<std::uint64_t>(t));
        // No distance is measured yet; SearchPass works it out from the match.
        field.distance[t] = kFar;
    }
}

void UpsampleMatches(const FineLevel& fine, const FineLevel& coarse, const PatchField& coarseField, PatchField& field,
                     std::uint64_t key, std::int64_t begin, std::int64_t end)
{
    const int sw = fine.source.width;
    const int sh = fine.source.height;
    for (std::int64_t t = begin; t < end; ++t) {
        const int x = field.targetX[t];
        const int y = field.targetY[t];
        const int qx = std::min(x / 2, coarse.window.width - 1);
        const int qy = std::min(y / 2, coarse.window.height - 1);
        const std::int32_t coarseTarget = coarseField.targetAt[Index(qx, qy, coarse.window.width)];
        std::int32_t centre = -1;
        if (coarseTarget >= 0) {
            const std::int32_t c = coarseField.match[coarseTarget];
            // The parity picks the same quarter of the coarse pixel on both sides: window x = 11
            // looks up coarse 5, and a match at coarse column 20 becomes 2 * 20 + 1 = 41.
            const int sx = 2 * (c % coarse.source.width) + x % 2;
            const int sy = 2 * (c / coarse.source.width) + y % 2;
            if (sx < sw && sy < sh && fine.isCentre[Index(sx, sy, sw)]) {
                centre = sy * sw + sx;
            }
        }
        // A doubled position can fall outside the source or on a pixel that is no centre; such a
        // patch starts from a random one.
        field.match[t] = centre >= 0 ? centre : RandomCentre(fine, key, static_cast<std::uint64_t>(t));
        field.distance[t] = kFar;
    }
}

// A positive `step` tries the matches of neighbours that far away; otherwise random positions are
// tried. Reading only `before` and writing only `after` keeps the result independent of the order
// in which patches are visited, so the two must be different fields.
void SearchPass(const FineLevel& level, const PatchField& before, PatchField& after, int step, std::uint64_t key,
                std::int64_t begin, std::int64_t end)
{
    const int w = level.window.width;
    const int h = level.window.height;
    const int sw = level.source.width;
    const int sh = level.source.height;
    for (std::int64_t t = begin; t < end; ++t) {
        const int x = before.targetX[t];
        const int y = before.targetY[t];
        std::int32_t best = before.match[t];
        // Measured afresh, as the window's features may have changed since the stored distance was
        // taken.
        std::int32_t bestDistance = PatchDistance(level, x, y, best, kFar);
        auto tryShifted = [&](std::int32_t c, int dx, int dy) {
            const int sx = c % sw + dx;
            const int sy = c / sw + dy;
            if (sx >= 0 && sy >= 0 && sx < sw && sy < sh && level.isCentre[Index(sx, sy, sw)]) {
                Try(level, x, y, sy * sw + sx, best, bestDistance);
            }
        };
        if (step > 0) {
            const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : dirs) {
                const int nx = x + d[0] * step;
                const int ny = y + d[1] * step;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                    continue;
                }
                const std::int32_t neighbour = before.targetAt[Index(nx, ny, w)];
                if (neighbour >= 0) {
                    // The shift undoes the offset between the patches: with step 4, a right-hand
                    // neighbour matched at (100, 50) suggests (96, 50).
                    tryShifted(before.match[neighbour], -d[0] * step, -d[1] * step);
                }
            }
        } else {
            // Each patch owns 64 draws. At most 31 halvings of an int radius use 62 and the global
            // candidates two more, so patches do not share draws; more candidates would need a
            // wider spacing.
            std::uint64_t draw = static_cast<std::uint64_t>(t) * 64;
            for (int radius = std::max(sw, sh); radius >= 1; radius /= 2) {
                // Radius 3 gives a remainder of 0 to 6 and so a shift of -3 to 3. The cast comes
                // first so that the subtraction is signed.
                const int dx = static_cast<int>(Draw(key, draw++) % (2 * radius + 1)) - radius;
                const int dy = static_cast<int>(Draw(key, draw++) % (2 * radius + 1)) - radius;
                // Later, smaller radii are centred on any better match found on the way.
                tryShifted(best, dx, dy);
            }
            for (int g = 0; g < kGlobalCandidates; ++g) {
                Try(level, x, y, RandomCentre(level, key, draw++), best, bestDistance);
            }
        }
        after.match[t] = best;
        after.distance[t] = bestDistance;
    }
}

// The upper quartile of the distance per pixel, which a few very bad matches barely move. It needs
// distances already measured by SearchPass.
float MatchSpread(const FineLevel& level, const PatchField& field)
{
    std::vector<float> perPixel(field.match.size());
    for (std::size_t t = 0; t < perPixel.size(); ++t) {
        perPixel[t] = float(field.distance[t]) / float(PatchPixels(level, field.targetX[t], field.targetY[t]));
    }
    if (perPixel.empty()) {
        return 1.0f;
    }
    auto quartile = perPixel.begin() + static_cast<std::ptrdiff_t>(perPixel.size() * 3 / 4);
    std::nth_element(perPixel.begin(), quartile, perPixel.end());
    // The floor of 1 keeps VoteAverage from dividing by zero when the matches are perfect.
    return std::max(*quartile, 1.0f);
}

// Writes only hole pixels of its own rows and reads colours only from the source, so separate row
// ranges do not affect each other. The gradients are left stale until UpdateGradients runs.
void VoteAverage(FineLevel& level, const PatchField& field, float spread, int rowBegin, int rowEnd)
{
    const int w = level.window.width;
    const int h = level.window.height;
    const int sw = level.source.width;
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!level.hole[Index(x, y, w)]) {
                continue;
            }
            float sum[kCarried] = {};
            float weights = 0;
            for (int py = std::max(0, y - kPatchRadius); py <= std::min(h - 1, y + kPatchRadius); ++py) {
                for (int px = std::max(0, x - kPatchRadius); px <= std::min(w - 1, x + kPatchRadius); ++px) {
                    const std::int32_t t = field.targetAt[Index(px, py, w)];
                    const std::int32_t c = field.match[t];
                    // Each covering patch votes with the source pixel at the same place within its
                    // match: a patch at column 10 matched to column 50 offers column 52 for x =
                    // 12.
                    const int sx = c % sw + (x - px);
                    const int sy = c / sw + (y - py);
                    if (sx < 0 || sy < 0 || sx >= sw || sy >= level.source.height || !level.usable[Index(sx, sy, sw)]) {
                        continue;
                    }
                    const float perPixel = float(field.distance[t]) / float(PatchPixels(level, px, py));
                    // Dividing by the patch's pixel count lets clipped patches compare fairly. A
                    // perfect match weighs 1, one at the spread about 0.61, one at four times the
                    // spread about 0.14.
                    const float weight = std::exp(-perPixel / (2.0f * spread));
                    const std::int16_t* s = level.source.At(sx, sy);
                    for (int ch = 0; ch < kCarried; ++ch) {
                        sum[ch] += weight * float(s[ch]);
                    }
                    weights += weight;
                }
            }
            // A pixel without any weighted vote keeps its former value.
            if (weights > 0) {
                std::int16_t* to = level.window.At(x, y);
                for (int ch = 0; ch < kCarried; ++ch) {
                    to[ch] = static_cast<std::int16_t>(std::lround(sum[ch] / weights));
                }
            }
        }
    }
}

} // namespace voska::fill::fine
