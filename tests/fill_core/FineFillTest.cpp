// The fine method: same bytes on any number of threads, only usable sources, stops cleanly, continues edges,
// blends away a brightness step at the hole's border.
#include "TestScene.h"

#include "fill/core/Random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace voska::fill::test {
namespace {

struct FineOutcome {
    FillResult result;
    std::vector<std::uint8_t> image;
    std::vector<PixelState> states;
    std::vector<std::int64_t> progress;
};

FineOutcome RunFine(FillWorkspace& workspace, int width, int height, int threads, std::int64_t stopBeforePixel = -1,
                    std::uint64_t seed = 5)
{
    FineOutcome out;
    FillOptions options;
    options.method = FillMethod::Fine;
    options.seed = seed;
    options.threads = threads;
    options.stopBeforePixel = stopBeforePixel;
    options.onProgress = [&](std::int64_t k) { out.progress.push_back(k); };
    out.result = workspace.Run(options);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    out.image.assign(workspace.WindowImage(), workspace.WindowImage() + pixels * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.states.push_back(workspace.State(x, y));
        }
    }
    return out;
}

std::vector<Scene> FineScenes()
{
    std::vector<Scene> scenes = EdgeScenes();
    scenes.push_back(LargeHoleScene());
    return scenes;
}

class FineFillScenes : public testing::TestWithParam<Scene> {};

TEST_P(FineFillScenes, SameOnAnyThreadsAndOnlyTargetsTakeUsableSources)
{
    const Scene& scene = GetParam();
    const SceneInputs inputs = DrawScene(scene);
    const int w = scene.window.width;
    const int h = scene.window.height;
    FillWorkspace workspace;
    LoadScene(workspace, inputs);
    const FineOutcome one = RunFine(workspace, w, h, 1);
    LoadScene(workspace, inputs);
    const FineOutcome two = RunFine(workspace, w, h, 2);

    ASSERT_EQ(one.result.outcome, FillOutcome::Filled);
    EXPECT_EQ(one.result.filledCount, one.result.targetCount);
    EXPECT_EQ(one.image, two.image);
    EXPECT_EQ(one.progress, two.progress);
    EXPECT_EQ(one.progress.size(), 100u);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const PixelState& state = one.states[i];
            EXPECT_EQ(state.sourceX, two.states[i].sourceX);
            EXPECT_EQ(state.sourceY, two.states[i].sourceY);
            if (inputs.windowMask[i] == 0) {
                EXPECT_EQ(state.filled, 0);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(one.image[i * 3 + c], inputs.windowImage[i * 3 + c]) << x << "," << y;
                }
                continue;
            }
            ASSERT_EQ(state.filled, 1);
            ASSERT_GE(state.sourceX, 0);
            ASSERT_GE(state.sourceY, 0);
            ASSERT_LT(state.sourceX, scene.source.width);
            ASSERT_LT(state.sourceY, scene.source.height);
            const std::size_t s = static_cast<std::size_t>(state.sourceY) * scene.source.width + state.sourceX;
            EXPECT_EQ(inputs.sourceAllowed[s], 0) << "forbidden source for " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FineFillScenes, testing::ValuesIn(FineScenes()),
                         [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

TEST(FineFill, StopLeavesEveryPixelAsItWas)
{
    const Scene scene = LargeHoleScene();
    const SceneInputs inputs = DrawScene(scene);
    FillWorkspace workspace;
    for (const std::int64_t stopAt : {std::int64_t{0}, std::int64_t{1500}}) {
        LoadScene(workspace, inputs);
        const FineOutcome out = RunFine(workspace, scene.window.width, scene.window.height, 2, stopAt);
        EXPECT_EQ(out.result.outcome, FillOutcome::Stopped);
        EXPECT_EQ(out.result.filledCount, 0);
        EXPECT_EQ(out.image, inputs.windowImage);
        for (const PixelState& state : out.states) {
            EXPECT_EQ(state.filled, 0);
        }
    }

    std::atomic<bool> stop{true};
    LoadScene(workspace, inputs);
    FillOptions options;
    options.method = FillMethod::Fine;
    options.stopRequested = &stop;
    EXPECT_EQ(workspace.Run(options).outcome, FillOutcome::Stopped);
}

// A picture drawn by `value` (one grey level for all channels) with a rectangular hole; the window is its own
// source area.
struct Picture {
    int width = 0;
    int height = 0;
    Rect hole;
};

FineOutcome FillPicture(FillWorkspace& workspace, const Picture& p, const std::function<int(int, int)>& value)
{
    workspace.PrepareInputs(p.width, p.height, p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
            const bool hole = p.hole.Contains(x, y);
            for (int c = 0; c < 3; ++c) {
                workspace.WindowImage()[i * 3 + c] = hole ? 255 : static_cast<std::uint8_t>(value(x, y));
                workspace.SourceImage()[i * 3 + c] = workspace.WindowImage()[i * 3 + c];
            }
            workspace.WindowMask()[i] = hole ? 255 : 0;
            workspace.SourceAllowed()[i] = hole ? 255 : 0;
        }
    }
    return RunFine(workspace, p.width, p.height, 2);
}

