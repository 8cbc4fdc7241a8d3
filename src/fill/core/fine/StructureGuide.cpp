// Edges are found where they meet the hole: known pixels beside it with a strong gradient of one direction
// around them (the structure tensor over a small square). Their luminance is smoothed first, over known pixels
// only, so that grain and a stray pixel do not count as edges.
#include "fill/core/fine/StructureGuide.h"

#include "fill/core/fine/FineLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace voska::fill::fine {
namespace {

constexpr int kTensorRadius = 5;
constexpr int kPeakRadius = 4;      // one edge crossing per this distance along the border
constexpr double kMinStrength = 6;  // mean gradient, in grey levels per pixel, of an edge worth continuing
constexpr double kMinCoherence = 0.6;
constexpr double kMinEntry = 0.4;   // cosine between an edge and the hole's inward normal: it enters, not skirts
constexpr double kMinAlignment = 0.75; // cosine between each end's direction and the line joining the two ends
constexpr double kMinContrast = 20; // colour distance between an edge's two sides
constexpr double kSideDistance = 4;
constexpr std::size_t kMostCrossings = 200;

struct Vec {
    double x = 0;
    double y = 0;
};

struct Crossing {
    int x = 0;
    int y = 0;
    Vec tangent; // along the edge, into the hole
    std::array<double, 3> left{};  // colour on the left of the tangent
    std::array<double, 3> right{};
    double strength = 0; // an edge's gradient at the crossing; a line's colour distance from its sides
    // A thin line (a stem, a wire, a vein) has its own colour along it, unlike either side.
    bool line = false;
    std::array<double, 3> centre{};
    double halfWidth = 0;
};

class Window {
public:
    Window(const std::uint8_t* image, const std::uint8_t* hole, int width, int height)
        : image(image)
        , hole(hole)
        , width(width)
        , height(height)
    {
    }

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
    bool Known(int x, int y) const { return Inside(x, y) && hole[Index(x, y)] == 0; }
    bool InHole(int x, int y) const { return Inside(x, y) && hole[Index(x, y)] != 0; }

    const std::uint8_t* image;
    const std::uint8_t* hole;
    int width;
    int height;
};

// Luminance blurred by a 5 x 5 binomial over known pixels; hole pixels get 0.
std::vector<float> SmoothLuminance(const Window& w)
{
    static constexpr float kTaps[5] = {1, 4, 6, 4, 1};
    const std::size_t n = static_cast<std::size_t>(w.width) * w.height;
    std::vector<float> lum(n);
    std::vector<float> across(n);
    std::vector<float> weightAcross(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = w.image + i * 3;
        lum[i] = w.hole[i] ? 0.0f : 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            float sum = 0;
            float weight = 0;
            for (int k = -2; k <= 2; ++k) {
                if (w.Known(x + k, y)) {
                    sum += kTaps[k + 2] * lum[w.Index(x + k, y)];
                    weight += kTaps[k + 2];
                }
            }
            across[w.Index(x, y)] = sum;
            weightAcross[w.Index(x, y)] = weight;
        }
    }
    std::vector<float> smooth(n, 0.0f);
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            if (!w.Known(x, y)) {
                continue;
            }
            float sum = 0;
            float weight = 0;
            for (int k = -2; k <= 2; ++k) {
                if (w.Inside(x, y + k)) {
                    sum += kTaps[k + 2] * across[w.Index(x, y + k)];
                    weight += kTaps[k + 2] * weightAcross[w.Index(x, y + k)];
                }
            }
            smooth[w.Index(x, y)] = weight > 0 ? sum / weight : 0.0f;
        }
    }
    return smooth;
}

