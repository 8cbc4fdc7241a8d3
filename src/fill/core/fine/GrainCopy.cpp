// The copy order comes from the job's seed and is walked on one thread, so that the bytes do not depend on the
// number of threads.
#include "fill/core/fine/GrainCopy.h"

#include "fill/core/Random.h"

#include <algorithm>

namespace voska::fill::fine {
namespace {

constexpr int kStencilRadius = 3;
constexpr int kMostNeighbours = 16;
// Copied neighbours offer where they came from: the eight nearest, as farther ones mostly offer the same places.
constexpr int kCoherenceNeighbours = 8;
// Thirty against a hundred: the same figures on the quality harness, a quarter less time.
constexpr int kRandomCandidates = 30;
// The low frequencies weigh as much as a pixel of the known surroundings, the texture (the scales' mean gradient
// size) half as much. On the quality harness's tuning half, without the texture term a wide hole in grass grew a
// smooth patch in its middle (texture ratio 0.60 against 0.82); with the low frequencies at half weight an arc
// drifted six pixels off its curve.
constexpr int kLowEighths = 8;
constexpr int kTextureEighths = 4;
// Where the low frequencies are compared: the pixel and four around it, two pixels away.
constexpr Point kLowPoints[] = {{0, 0}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}};

// A pixel's difference from its low frequencies. Surroundings are matched on it, so that a source area brighter
// or darker than the hole's surroundings does not favour its darkest or brightest grain.
std::int16_t Detail(std::uint8_t colour, std::int16_t low)
{
    return static_cast<std::int16_t>(colour - low);
}

// The chessboard distance of each unknown pixel to the nearest known one.
std::vector<int> Depths(const std::vector<std::uint8_t>& known, int w, int h)
{
    std::vector<int> depth(known.size(), 0);
    auto spread = [&](Point p, int d, std::vector<Point>& into) {
        for (int ny = std::max(p.y - 1, 0); ny <= std::min(p.y + 1, h - 1); ++ny) {
            for (int nx = std::max(p.x - 1, 0); nx <= std::min(p.x + 1, w - 1); ++nx) {
                const std::size_t i = static_cast<std::size_t>(ny) * w + nx;
                if (!known[i] && depth[i] == 0) {
                    depth[i] = d;
                    into.push_back({nx, ny});
                }
            }
        }
    };
    std::vector<Point> layer;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (known[static_cast<std::size_t>(y) * w + x]) {
                spread({x, y}, 1, layer);
            }
        }
    }
    std::vector<Point> next;
    for (int d = 2; !layer.empty(); ++d) {
        next.clear();
        for (const Point& p : layer) {
            spread(p, d, next);
        }
        layer.swap(next);
    }
    return depth;
}

} // namespace

GrainCopy::GrainCopy(const FillBuffers& b, const FineLevel& finest, const FeatureImage& knownLow, const PatchField& field,
                     std::uint64_t key)
    : m_b(b)
    , m_finest(finest)
    , m_field(field)
    , m_key(StreamKey(key, 2))
    , m_order(b.targets)
    , m_chosen(static_cast<std::size_t>(b.width) * b.height, -1)
    , m_colours(b.windowImage)
    , m_known(static_cast<std::size_t>(b.width) * b.height)
    , m_detail(static_cast<std::size_t>(b.width) * b.height * 3)
{
    for (std::size_t i = 0; i < m_known.size(); ++i) {
        m_known[i] = finest.hole[i] ? 0 : 1;
        const std::int16_t* low = knownLow.features.data() + i * kFeatures;
        for (int c = 0; c < 3; ++c) {
            m_detail[i * 3 + c] = Detail(b.windowImage[i * 3 + c], low[c]);
        }
    }
    const std::uint64_t orderKey = StreamKey(key, 1);
    for (std::uint64_t j = m_order.size(); j > 1; --j) {
        std::swap(m_order[j - 1], m_order[Draw(orderKey, j) % j]);
    }
    // Layer by layer from the border inwards, so that every pixel meets known surroundings; each layer in the
    // shuffled order. Copied in a random order, as the standard method does, the first pixels far inside met
    // none and took flat patches, which their neighbours then continued: texture ratio 0.82 against 0.88.
    const std::vector<int> depth = Depths(m_known, b.width, b.height);
    std::stable_sort(m_order.begin(), m_order.end(), [&](Point a, Point c) {
        return depth[static_cast<std::size_t>(a.y) * b.width + a.x] < depth[static_cast<std::size_t>(c.y) * b.width + c.x];
    });
    for (int dy = -kStencilRadius; dy <= kStencilRadius; ++dy) {
        for (int dx = -kStencilRadius; dx <= kStencilRadius; ++dx) {
            if (dx != 0 || dy != 0) {
                m_stencil.push_back({dx, dy});
            }
        }
    }
    std::stable_sort(m_stencil.begin(), m_stencil.end(),
                     [](Point a, Point c) { return a.x * a.x + a.y * a.y < c.x * c.x + c.y * c.y; });
}