int Grain(int x, int y, unsigned levels)
{
    return static_cast<int>((x * 7919u + y * 104729u) % levels) - static_cast<int>(levels / 2);
}

// Mean size of the luminance gradient (central differences) over the hole.
double HoleTexture(const std::vector<std::uint8_t>& image, const Picture& p)
{
    double sum = 0;
    for (int y = p.hole.y; y < p.hole.y + p.hole.height; ++y) {
        for (int x = p.hole.x; x < p.hole.x + p.hole.width; ++x) {
            auto at = [&](int px, int py) { return double(image[(static_cast<std::size_t>(py) * p.width + px) * 3]); };
            sum += std::hypot(at(x + 1, y) - at(x - 1, y), at(x, y + 1) - at(x, y - 1));
        }
    }
    return sum / (p.hole.width * p.hole.height);
}

struct EdgeCase {
    const char* name;
    double (*edgeRow)(double x); // dark above, bright below
    int tolerance;               // pixels
};

class FineFillEdges : public testing::TestWithParam<EdgeCase> {};

// An edge between two lightly textured areas, with a hole across it: the fill carries the edge through, on its
// line or its curve.
TEST_P(FineFillEdges, ContinuesTheEdgeThroughTheHole)
{
    const EdgeCase edge = GetParam();
    const Picture p{160, 120, {55, 35, 50, 50}};
    FillWorkspace workspace;
    const FineOutcome out = FillPicture(workspace, p, [&](int x, int y) {
        return (y < edge.edgeRow(x) ? 60 : 190) + Grain(x, y, 13);
    });
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    for (int x = p.hole.x; x < p.hole.x + p.hole.width; ++x) {
        int firstBright = p.hole.y + p.hole.height;
        for (int y = p.hole.y; y < p.hole.y + p.hole.height; ++y) {
            if (out.image[(static_cast<std::size_t>(y) * p.width + x) * 3] > 125) {
                firstBright = y;
                break;
            }
        }
        EXPECT_LE(std::abs(firstBright - static_cast<int>(std::ceil(edge.edgeRow(x)))), edge.tolerance) << "column " << x;
    }
}