// Half the difference of the two neighbours, or the one-sided difference beside the hole.
Vec Gradient(const Window& w, const std::vector<float>& lum, int x, int y)
{
    auto along = [&](int dx, int dy) {
        const bool back = w.Known(x - dx, y - dy);
        const bool ahead = w.Known(x + dx, y + dy);
        const float here = lum[w.Index(x, y)];
        if (back && ahead) {
            return 0.5 * (lum[w.Index(x + dx, y + dy)] - lum[w.Index(x - dx, y - dy)]);
        }
        if (ahead) {
            return double(lum[w.Index(x + dx, y + dy)] - here);
        }
        return back ? double(here - lum[w.Index(x - dx, y - dy)]) : 0.0;
    };
    return {along(1, 0), along(0, 1)};
}

// Mean colour of the known pixels of the 3 x 3 square around (x, y); false when there is none.
bool SideColour(const Window& w, double x, double y, std::array<double, 3>& colour)
{
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    colour = {0, 0, 0};
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (w.Known(cx + dx, cy + dy)) {
                const std::uint8_t* p = w.image + w.Index(cx + dx, cy + dy) * 3;
                for (int c = 0; c < 3; ++c) {
                    colour[c] += p[c];
                }
                ++n;
            }
        }
    }
    for (double& c : colour) {
        c /= std::max(n, 1);
    }
    return n > 0;
}

double ColourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Whether a thin line crosses at the back point: its colour there stands out from both sides. Sets the crossing's
// line colour, width and strength.
bool SeeLine(const Window& w, double backX, double backY, const Vec& left, Crossing& crossing)
{
    std::array<double, 3> farther;
    if (!SideColour(w, backX, backY, crossing.centre)
        || !SideColour(w, backX - kSideDistance * crossing.tangent.x, backY - kSideDistance * crossing.tangent.y, farther)) {
        return false;
    }
    // On an edge the back point has a colour between the sides'; a line's stands out from both, and keeps its
    // colour farther back, where a spot of texture would not.
    const double standsOut = std::min(ColourDistance(crossing.centre, crossing.left), ColourDistance(crossing.centre, crossing.right));
    if (standsOut < kMinContrast || standsOut < 0.75 * ColourDistance(crossing.left, crossing.right)
        || ColourDistance(farther, crossing.centre) > 0.5 * standsOut) {
        return false;
    }
    // Its width: the known pixels across it that are nearer its colour than the sides'.
    int width = 1;
    for (const int direction : {-1, 1}) {
        for (int k = 1; k < kSideDistance; ++k) {
            const int px = static_cast<int>(std::lround(backX + direction * k * left.x));
            const int py = static_cast<int>(std::lround(backY + direction * k * left.y));
            if (!w.Known(px, py)) {
                break;
            }
            const std::uint8_t* p = w.image + w.Index(px, py) * 3;
            const std::array<double, 3> here{double(p[0]), double(p[1]), double(p[2])};
            if (ColourDistance(here, crossing.centre) >= std::min(ColourDistance(here, crossing.left), ColourDistance(here, crossing.right))) {
                break;
            }
            ++width;
        }
    }
    crossing.line = true;
    crossing.halfWidth = 0.5 * width;
    crossing.strength = standsOut;
    return true;
}

