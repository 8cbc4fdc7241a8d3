// The naive fill: stopping the search early can never change which candidate is the first strict minimum.
#include "ReferenceFill.h"

#include "fill/core/CostTable.h"
#include "fill/core/Random.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace voska::fill::test {

// Fills the holes of a scene pixel by pixel in a seeded order, copying to each target the source
// pixel whose surroundings match best. Every candidate gets its full distance, and the result of
// each pixel feeds the next ones through the window image, the known and filled flags and
// sourceOf. If there is a target, the scene must have at least one usable source position, because
// draws are reduced modulo the length of that list.
ReferenceResult ReferenceFill(const Scene& scene, std::uint64_t seed)
{
    const Rect w = scene.window;
    const Rect s = scene.source;
    ReferenceResult out;
    out.windowImage.resize(static_cast<std::size_t>(w.width) * w.height * 3);
    out.sourceOf.resize(static_cast<std::size_t>(w.width) * w.height);
    std::vector<char> known(static_cast<std::size_t>(w.width) * w.height);
    std::vector<char> filled(known.size());
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w.width + x;
            for (int ch = 0; ch < 3; ++ch) {
                out.windowImage[i * 3 + ch] = ScenePixel(scene, w.x + x, w.y + y, ch);
            }
            known[i] = !InHole(scene, w.x + x, w.y + y);
            if (!known[i]) {
                out.order.push_back({x, y});
            }
        }
    }
    std::vector<Point> sources;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (!SourceForbidden(scene, s.x + x, s.y + y)) {
                sources.push_back({x, y});
            }
        }
    }
    auto usable = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < s.width && y < s.height && !SourceForbidden(scene, s.x + x, s.y + y);
    };

    std::vector<Point> offsets;
    const int a = std::min(s.width, w.width);
    const int h = std::min(s.height, w.height);
    // Offsets reach only as far as both areas do: a 2 x 2 source allows -1 to 1 each way, so a
    // neighbourhood has at most 9 pixels.
    for (int dy = -(h - 1); dy <= h - 1; ++dy) {
        for (int dx = -(a - 1); dx <= a - 1; ++dx) {
            offsets.push_back({dx, dy});
        }
    }
    // Stability fixes the order of equal distances to row by row: (0, -1), (-1, 0), (1, 0), (0,
    // 1). Another order would change which neighbours are taken.
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](Point p, Point q) { return p.x * p.x + p.y * p.y < q.x * q.x + q.y * q.y; });
    const CostTable cost = BuildCostTable();

    const std::uint64_t shuffleKey = StreamKey(seed, 0);
    const std::size_t n = out.order.size();
    for (std::size_t j = 0; j < n; ++j) {
        std::swap(out.order[j], out.order[Draw(shuffleKey, j) % n]);
    }

    struct Neighbour {
        Point offset;
        std::size_t index;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const Point t = out.order[k];
        // Marking the target known first puts it at hood[0], through offset (0, 0). Its old colour
        // belongs to the object, so distance skips it.
        known[static_cast<std::size_t>(t.y) * w.width + t.x] = 1;
        std::vector<Neighbour> hood;
        for (const Point& o : offsets) {
            const int px = t.x + o.x;
            const int py = t.y + o.y;
            if (px >= 0 && py >= 0 && px < w.width && py < w.height
                && known[static_cast<std::size_t>(py) * w.width + px]) {
                hood.push_back({o, static_cast<std::size_t>(py) * w.width + px});
                if (hood.size() == 16) {
                    break;
                }
            }
        }
        auto distance = [&](Point c) {
            std::int64_t sum = 0;
            for (std::size_t i = 0; i < hood.size(); ++i) {
                const int px = c.x + hood[i].offset.x;
                const int py = c.y + hood[i].offset.y;
                if (!usable(px, py)) {
                    sum += 196608;
                } else if (i != 0) {
                    for (int ch = 0; ch < 3; ++ch) {
                        const int d = out.windowImage[hood[i].index * 3 + ch] - ScenePixel(scene, s.x + px, s.y + py, ch);
                        // Differences run from -255 to 255, so adding 256 gives indexes 1 to 511.
                        sum += cost[d + 256];
                    }
                }
            }
            return sum;
        };
        std::vector<Point> candidates;
        for (const Neighbour& nb : hood) {
            if (!filled[nb.index]) {
                continue;
            }
            // Continues the patch a filled neighbour came from: if the one at offset (-1, 0) was
            // taken from (12, 7), the candidate is (13, 7). Neighbours known from the start have
            // no source and are skipped.
            const Point c{out.sourceOf[nb.index].x - nb.offset.x, out.sourceOf[nb.index].y - nb.offset.y};
            const bool tried = std::any_of(candidates.begin(), candidates.end(),
                                           [&](Point p) { return p.x == c.x && p.y == c.y; });
            if (usable(c.x, c.y) && !tried) {
                candidates.push_back(c);
            }
        }
        // Stream 0 belongs to the shuffle, so pixel k draws from stream k + 1.
        const std::uint64_t key = StreamKey(seed, k + 1);
        for (int j = 0; j < 500; ++j) {
            candidates.push_back(sources[Draw(key, j) % sources.size()]);
        }
        // Only a strictly smaller sum replaces the best, so the earliest of equals wins and
        // repeated draws do no harm. With no known context every sum is 0 for the first target,
        // and its first draw is taken.
        Point best = candidates[0];
        std::int64_t bestSum = distance(best);
        for (const Point& c : candidates) {
            const std::int64_t sum = distance(c);
            if (sum < bestSum) {
                bestSum = sum;
                best = c;
            }
        }
        const std::size_t ti = static_cast<std::size_t>(t.y) * w.width + t.x;
        for (int ch = 0; ch < 3; ++ch) {
            out.windowImage[ti * 3 + ch] = ScenePixel(scene, s.x + best.x, s.y + best.y, ch);
        }
        filled[ti] = 1;
        out.sourceOf[ti] = best;
    }
    return out;
}

} // namespace voska::fill::test
