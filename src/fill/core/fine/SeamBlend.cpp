// The correction is harmonic inside the hole; at each edge between a hole pixel and a known one it equals the
// known colour less the colour the hole pixel's patch would have put there. Solved by preconditioned conjugate
// gradients on the hole's pixels, one colour channel at a time.
#include "fill/core/fine/SeamBlend.h"

#include "fill/core/fine/FineLevel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace voska::fill::fine {
namespace {

constexpr int kMaxIterations = 1000;
constexpr double kTolerance = 1e-3; // of the residual's length against the boundary terms'

struct HoleGraph {
    std::vector<std::array<std::int32_t, 4>> neighbours; // hole neighbours' indices, -1 for none
    std::vector<float> degree;                           // neighbours inside the window
    std::vector<std::array<float, 3>> boundary;          // sum of the corrections required at known neighbours
};

HoleGraph BuildGraph(const FillBuffers& b, const std::vector<std::int32_t>& chosen,
                     const std::vector<std::uint8_t>& colours)
{
    const int w = b.width;
    const int h = b.height;
    std::vector<std::int32_t> holeIndex(static_cast<std::size_t>(w) * h, -1);
    for (std::size_t k = 0; k < b.targets.size(); ++k) {
        holeIndex[PixelIndex(b.targets[k].x, b.targets[k].y, w)] = static_cast<std::int32_t>(k);
    }
    HoleGraph graph;
    graph.neighbours.resize(b.targets.size());
    graph.degree.resize(b.targets.size());
    graph.boundary.resize(b.targets.size());
    constexpr int kFourNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (std::size_t k = 0; k < b.targets.size(); ++k) {
        const Point p = b.targets[k];
        const std::size_t pi = PixelIndex(p.x, p.y, w);
        const int sx = chosen[pi] % b.sourceWidth;
        const int sy = chosen[pi] / b.sourceWidth;
        std::array<float, 3> sum = {0, 0, 0};
        int degree = 0;
        for (int n = 0; n < 4; ++n) {
            const int qx = p.x + kFourNeighbours[n][0];
            const int qy = p.y + kFourNeighbours[n][1];
            graph.neighbours[k][n] = -1;
            if (qx < 0 || qy < 0 || qx >= w || qy >= h) {
                continue; // the window's edge: no condition
            }
            ++degree;
            const std::size_t qi = PixelIndex(qx, qy, w);
            if (holeIndex[qi] >= 0) {
                graph.neighbours[k][n] = holeIndex[qi];
                continue;
            }
            // The patch's own pixel beside the copied one, when the source area holds it.
            const int ox = sx + kFourNeighbours[n][0];
            const int oy = sy + kFourNeighbours[n][1];
            const bool inside = ox >= 0 && oy >= 0 && ox < b.sourceWidth && oy < b.sourceHeight;
            const std::size_t o = inside ? PixelIndex(ox, oy, b.sourceWidth) : std::size_t(chosen[pi]);
            const std::uint8_t* copied = &b.sourceImage[static_cast<std::size_t>(chosen[pi]) * 3];
            const std::uint8_t* beside = &b.sourceImage[o * 3];
            for (int c = 0; c < 3; ++c) {
                const float predicted = float(colours[pi * 3 + c]) + float(beside[c]) - float(copied[c]);
                sum[c] += float(b.windowImage[qi * 3 + c]) - predicted;
            }
        }
        graph.degree[k] = float(std::max(degree, 1));
        graph.boundary[k] = sum;
    }
    return graph;
}

// (degree - adjacency) x
void Apply(const HoleGraph& graph, const std::vector<double>& x, std::vector<double>& out)
{
    for (std::size_t k = 0; k < x.size(); ++k) {
        double v = graph.degree[k] * x[k];
        for (const std::int32_t n : graph.neighbours[k]) {
            v -= n >= 0 ? x[static_cast<std::size_t>(n)] : 0.0;
        }
        out[k] = v;
    }
}

double Dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        sum += a[k] * b[k];
    }
    return sum;
}

// Solves (degree - adjacency) x = rhs.
bool Solve(const HoleGraph& graph, const std::vector<double>& rhs, std::vector<double>& x,
           const std::atomic<bool>* stop)
{
    const std::size_t n = rhs.size();
    x.assign(n, 0.0);
    std::vector<double> r = rhs;
    std::vector<double> z(n);
    std::vector<double> p(n);
    std::vector<double> q(n);
    for (std::size_t k = 0; k < n; ++k) {
        z[k] = r[k] / graph.degree[k];
    }
    p = z;
    double rz = Dot(r, z);
    const double goal = kTolerance * kTolerance * std::max(Dot(rhs, rhs), 1e-12);
    for (int it = 0; it < kMaxIterations && Dot(r, r) > goal; ++it) {
        if (Stopped(stop)) {
            return false;
        }
        Apply(graph, p, q);
        const double pq = Dot(p, q);
        if (pq <= 0) {
            break; // a part of the hole with no known neighbour: nothing pulls it
        }
        const double alpha = rz / pq;
        for (std::size_t k = 0; k < n; ++k) {
            x[k] += alpha * p[k];
            r[k] -= alpha * q[k];
            z[k] = r[k] / graph.degree[k];
        }
        const double next = Dot(r, z);
        const double beta = next / rz;
        rz = next;
        for (std::size_t k = 0; k < n; ++k) {
            p[k] = z[k] + beta * p[k];
        }
    }
    return true;
}

} // namespace

bool BlendSeams(FillBuffers& b, const std::vector<std::int32_t>& chosen, const std::vector<std::uint8_t>& colours,
                const std::atomic<bool>* stop)
{
    const HoleGraph graph = BuildGraph(b, chosen, colours);
    const std::size_t n = b.targets.size();
    std::array<std::vector<double>, 3> corrections;
    std::vector<double> rhs(n);
    for (int c = 0; c < 3; ++c) {
        for (std::size_t k = 0; k < n; ++k) {
            rhs[k] = graph.boundary[k][c];
        }
        if (!Solve(graph, rhs, corrections[c], stop)) {
            return false;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = PixelIndex(b.targets[k].x, b.targets[k].y, b.width);
        const std::uint8_t* copied = &colours[i * 3];
        for (int c = 0; c < 3; ++c) {
            const double v = std::lround(double(copied[c]) + corrections[c][k]);
            b.windowImage[i * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return true;
}

} // namespace voska::fill::fine
