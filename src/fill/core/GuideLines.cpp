// The strip along a guide line: the line resampled at one pixel, a chain of patches along its course in the hole,
// each chosen among the patches along its course outside by dynamic programming, so that neighbours agree where they
// overlap and the first and last agree with the pixels around the hole.
#include "fill/core/GuideLines.h"

#include "fill/core/FillBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>

namespace voska::fill {
namespace {

constexpr int kMinHalfWidth = 3;  // a line in an even area still carries the few pixels around it
constexpr int kMaxHalfWidth = 16;
constexpr int kEdgeContrast = 28; // a channel step that ends the structure across the line
constexpr int kEntryOffset = 3;   // the width is measured this far outside the hole, clear of its border
constexpr int kExtension = 32;    // samples beyond each end of a line, straight on, as more places to copy from
constexpr int kSourceReach = 96;  // samples either side of a crossing of the hole that may be copied

struct Sample {
    float x = 0;
    float y = 0;
    float nx = 0; // unit normal
    float ny = 0;
};

struct Curve {
    std::vector<Sample> samples;
    int ownBegin = 0; // the user's own line, [ownBegin, ownEnd); the rest is extension
    int ownEnd = 0;
};

// The line nearest to one pixel of the strip, and the pixel it copies there.
struct Claim {
    float closeness = 0; // distance from the line over the strip's half-width
    Point source;        // window coordinates
    int lines = 0;       // how many lines reach the pixel
};

Curve Resample(const GuideLine& line)
{
    Curve curve;
    std::vector<Sample>& s = curve.samples;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const float dx = float(line[k + 1].x - line[k].x);
        const float dy = float(line[k + 1].y - line[k].y);
        const float length = std::hypot(dx, dy);
        const int steps = int(std::ceil(length));
        for (int t = 0; t < steps; ++t) {
            const float f = float(t) / float(steps);
            s.push_back({float(line[k].x) + f * dx, float(line[k].y) + f * dy});
        }
    }
    if (s.empty()) {
        return curve; // every point the same
    }
    s.push_back({float(line.back().x), float(line.back().y)});
    auto extend = [](const Sample& from, const Sample& towards, int count, std::vector<Sample>& out) {
        const float dx = from.x - towards.x;
        const float dy = from.y - towards.y;
        const float length = std::max(1e-3f, std::hypot(dx, dy));
        for (int t = 1; t <= count; ++t) {
            out.push_back({from.x + float(t) * dx / length, from.y + float(t) * dy / length});
        }
    };
    const int reach = std::min<int>(4, int(s.size()) - 1);
    std::vector<Sample> before;
    extend(s.front(), s[std::size_t(reach)], kExtension, before);
    std::vector<Sample> after;
    extend(s.back(), s[s.size() - 1 - std::size_t(reach)], kExtension, after);
    std::reverse(before.begin(), before.end());
    curve.ownBegin = int(before.size());
    curve.ownEnd = curve.ownBegin + int(s.size());
    s.insert(s.begin(), before.begin(), before.end());
    s.insert(s.end(), after.begin(), after.end());
    // The tangent over a few samples, so that a corner of the polyline turns the normals gently.
    const int n = int(s.size());
    for (int i = 0; i < n; ++i) {
        const Sample& a = s[std::size_t(std::max(0, i - 3))];
        const Sample& b = s[std::size_t(std::min(n - 1, i + 3))];
        const float length = std::max(1e-3f, std::hypot(b.x - a.x, b.y - a.y));
        s[std::size_t(i)].nx = -(b.y - a.y) / length;
        s[std::size_t(i)].ny = (b.x - a.x) / length;
    }
    return curve;
}

Point Across(const Sample& s, float d)
{
    return {std::int32_t(std::lround(s.x + d * s.nx)), std::int32_t(std::lround(s.y + d * s.ny))};
}

class StripBuilder {
public:
    StripBuilder(FillBuffers& b, Point sourceOrigin)
        : m_b(b)
        , m_origin(sourceOrigin)
    {
    }

    void AddLine(const GuideLine& line)
    {
        const Curve curve = Resample(line);
        if (curve.samples.empty()) {
            return;
        }
        const int w = HalfWidth(curve);
        std::vector<int> copyFrom(curve.samples.size(), -1);
        const int n = int(curve.samples.size());
        for (int i = curve.ownBegin; i < curve.ownEnd;) {
            if (!TouchesHole(curve.samples[std::size_t(i)], w)) {
                ++i;
                continue;
            }
            int end = i;
            while (end < curve.ownEnd && TouchesHole(curve.samples[std::size_t(end)], w)) {
                ++end;
            }
            ChooseSources(curve, w, i, end, std::max(0, i - kSourceReach), std::min(n, end + kSourceReach), copyFrom);
            i = end;
        }
        ClaimPixels(curve, w, copyFrom);
    }