// The arc's ends are joined by the right curve (the structure guide is within a pixel of it), but patches of the
// arc's flatter and steeper parts shift it by up to four pixels inside the hole; a blob or a kink misses by more.
INSTANTIATE_TEST_SUITE_P(Edges, FineFillEdges,
                         testing::Values(EdgeCase{"straight", [](double x) { return 40.0 + x * 0.3; }, 1},
                                         EdgeCase{"arc",
                                                  [](double x) {
                                                      // a circle of radius 200 about (-40, 220), across the hole
                                                      return 220.0 - std::sqrt(200.0 * 200.0 - (x + 40) * (x + 40));
                                                  },
                                                  4}),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// A thin dark stem, three pixels wide, through a hole over lightly textured ground: it goes on through the hole
// rather than stopping at its border.
TEST(FineFill, CarriesAThinLineThroughTheHole)
{
    auto stemRow = [](double x) { return 30.0 + x * 0.4; };
    const Picture p{160, 120, {55, 35, 50, 50}};
    FillWorkspace workspace;
    const FineOutcome out = FillPicture(workspace, p, [&](int x, int y) {
        return (std::abs(y - stemRow(x)) <= 1.5 ? 40 : 170) + Grain(x, y, 13);
    });
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    for (int x = p.hole.x; x < p.hole.x + p.hole.width; ++x) {
        int darkest = p.hole.y;
        for (int y = p.hole.y; y < p.hole.y + p.hole.height; ++y) {
            if (out.image[(static_cast<std::size_t>(y) * p.width + x) * 3]
                < out.image[(static_cast<std::size_t>(darkest) * p.width + x) * 3]) {
                darkest = y;
            }
        }
        EXPECT_LT(out.image[(static_cast<std::size_t>(darkest) * p.width + x) * 3], 105) << "column " << x;
        EXPECT_LE(std::abs(darkest - stemRow(x)), 2.5) << "column " << x; // within a pixel of the stem
    }
}

// A horizon between a smooth sky above and grass below: the hole's rows above the horizon become sky and those
// below grass, rather than a blob of one reaching into the other.
TEST(FineFill, KeepsEachSideOfAHorizon)
{
    constexpr int horizon = 60;
    const Picture p{200, 120, {60, 30, 80, 60}};
    FillWorkspace workspace;
    const FineOutcome out = FillPicture(workspace, p, [](int x, int y) {
        return y < horizon ? 150 + y / 2 : 60 + Grain(x, y, 41);
    });
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    int wrongSide = 0;
    for (int y = p.hole.y; y < p.hole.y + p.hole.height; ++y) {
        for (int x = p.hole.x; x < p.hole.x + p.hole.width; ++x) {
            const bool sky = out.image[(static_cast<std::size_t>(y) * p.width + x) * 3] > 130;
            wrongSide += sky != (y < horizon) ? 1 : 0;
        }
    }
    EXPECT_LE(wrongSide, p.hole.width) << "pixels on the wrong side of the horizon";
}

// A fine grain all over: the fill keeps it, neither smeared nor rougher.
TEST(FineFill, KeepsTheGrainOfATexture)
{
    const Picture p{160, 140, {50, 40, 60, 60}};
    auto value = [](int x, int y) { return 120 + 3 * Grain(x, y, 17) + 20 * ((x / 3 + y / 5) % 2); };
    FillWorkspace workspace;
    const FineOutcome out = FillPicture(workspace, p, value);
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    std::vector<std::uint8_t> truth(out.image.size());
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            truth[(static_cast<std::size_t>(y) * p.width + x) * 3] = static_cast<std::uint8_t>(value(x, y));
        }
    }
    const double ratio = HoleTexture(out.image, p) / HoleTexture(truth, p);
    EXPECT_GE(ratio, 0.8);
    EXPECT_LE(ratio, 1.2);
}

// Mean size of the luminance gradient over the squares of `side` pixels that tile the hole, and over the ring of
// known pixels as wide as `side` around it.
struct TextureSurvey {
    std::vector<double> squares;
    double ring = 0;
};

TextureSurvey SurveyTexture(const std::vector<std::uint8_t>& image, const Picture& p, int side)
{
    auto gradient = [&](int x, int y) {
        auto at = [&](int px, int py) { return double(image[(static_cast<std::size_t>(py) * p.width + px) * 3]); };
        return std::hypot(at(x + 1, y) - at(x - 1, y), at(x, y + 1) - at(x, y - 1));
    };
    TextureSurvey survey;
    for (int y = p.hole.y; y + side <= p.hole.y + p.hole.height; y += side) {
        for (int x = p.hole.x; x + side <= p.hole.x + p.hole.width; x += side) {
            double sum = 0;
            for (int dy = 0; dy < side; ++dy) {
                for (int dx = 0; dx < side; ++dx) {
                    sum += gradient(x + dx, y + dy);
                }
            }
            survey.squares.push_back(sum / (side * side));
        }
    }
    const Rect outer{p.hole.x - side, p.hole.y - side, p.hole.width + 2 * side, p.hole.height + 2 * side};
    double sum = 0;
    int n = 0;
    for (int y = outer.y; y < outer.y + outer.height; ++y) {
        for (int x = outer.x; x < outer.x + outer.width; ++x) {
            if (!p.hole.Contains(x, y)) {
                sum += gradient(x, y);
                ++n;
            }
        }
    }
    survey.ring = sum / n;
    return survey;
}