std::int32_t GrainCopy::Distance(int x, int y, int sx, int sy, std::int32_t limit) const
{
    const int w = m_b.width;
    const int h = m_b.height;
    const int sw = m_b.sourceWidth;
    const int sh = m_b.sourceHeight;
    auto usable = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < sw && py < sh && m_finest.usable[static_cast<std::size_t>(py) * sw + px];
    };
    const std::int32_t* cost = m_b.cost.data() + kCostTableOffset;
    std::int32_t sum = 0;
    for (const Point& o : kLowPoints) {
        const int px = std::clamp(x + o.x, 0, w - 1);
        const int py = std::clamp(y + o.y, 0, h - 1);
        const int qx = sx + (px - x);
        const int qy = sy + (py - y);
        if (!usable(qx, qy)) {
            sum += kLowEighths * kUnusableCost / 8;
            continue;
        }
        const std::int16_t* fill = m_finest.window.At(px, py);
        const std::int16_t* source = m_finest.source.At(qx, qy);
        for (int c = 0; c < 3; ++c) {
            sum += kLowEighths * cost[std::clamp(fill[c] - source[c], -256, 255)] / 8;
        }
        for (int c = kTexture; c < kTexture + 2; ++c) {
            sum += kTextureEighths * cost[std::clamp(fill[c] - source[c], -256, 255)] / 8;
        }
        if (sum >= limit) {
            return sum;
        }
    }
    for (const Neighbour& n : m_neighbours) {
        if (sum >= limit) {
            return sum;
        }
        const int qx = sx + n.offset.x;
        const int qy = sy + n.offset.y;
        if (!usable(qx, qy)) {
            sum += kUnusableCost;
            continue;
        }
        const std::size_t q = static_cast<std::size_t>(qy) * sw + qx;
        for (int c = 0; c < 3; ++c) {
            sum += cost[std::clamp(n.detail[c] - Detail(m_b.sourceImage[q * 3 + c], m_finest.source.At(qx, qy)[c]), -256, 255)];
        }
    }
    return sum;
}

void GrainCopy::Copy(std::int64_t begin, std::int64_t end)
{
    const int w = m_b.width;
    const int h = m_b.height;
    const int sw = m_b.sourceWidth;
    const int sh = m_b.sourceHeight;
    for (std::int64_t k = begin; k < end; ++k) {
        const Point p = m_order[static_cast<std::size_t>(k)];
        const std::size_t i = static_cast<std::size_t>(p.y) * w + p.x;
        m_neighbours.clear();
        for (const Point& o : m_stencil) {
            const int nx = p.x + o.x;
            const int ny = p.y + o.y;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !m_known[static_cast<std::size_t>(ny) * w + nx]) {
                continue;
            }
            const std::int16_t* d = &m_detail[(static_cast<std::size_t>(ny) * w + nx) * 3];
            m_neighbours.push_back({o, {d[0], d[1], d[2]}});
            if (m_neighbours.size() == kMostNeighbours) {
                break;
            }
        }
        std::int32_t best = -1;
        std::int32_t bestDistance = kStartDistance;
        auto tryCandidate = [&](int sx, int sy) {
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) {
                return;
            }
            const std::int32_t c = sy * sw + sx;
            if (c == best || !m_finest.usable[static_cast<std::size_t>(c)]) {
                return;
            }
            const std::int32_t d = Distance(p.x, p.y, sx, sy, bestDistance);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        };
        // The scales' own choice, then the places the copied neighbours came from, then chance.
        const std::int32_t own = m_field.match[static_cast<std::size_t>(m_field.targetAt[i])];
        tryCandidate(own % sw, own / sw);
        for (int n = 0; n < kCoherenceNeighbours; ++n) {
            const Point& o = m_stencil[static_cast<std::size_t>(n)];
            const int nx = p.x + o.x;
            const int ny = p.y + o.y;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                continue;
            }
            const std::int32_t from = m_chosen[static_cast<std::size_t>(ny) * w + nx];
            if (from >= 0) {
                tryCandidate(from % sw - o.x, from / sw - o.y);
            }
        }
        const std::vector<std::int32_t>& centres = m_finest.centres;
        for (int r = 0; r < kRandomCandidates; ++r) {
            const std::int32_t c = centres[Draw(m_key, static_cast<std::uint64_t>(k) * kRandomCandidates + r + 1) % centres.size()];
            tryCandidate(c % sw, c / sw);
        }
        m_chosen[i] = best;
        const std::int16_t* low = m_finest.source.features.data() + static_cast<std::size_t>(best) * kFeatures;
        for (int c = 0; c < 3; ++c) {
            m_colours[i * 3 + c] = m_b.sourceImage[static_cast<std::size_t>(best) * 3 + c];
            m_detail[i * 3 + c] = Detail(m_colours[i * 3 + c], low[c]);
        }
        m_known[i] = 1;
    }
}

} // namespace voska::fill::fine