std::vector<Crossing> FindCrossings(const Window& w)
{
    const std::vector<float> lum = SmoothLuminance(w);
    std::vector<float> strength(static_cast<std::size_t>(w.width) * w.height, 0.0f);
    std::vector<float> lineStrength(strength.size(), 0.0f);
    std::vector<Crossing> found;
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            if (!w.Known(x, y) || !(w.InHole(x - 1, y) || w.InHole(x + 1, y) || w.InHole(x, y - 1) || w.InHole(x, y + 1))) {
                continue;
            }
            double xx = 0;
            double xy = 0;
            double yy = 0;
            int n = 0;
            for (int dy = -kTensorRadius; dy <= kTensorRadius; ++dy) {
                for (int dx = -kTensorRadius; dx <= kTensorRadius; ++dx) {
                    if (w.Known(x + dx, y + dy)) {
                        const Vec g = Gradient(w, lum, x + dx, y + dy);
                        xx += g.x * g.x;
                        xy += g.x * g.y;
                        yy += g.y * g.y;
                        ++n;
                    }
                }
            }
            const double root = std::sqrt((xx - yy) * (xx - yy) + 4 * xy * xy);
            const double major = 0.5 * (xx + yy + root);
            const double minor = 0.5 * (xx + yy - root);
            const double coherence = major > 0 ? (major - minor) / (major + minor) : 0.0;
            const double mean = std::sqrt(major / std::max(n, 1));
            if (mean < kMinStrength || coherence < kMinCoherence) {
                continue;
            }
            // The edge runs across the gradient's main direction.
            const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
            Vec tangent{-std::sin(angle), std::cos(angle)};
            Vec inward;
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    if (w.InHole(x + dx, y + dy)) {
                        inward.x += dx;
                        inward.y += dy;
                    }
                }
            }
            const double inwardLength = std::hypot(inward.x, inward.y);
            double entry = inwardLength > 0 ? (tangent.x * inward.x + tangent.y * inward.y) / inwardLength : 0.0;
            if (entry < 0) {
                tangent = {-tangent.x, -tangent.y};
                entry = -entry;
            }
            if (entry < kMinEntry) {
                continue;
            }
            // The tensor's mean hardly changes across the edge; the gradient here peaks on it.
            const Vec here = Gradient(w, lum, x, y);
            Crossing crossing{x, y, tangent, {}, {}, std::hypot(here.x, here.y)};
            // Both sides are sampled a little back from the hole, where they are known.
            const Vec left{-tangent.y, tangent.x};
            const double backX = x - kSideDistance * tangent.x;
            const double backY = y - kSideDistance * tangent.y;
            if (!SideColour(w, backX + kSideDistance * left.x, backY + kSideDistance * left.y, crossing.left)
                || !SideColour(w, backX - kSideDistance * left.x, backY - kSideDistance * left.y, crossing.right)) {
                continue;
            }
            if (!SeeLine(w, backX, backY, left, crossing) && ColourDistance(crossing.left, crossing.right) < kMinContrast) {
                continue;
            }
            (crossing.line ? lineStrength : strength)[w.Index(x, y)] = static_cast<float>(crossing.strength);
            found.push_back(crossing);
        }
    }
    // One crossing per edge: the strongest of its neighbourhood along the border, the first of equals.
    std::vector<Crossing> peaks;
    for (const Crossing& c : found) {
        bool peak = true;
        for (int dy = -kPeakRadius; dy <= kPeakRadius && peak; ++dy) {
            for (int dx = -kPeakRadius; dx <= kPeakRadius && peak; ++dx) {
                if (!w.Inside(c.x + dx, c.y + dy) || (dx == 0 && dy == 0)) {
                    continue;
                }
                const float other = (c.line ? lineStrength : strength)[w.Index(c.x + dx, c.y + dy)];
                const float own = static_cast<float>(c.strength);
                const bool earlier = dy < 0 || (dy == 0 && dx < 0);
                peak = other < own || (other == own && !earlier);
            }
        }
        if (peak) {
            peaks.push_back(c);
        }
    }
    std::stable_sort(peaks.begin(), peaks.end(), [](const Crossing& a, const Crossing& b) { return a.strength > b.strength; });
    if (peaks.size() > kMostCrossings) {
        peaks.resize(kMostCrossings);
    }
    return peaks;
}

struct Pair {
    std::size_t a = 0;
    std::size_t b = 0;
    double cost = 0;
};