// Ground of fine noise over blotches a few pixels wide, as grass or gravel looks from afar: the fill has the grain
// of its surroundings everywhere, with no smooth patch in it.
TEST(FineFill, FillsNoisyGroundWithItsGrainEverywhere)
{
    const Picture p{180, 160, {60, 50, 64, 64}};
    auto noise = [](int x, int y, unsigned salt) { return int(Mix64((std::uint64_t(y) << 32 | unsigned(x)) ^ salt) % 41) - 20; };
    auto value = [&](int x, int y) { return 110 + noise(x, y, 1) + noise(x / 3, y / 3, 2) + noise(x / 9, y / 7, 3) / 2; };
    FillWorkspace workspace;
    const FineOutcome out = FillPicture(workspace, p, value);
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    const TextureSurvey survey = SurveyTexture(out.image, p, 16);
    double mean = 0;
    for (const double square : survey.squares) {
        mean += square / double(survey.squares.size());
        EXPECT_GE(square, 0.8 * survey.ring) << "a square of the hole smoother than the ground around it";
    }
    EXPECT_GE(mean / survey.ring, 0.85);
    EXPECT_LE(mean / survey.ring, 1.15);
}

// A dark band between a bright sky and a grey field crosses a hole three times the band's width: the band goes on
// through the hole at its height, each of its edges within a pixel.
TEST(FineFill, CarriesABandAcrossAHoleThreeTimesItsWidth)
{
    constexpr int bandTop = 60;
    constexpr int bandBottom = 70; // excluded
    const Picture p{220, 130, {70, 50, 70, 30}};
    auto value = [](int x, int y) {
        const int grain = Grain(x, y, 7);
        return (y < bandTop ? 200 - y / 4 : y < bandBottom ? 45 : 140) + grain;
    };
    FillWorkspace workspace;
    const FineOutcome out = FillPicture(workspace, p, value);
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    for (int x = p.hole.x; x < p.hole.x + p.hole.width; ++x) {
        for (int y = p.hole.y; y < p.hole.y + p.hole.height; ++y) {
            if (y == bandTop - 1 || y == bandTop || y == bandBottom - 1 || y == bandBottom) {
                continue; // an edge may shift by a pixel
            }
            const int v = out.image[(static_cast<std::size_t>(y) * p.width + x) * 3];
            const bool dark = v < 90;
            EXPECT_EQ(dark, y >= bandTop && y < bandBottom) << "column " << x << ", row " << y << ": " << v;
        }
    }
}

// The only usable source is the window's grain 60 levels brighter: the fill keeps the grain but takes the
// brightness of the hole's surroundings.
TEST(FineFill, BlendsTheCopiedPixelsIntoTheHolesSurroundings)
{
    constexpr int w = 90;
    constexpr int h = 70;
    auto inHole = [](int x, int y) { return x >= 30 && x < 60 && y >= 20 && y < 50; };
    FillWorkspace workspace;
    workspace.PrepareInputs(w, h, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            for (int c = 0; c < 3; ++c) {
                workspace.WindowImage()[i * 3 + c] = static_cast<std::uint8_t>(inHole(x, y) ? 255 : 100 + Grain(x, y, 21));
                workspace.SourceImage()[i * 3 + c] = static_cast<std::uint8_t>(160 + Grain(x, y, 21));
            }
            workspace.WindowMask()[i] = inHole(x, y) ? 255 : 0;
            workspace.SourceAllowed()[i] = 0;
        }
    }
    const FineOutcome out = RunFine(workspace, w, h, 2);
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    double sum = 0;
    double squares = 0;
    int n = 0;
    for (int y = 20; y < 50; ++y) {
        for (int x = 30; x < 60; ++x) {
            const double v = out.image[(static_cast<std::size_t>(y) * w + x) * 3];
            sum += v;
            squares += v * v;
            ++n;
        }
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 100.0, 3.0);
    EXPECT_GT(std::sqrt(squares / n - mean * mean), 4.0) << "the grain is kept";
}

} // namespace
} // namespace voska::fill::test
