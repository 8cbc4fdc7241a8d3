// Guide lines: a band across a hole three times its width comes out where the band runs, with either method, and
// the strip is reported as filled from usable sources, crossings first.
#include "fill/core/FillCore.h"
#include "fill/core/GuideLines.h"
#include "fill/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace voska::fill::test {
namespace {

// Scenes come from a formula, so the right colour of a hidden pixel can be computed. Load writes
// one picture into the window and into a smaller source area, blanking and marking the hole in
// both; Run must come after it, and results are read from the workspace last. One test compares
// filled colours with the formula, another traces filled pixels back to their sources, and the
// last checks LineMeetsMask alone.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kSourceInset = 4; // the source area is the window less this border: its origin is not the window's
constexpr int kBandHalfWidth = 5;
constexpr std::uint8_t kBand[3] = {40, 80, 220};
constexpr std::uint8_t kGround[3] = {120, 150, 110};

// The sign of edgeDistance picks the colour and its size decides whether a wrong pixel is close
// enough to the edge to be forgiven, so it must be in pixels. The name becomes part of a test
// name: letters, digits and underscores only.
struct BandScene {
    std::string name;
    // Signed distance of a pixel from the band's edge: negative inside the band.
    std::function<double(int x, int y)> edgeDistance;
    int holeX = 0; // the hole is a square three band widths across
    int holeY = 0;
    GuideLine line;
};

// The ring has radius 120 about (80, 170), so its top is (80, 50), the centre of the arc scene's
// hole; there the result is 0 - 5 = -5.
double Circle(int x, int y)
{
    return std::abs(std::hypot(x - 80.0, y - 170.0) - 120.0) - kBandHalfWidth;
}

// Centre and radius must match Circle. The sine is subtracted because y grows downwards. Steps of
// 7 degrees keep each chord within about a quarter of a pixel of the ring before rounding.
GuideLine Arc()
{
    GuideLine line;
    for (int degrees = 55; degrees <= 125; degrees += 7) {
        const double a = degrees * 3.14159265358979 / 180;
        line.push_back({std::int32_t(std::lround(80 + 120 * std::cos(a))), std::int32_t(std::lround(170 - 120 * std::sin(a)))});
    }
    return line;
}

// Each guide line runs along the middle of its band and past the hole at both ends. For the
// straight one, 20 - 60 + 40 and 140 - 180 + 40 are both 0.
std::vector<BandScene> BandScenes()
{
    const int side = 6 * kBandHalfWidth;
    return {
        {"straight", [](int x, int y) { return std::abs((x - 2 * y + 40) / std::sqrt(5.0)) - kBandHalfWidth; },
         80 - side / 2, 60 - side / 2, {{20, 30}, {140, 90}}},
        {"arc", Circle, 80 - side / 2, 50 - side / 2, Arc()},
    };
}

bool InHole(const BandScene& scene, int x, int y)
{
    const int side = 6 * kBandHalfWidth;
    return x >= scene.holeX && y >= scene.holeY && x < scene.holeX + side && y < scene.holeY + side;
}

// Depends only on the scene, position and channel, so calling it again for a source pixel gives
// the byte Load wrote there. Noise of -6 to 6 keeps the values within 34 to 226, so the cast
// cannot wrap.
std::uint8_t Truth(const BandScene& scene, int x, int y, int c)
{
    const int noise = int(Mix64((std::uint64_t(y) << 32) ^ std::uint64_t(x * 3 + c)) % 13) - 6;
    const std::uint8_t base = scene.edgeDistance(x, y) < 0 ? kBand[c] : kGround[c];
    return std::uint8_t(base + noise);
}

void Load(FillWorkspace& workspace, const BandScene& scene)
{
    const int sw = kWidth - 2 * kSourceInset;
    const int sh = kHeight - 2 * kSourceInset;
    workspace.PrepareInputs(kWidth, kHeight, sw, sh);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = std::size_t(y) * kWidth + x;
            for (int c = 0; c < 3; ++c) {
                workspace.WindowImage()[i * 3 + c] = InHole(scene, x, y) ? 0 : Truth(scene, x, y, c);
            }
            workspace.WindowMask()[i] = InHole(scene, x, y) ? 255 : 0;
        }
    }
    // Source pixel (0, 0) is window pixel (4, 4), hence the inset added before each lookup; rows
    // here are sw = 152 pixels long.
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            const std::size_t i = std::size_t(y) * sw + x;
            const bool hole = InHole(scene, x + kSourceInset, y + kSourceInset);
            for (int c = 0; c < 3; ++c) {
                workspace.SourceImage()[i * 3 + c] = hole ? 0 : Truth(scene, x + kSourceInset, y + kSourceInset, c);
            }
            // As in the window mask, 255 marks the hole; pixels that may be copied from hold 0.
            workspace.SourceAllowed()[i] = hole ? 255 : 0;
        }
    }
}

// The colours are 80 + 70 + 110 = 260 apart and noise adds 18 at most, so a copied pixel is never
// a close call. A tie counts as ground.
bool LooksLikeBand(const std::uint8_t* bgr)
{
    int band = 0;
    int ground = 0;
    for (int c = 0; c < 3; ++c) {
        band += std::abs(bgr[c] - kBand[c]);
        ground += std::abs(bgr[c] - kGround[c]);
    }
    return band < ground;
}