// Pairs whose directions point at each other and whose sides match: the left of one is the right of the other,
// as seen going through the hole. The best pairs first, each crossing in one pair at most.
std::vector<Pair> PairCrossings(const std::vector<Crossing>& crossings)
{
    std::vector<Pair> candidates;
    for (std::size_t a = 0; a < crossings.size(); ++a) {
        for (std::size_t b = a + 1; b < crossings.size(); ++b) {
            const Crossing& p = crossings[a];
            const Crossing& q = crossings[b];
            const double dx = q.x - p.x;
            const double dy = q.y - p.y;
            const double length = std::hypot(dx, dy);
            if (length < 2) {
                continue;
            }
            const double alignA = (p.tangent.x * dx + p.tangent.y * dy) / length;
            const double alignB = -(q.tangent.x * dx + q.tangent.y * dy) / length;
            if (alignA < kMinAlignment || alignB < kMinAlignment) {
                continue;
            }
            if (p.line != q.line) {
                continue;
            }
            // A line has one colour along it and the same on both sides; an edge's left is the other's right.
            const double sides = 0.5 * (ColourDistance(p.left, q.right) + ColourDistance(p.right, q.left));
            const double mismatch = p.line ? 0.5 * (ColourDistance(p.centre, q.centre) + sides) : sides;
            const double contrast = p.line ? std::min(p.strength, q.strength)
                                           : std::min(ColourDistance(p.left, p.right), ColourDistance(q.left, q.right));
            if (mismatch > 0.5 * contrast) {
                continue;
            }
            candidates.push_back({a, b, mismatch / contrast + (2 - alignA - alignB)});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Pair& l, const Pair& r) { return l.cost < r.cost; });
    std::vector<bool> used(crossings.size(), false);
    std::vector<Pair> pairs;
    for (const Pair& pair : candidates) {
        if (!used[pair.a] && !used[pair.b]) {
            used[pair.a] = used[pair.b] = true;
            pairs.push_back(pair);
        }
    }
    return pairs;
}

// Follows the cubic that leaves `p` along its direction and reaches `q` along the reverse of q's. An edge's
// curve marks the hole pixels under it in `wall`; a line's paints those within its half width in its colour,
// which changes from one end's to the other's, and marks them in `painted`.
void DrawCurve(const Window& w, const Crossing& p, const Crossing& q, std::vector<std::uint8_t>& wall,
               std::vector<std::uint8_t>& painted, std::vector<float>& colours)
{
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    const int steps = static_cast<int>(std::ceil(length * 4));
    for (int i = 0; i <= steps; ++i) {
        const double s = double(i) / steps;
        const double h00 = 2 * s * s * s - 3 * s * s + 1;
        const double h10 = s * s * s - 2 * s * s + s;
        const double h01 = -2 * s * s * s + 3 * s * s;
        const double h11 = s * s * s - s * s;
        const double x = h00 * p.x + h10 * length * p.tangent.x + h01 * q.x - h11 * length * q.tangent.x;
        const double y = h00 * p.y + h10 * length * p.tangent.y + h01 * q.y - h11 * length * q.tangent.y;
        if (!p.line) {
            const int px = static_cast<int>(std::lround(x));
            const int py = static_cast<int>(std::lround(y));
            if (w.InHole(px, py)) {
                wall[w.Index(px, py)] = 1;
            }
            continue;
        }
        const double radius = (1 - s) * p.halfWidth + s * q.halfWidth;
        const int reach = static_cast<int>(std::ceil(radius));
        for (int py = static_cast<int>(std::floor(y)) - reach; py <= static_cast<int>(std::ceil(y)) + reach; ++py) {
            for (int px = static_cast<int>(std::floor(x)) - reach; px <= static_cast<int>(std::ceil(x)) + reach; ++px) {
                if (!w.InHole(px, py) || std::hypot(px - x, py - y) > radius) {
                    continue;
                }
                painted[w.Index(px, py)] = 1;
                for (int c = 0; c < 3; ++c) {
                    colours[w.Index(px, py) * 3 + c] = static_cast<float>((1 - s) * p.centre[c] + s * q.centre[c]);
                }
            }
        }
    }
}