    // Writes the claimed pixels, row by row; those of more than one line first.
    std::vector<Point> Apply()
    {
        std::vector<std::size_t> pixels;
        for (const auto& [pixel, claim] : m_claims) {
            pixels.push_back(pixel);
        }
        std::sort(pixels.begin(), pixels.end());
        std::stable_partition(pixels.begin(), pixels.end(), [this](std::size_t p) { return m_claims.at(p).lines > 1; });
        std::vector<Point> strip;
        for (const std::size_t p : pixels) {
            const Point at{int(p % std::size_t(m_b.width)), int(p / std::size_t(m_b.width))};
            Write(at, m_claims.at(p).source);
            strip.push_back(at);
        }
        return strip;
    }

private:
    std::size_t Index(int x, int y) const { return std::size_t(y) * m_b.width + x; }
    bool InWindow(Point p) const { return p.x >= 0 && p.y >= 0 && p.x < m_b.width && p.y < m_b.height; }
    bool Hole(Point p) const { return InWindow(p) && m_b.windowMask[Index(p.x, p.y)] != 0; }
    bool Known(Point p) const { return InWindow(p) && m_b.windowMask[Index(p.x, p.y)] == 0; }
    // The line says where its structure comes from: any known pixel along it, unless the source area forbids it.
    // The default source area is a band beside the hole that a line across it would mostly miss.
    bool Usable(Point p) const
    {
        const int sx = p.x - m_origin.x;
        const int sy = p.y - m_origin.y;
        const bool inSource = sx >= 0 && sy >= 0 && sx < m_b.sourceWidth && sy < m_b.sourceHeight;
        return Known(p) && (!inSource || m_b.sourceAllowed[std::size_t(sy) * m_b.sourceWidth + sx] != 0);
    }
    const std::uint8_t* Colour(Point p) const { return &m_b.windowImage[Index(p.x, p.y) * 3]; }

    bool TouchesHole(const Sample& s, int w) const
    {
        for (int d = -w; d <= w; ++d) {
            if (Hole(Across(s, float(d)))) {
                return true;
            }
        }
        return false;
    }

    // How far across the line the structure reaches where the line enters and leaves the hole: the first step of
    // colour away from the line's own, on either side.
    int HalfWidth(const Curve& curve) const
    {
        int widest = 0;
        const int n = int(curve.samples.size());
        for (int i = 1; i < n; ++i) {
            const bool entering = Hole(Across(curve.samples[std::size_t(i)], 0)) && !Hole(Across(curve.samples[std::size_t(i - 1)], 0));
            const bool leaving = !Hole(Across(curve.samples[std::size_t(i)], 0)) && Hole(Across(curve.samples[std::size_t(i - 1)], 0));
            const int outside = entering ? i - kEntryOffset : leaving ? i - 1 + kEntryOffset : -1;
            if (outside >= 0 && outside < n) {
                widest = std::max(widest, StructureReach(curve.samples[std::size_t(outside)]));
            }
        }
        return std::clamp(widest + 1, kMinHalfWidth, kMaxHalfWidth);
    }

    int StructureReach(const Sample& s) const
    {
        const Point centre = Across(s, 0);
        if (!Known(centre)) {
            return 0;
        }
        int reach = 0;
        for (const int side : {-1, 1}) {
            for (int d = 1; d <= kMaxHalfWidth; ++d) {
                const Point p = Across(s, float(side * d));
                if (!Known(p)) {
                    break;
                }
                int step = 0;
                for (int c = 0; c < 3; ++c) {
                    step = std::max(step, std::abs(int(Colour(p)[c]) - int(Colour(centre)[c])));
                }
                if (step > kEdgeContrast) {
                    reach = std::max(reach, d);
                    break;
                }
            }
        }
        return reach;
    }