void PrintTo(const BandScene& scene, std::ostream* out)
{
    *out << scene.name;
}

class GuideLineBands : public testing::TestWithParam<std::tuple<BandScene, FillMethod>> {};

TEST_P(GuideLineBands, BandEdgesWithinOnePixelOfTheTruth)
{
    const auto& [scene, method] = GetParam();
    FillWorkspace workspace;
    Load(workspace, scene);
    FillOptions options;
    options.method = method;
    options.seed = 3;
    options.lines = {scene.line};
    options.sourceOrigin = {kSourceInset, kSourceInset};
    const FillResult result = workspace.Run(options);
    ASSERT_EQ(result.outcome, FillOutcome::Filled);
    ASSERT_EQ(result.filledCount, result.targetCount);

    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!InHole(scene, x, y)) {
                continue;
            }
            const bool band = scene.edgeDistance(x, y) < 0;
            if (LooksLikeBand(workspace.FilledColour(x, y)) != band && std::abs(scene.edgeDistance(x, y)) > 1.0) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << (band ? "ground" : "band") << ", "
                              << scene.edgeDistance(x, y) << " from the band's edge";
            }
            // ADD_FAILURE does not end the test, so this does at the sixth wrong pixel, before a
            // bad fill prints hundreds of messages.
            if (wrong > 5) {
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, GuideLineBands,
    testing::Combine(testing::ValuesIn(BandScenes()), testing::Values(FillMethod::Standard, FillMethod::Fine)),
    [](const auto& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) == FillMethod::Fine ? "Fine" : "Standard");
    });

// Every pixel of the fill order is a target, filled once, from a usable source showing the colour it got; the strip
// of two crossing lines starts with the pixels both lines reach.
TEST(GuideLines, StripLeadsTheFillOrderCrossingFirstFromUsableSources)
{
    const BandScene scene = BandScenes()[0];
    FillWorkspace workspace;
    Load(workspace, scene);
    FillOptions options;
    // The second line's midpoint is (80, 60), which also lies on the first, so they cross at the
    // hole's centre.
    options.lines = {scene.line, {{50, 100}, {110, 20}}};
    options.sourceOrigin = {kSourceInset, kSourceInset};
    std::vector<std::int64_t> progress;
    options.onProgress = [&](std::int64_t k) { progress.push_back(k); };
    const FillResult result = workspace.Run(options);
    ASSERT_EQ(result.outcome, FillOutcome::Filled);
    const std::vector<Point>& order = workspace.Targets();
    ASSERT_EQ(std::int64_t(order.size()), result.targetCount);
    EXPECT_EQ(result.targetCount, 36 * kBandHalfWidth * kBandHalfWidth);

    std::vector<int> seen(std::size_t(kWidth) * kHeight, 0);
    for (const Point& p : order) {
        ASSERT_TRUE(InHole(scene, p.x, p.y));
        ++seen[std::size_t(p.y) * kWidth + p.x];
        const PixelState& state = workspace.State(p.x, p.y);
        ASSERT_EQ(state.filled, 1);
        const int sx = state.sourceX + kSourceInset;
        const int sy = state.sourceY + kSourceInset;
        ASSERT_FALSE(InHole(scene, sx, sy));
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(workspace.FilledColour(p.x, p.y)[c], Truth(scene, sx, sy, c));
        }
    }
    // 900 entries, all inside the hole and none repeated, can only be the whole 30 by 30 square.
    EXPECT_TRUE(std::all_of(order.begin(), order.end(), [&](Point p) { return seen[std::size_t(p.y) * kWidth + p.x] == 1; }));
    // The crossing, near (80, 60), comes first; pixels far from either line come last.
    EXPECT_LE(std::abs(order.front().x - 80) + std::abs(order.front().y - 60), 8);
    EXPECT_GT(std::abs(order.back().x - 80) + std::abs(order.back().y - 60), 8);
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.front(), 0); // the strip is already in
}

TEST(GuideLines, LineMeetsMaskOnlyWhereItCrossesMarkedPixels)
{
    std::vector<std::uint8_t> mask(20 * 10, 0);
    mask[5 * 20 + 12] = 255;
    // At x = 12 this line is at y = 12 * 10 / 24 = 5, the marked pixel, though its far end lies
    // outside the mask.
    EXPECT_TRUE(LineMeetsMask({{0, 0}, {24, 10}}, mask.data(), 20, 10, 20));
    EXPECT_FALSE(LineMeetsMask({{0, 0}, {19, 0}}, mask.data(), 20, 10, 20));
    // A line of no length meets nothing, even on the marked pixel.
    EXPECT_FALSE(LineMeetsMask({{12, 5}, {12, 5}}, mask.data(), 20, 10, 20));
    // The first segment stops at y = 3; the second one passes y = 5.
    EXPECT_TRUE(LineMeetsMask({{12, 0}, {12, 3}, {12, 9}}, mask.data(), 20, 10, 20));
}

} // namespace
} // namespace voska::fill::test