// Fills the hole from its border inwards, each layer with the mean of its already filled 4-neighbours; pixels
// with `blocked` set neither take nor give a colour.
void PeelInwards(const Window& w, std::vector<float>& colours, std::vector<std::uint8_t>& filled,
                 const std::vector<std::uint8_t>& blocked, const std::atomic<bool>* stop)
{
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    auto open = [&](int x, int y) { return w.Inside(x, y) && !filled[w.Index(x, y)] && !blocked[w.Index(x, y)]; };
    std::vector<std::uint8_t> queued(filled.size(), 0);
    std::vector<std::size_t> layer;
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            const std::size_t i = w.Index(x, y);
            if (filled[i] && !blocked[i]) {
                for (const auto& step : kSteps) {
                    if (open(x + step[0], y + step[1]) && !queued[w.Index(x + step[0], y + step[1])]) {
                        queued[w.Index(x + step[0], y + step[1])] = 1;
                        layer.push_back(w.Index(x + step[0], y + step[1]));
                    }
                }
            }
        }
    }
    std::vector<std::size_t> next;
    std::vector<float> values;
    while (!layer.empty() && !Stopped(stop)) {
        values.assign(layer.size() * 3, 0.0f);
        for (std::size_t k = 0; k < layer.size(); ++k) {
            const int x = static_cast<int>(layer[k] % w.width);
            const int y = static_cast<int>(layer[k] / w.width);
            int n = 0;
            for (const auto& step : kSteps) {
                const int nx = x + step[0];
                const int ny = y + step[1];
                if (w.Inside(nx, ny) && filled[w.Index(nx, ny)] && !blocked[w.Index(nx, ny)]) {
                    for (int c = 0; c < 3; ++c) {
                        values[k * 3 + c] += colours[w.Index(nx, ny) * 3 + c];
                    }
                    ++n;
                }
            }
            for (int c = 0; c < 3; ++c) {
                values[k * 3 + c] /= static_cast<float>(n); // a queued pixel has a filled neighbour
            }
        }
        next.clear();
        for (std::size_t k = 0; k < layer.size(); ++k) {
            filled[layer[k]] = 1;
            std::copy_n(&values[k * 3], 3, &colours[layer[k] * 3]);
        }
        for (const std::size_t i : layer) {
            const int x = static_cast<int>(i % w.width);
            const int y = static_cast<int>(i / w.width);
            for (const auto& step : kSteps) {
                if (open(x + step[0], y + step[1]) && !queued[w.Index(x + step[0], y + step[1])]) {
                    queued[w.Index(x + step[0], y + step[1])] = 1;
                    next.push_back(w.Index(x + step[0], y + step[1]));
                }
            }
        }
        layer.swap(next);
    }
}

} // namespace

StructureGuess StructureGuide(const std::uint8_t* image, const std::uint8_t* hole, int width, int height,
                              const std::atomic<bool>* stop)
{
    const Window w(image, hole, width, height);
    const std::size_t n = static_cast<std::size_t>(width) * height;
    std::vector<float> colours(n * 3);
    for (std::size_t i = 0; i < n * 3; ++i) {
        colours[i] = image[i];
    }
    const std::vector<Crossing> crossings = FindCrossings(w);
    std::vector<std::uint8_t> wall(n, 0);
    std::vector<std::uint8_t> painted(n, 0);
    const std::vector<Pair> pairs = PairCrossings(crossings);
    for (const Pair& pair : pairs) {
        DrawCurve(w, crossings[pair.a], crossings[pair.b], wall, painted, colours);
    }
    std::vector<std::uint8_t> filled(n);
    std::vector<std::uint8_t> blocked(n);
    for (std::size_t i = 0; i < n; ++i) {
        filled[i] = hole[i] && !painted[i] ? 0 : 1;
        blocked[i] = wall[i] | painted[i];
    }
    // The parts between the curves and lines from their own borders; then the curves and whatever no border
    // reached.
    PeelInwards(w, colours, filled, blocked, stop);
    PeelInwards(w, colours, filled, std::vector<std::uint8_t>(n, 0), stop);
    if (Stopped(stop)) {
        return {};
    }
    StructureGuess guess{std::vector<std::uint8_t>(n * 3), !pairs.empty()};
    for (std::size_t i = 0; i < n * 3; ++i) {
        guess.image[i] = static_cast<std::uint8_t>(std::clamp(std::lround(colours[i]), 0L, 255L));
    }
    return guess;
}

} // namespace voska::fill::fine