    // Picks, for the samples [first, end) that cross the hole, the sample each copies, among [lo, hi).
    void ChooseSources(const Curve& curve, int w, int first, int end, int lo, int hi, std::vector<int>& copyFrom) const
    {
        const int m = hi - lo;
        const int across = 2 * w + 1;
        const int h = std::max(4, w); // half a patch's length along the line
        std::vector<std::int16_t> colour(std::size_t(m) * across * 3, 0);
        std::vector<std::uint8_t> known(std::size_t(m) * across, 0);
        std::vector<std::uint8_t> usable(std::size_t(m), 1);
        // A patch that may be copied is usable throughout: its samples are consecutive among the usable ones.
        std::vector<int> compact(std::size_t(m), -1);
        for (int i = 0; i < m; ++i) {
            for (int d = -w; d <= w; ++d) {
                const Point p = Across(curve.samples[std::size_t(lo + i)], float(d));
                const std::size_t k = std::size_t(i) * across + std::size_t(d + w);
                known[k] = Known(p) ? 1 : 0;
                usable[std::size_t(i)] &= Usable(p) ? 1 : 0;
                if (known[k]) {
                    std::copy_n(Colour(p), 3, &colour[k * 3]);
                }
            }
        }
        // A label is a sample whose whole patch may be copied.
        std::vector<int> labels;
        for (int j = h; j + h < m; ++j) {
            if (std::all_of(usable.begin() + (j - h), usable.begin() + (j + h + 1), [](std::uint8_t u) { return u != 0; })) {
                labels.push_back(j);
            }
        }
        if (labels.empty()) {
            return; // nothing along the line to copy: the method fills it
        }
        int u = 0;
        for (int i = 0; i < m; ++i) {
            if (usable[std::size_t(i)]) {
                compact[std::size_t(i)] = u++;
            }
        }
        auto columnDistance = [&](int p, int q, bool onlyKnown) {
            std::int64_t sum = 0;
            for (int d = 0; d < across; ++d) {
                const std::size_t a = std::size_t(p) * across + std::size_t(d);
                const std::size_t b = std::size_t(q) * across + std::size_t(d);
                if (onlyKnown && !known[a]) {
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    const int diff = colour[a * 3 + std::size_t(c)] - colour[b * 3 + std::size_t(c)];
                    sum += diff * diff;
                }
            }
            return sum;
        };
        // Sums of distances between usable columns along diagonals, so that the overlap of two patches costs one
        // subtraction.
        std::vector<int> usableSample;
        for (int i = 0; i < m; ++i) {
            if (usable[std::size_t(i)]) {
                usableSample.push_back(i);
            }
        }
        std::vector<std::int64_t> diagonal(std::size_t(u) * u, 0);
        for (int p = 0; p < u; ++p) {
            for (int q = 0; q < u; ++q) {
                const std::int64_t before = p > 0 && q > 0 ? diagonal[std::size_t(p - 1) * u + std::size_t(q - 1)] : 0;
                diagonal[std::size_t(p) * u + std::size_t(q)]
                    = before + columnDistance(usableSample[std::size_t(p)], usableSample[std::size_t(q)], false);
            }
        }
        auto diagonalSum = [&](int sampleP, int sampleQ, int count) {
            const int p = compact[std::size_t(sampleP)];
            const int q = compact[std::size_t(sampleQ)];
            const std::int64_t last = diagonal[std::size_t(p + count - 1) * u + std::size_t(q + count - 1)];
            return last - (p > 0 && q > 0 ? diagonal[std::size_t(p - 1) * u + std::size_t(q - 1)] : 0);
        };

        std::vector<int> anchors;
        for (int a = first - lo; a < end - lo; a += h) {
            anchors.push_back(a);
        }
        if (anchors.back() != end - 1 - lo) {
            anchors.push_back(end - 1 - lo);
        }
        const std::size_t count = labels.size();
        std::vector<std::int64_t> cost(count);
        std::vector<std::int64_t> next(count);
        std::vector<std::int32_t> back(anchors.size() * count, 0);
        for (std::size_t k = 0; k < anchors.size(); ++k) {
            const int a = anchors[k];
            for (std::size_t l = 0; l < count; ++l) {
                std::int64_t fit = 0; // against the known pixels under the patch
                for (int t = -h; t <= h; ++t) {
                    if (a + t >= 0 && a + t < m) {
                        fit += columnDistance(a + t, labels[l] + t, true);
                    }
                }
                std::int64_t best = 0;
                if (k > 0) {
                    const int previous = anchors[k - 1];
                    const int overlapStart = a - h; // to previous + h
                    const int overlap = previous + h - overlapStart + 1;
                    best = std::numeric_limits<std::int64_t>::max();
                    for (std::size_t from = 0; from < count; ++from) {
                        const int p = labels[from] + overlapStart - previous;
                        const int q = labels[l] + overlapStart - a;
                        const std::int64_t total = cost[from] + diagonalSum(p, q, overlap);
                        if (total < best) {
                            best = total;
                            back[k * count + l] = std::int32_t(from);
                        }
                    }
                }
                next[l] = fit + best;
            }
            std::swap(cost, next);
        }
        std::size_t label = std::size_t(std::min_element(cost.begin(), cost.end()) - cost.begin());
        std::vector<int> chosen(anchors.size());
        for (std::size_t k = anchors.size(); k-- > 0;) {
            chosen[k] = labels[label];
            label = std::size_t(back[k * count + label]);
        }
        for (int s = first; s < end; ++s) {
            std::size_t k = 0;
            while (k + 1 < anchors.size() && std::abs(anchors[k + 1] + lo - s) < std::abs(anchors[k] + lo - s)) {
                ++k;
            }
            copyFrom[std::size_t(s)] = lo + chosen[k] + (s - lo - anchors[k]);
        }
    }

    // Every hole pixel within the half-width of the line, nearest to a sample that copies, takes the pixel as far
    // across the line at the sample copied.
    void ClaimPixels(const Curve& curve, int w, const std::vector<int>& copyFrom)
    {
        struct Nearest {
            float distance = 0;
            int sample = 0;
        };
        std::unordered_map<std::size_t, Nearest> nearest; // hole pixels near the line
        const int n = int(curve.samples.size());
        for (int i = 0; i < n; ++i) {
            const Sample& s = curve.samples[std::size_t(i)];
            const int cx = int(std::lround(s.x));
            const int cy = int(std::lround(s.y));
            for (int y = cy - w - 1; y <= cy + w + 1; ++y) {
                for (int x = cx - w - 1; x <= cx + w + 1; ++x) {
                    if (!Hole({x, y})) {
                        continue;
                    }
                    const float distance = std::hypot(float(x) - s.x, float(y) - s.y);
                    const auto [it, added] = nearest.try_emplace(Index(x, y), Nearest{distance, i});
                    if (!added && distance < it->second.distance) {
                        it->second = {distance, i};
                    }
                }
            }
        }
        for (const auto& [p, near] : nearest) {
            const int x = int(p % std::size_t(m_b.width));
            const int y = int(p / std::size_t(m_b.width));
            const int i = near.sample;
            const Sample& s = curve.samples[std::size_t(i)];
            const float d = (float(x) - s.x) * s.nx + (float(y) - s.y) * s.ny;
            if (copyFrom[std::size_t(i)] < 0 || std::abs(d) > float(w) + 0.5f) {
                continue;
            }
            const Point source = Across(curve.samples[std::size_t(copyFrom[std::size_t(i)])], std::clamp(d, -float(w), float(w)));
            if (!Usable(source)) {
                continue;
            }
            const float closeness = std::abs(d) / float(w);
            Claim& claim = m_claims.try_emplace(p, Claim{closeness, source, 0}).first->second;
            if (closeness < claim.closeness) {
                claim.closeness = closeness;
                claim.source = source;
            }
            ++claim.lines;
        }
    }

    void Write(Point at, Point source)
    {
        const std::size_t i = Index(at.x, at.y);
        std::copy_n(Colour(source), 3, &m_b.windowImage[i * 3]);
        m_b.windowMask[i] = 0;
        PixelState& state = m_b.states[i];
        state.known = 1;
        state.filled = 1;
        state.sourceX = source.x - m_origin.x;
        state.sourceY = source.y - m_origin.y;
    }

    FillBuffers& m_b;
    Point m_origin;
    std::unordered_map<std::size_t, Claim> m_claims; // by window pixel index
};

} // namespace

bool LineMeetsMask(const GuideLine& line, const std::uint8_t* mask, int width, int height, std::ptrdiff_t stride)
{
    const Curve curve = Resample(line);
    for (int i = curve.ownBegin; i < curve.ownEnd; ++i) {
        const Point p = Across(curve.samples[std::size_t(i)], 0);
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height && mask[p.y * stride + p.x] != 0) {
            return true;
        }
    }
    return false;
}

std::vector<Point> FillGuideStrips(FillBuffers& b, const std::vector<GuideLine>& lines, Point sourceOrigin)
{
    StripBuilder builder(b, sourceOrigin);
    for (const GuideLine& line : lines) {
        builder.AddLine(line);
    }
    return builder.Apply();
}

} // namespace voska::fill
