// The fine method: same bytes on any number of threads, only usable sources, stops cleanly, continues edges,
// blends away a brightness step at the hole's border.
#include "TestScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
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
    scenes.push_back({"largeHole", {0, 0, 84, 72}, {0, 0, 84, 72}, {{10, 9, 60, 52}}, {}, Texture::Noisy, 31});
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
    const Scene scene{"largeHole", {0, 0, 84, 72}, {0, 0, 84, 72}, {{10, 9, 60, 52}}, {}, Texture::Noisy, 31};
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

// A slanted edge between two lightly textured areas, with a hole across it: the fill carries the edge through.
TEST(FineFill, ContinuesAStraightEdgeThroughTheHole)
{
    constexpr int w = 160;
    constexpr int h = 120;
    auto edgeRow = [](double x) { return 40.0 + x * 0.3; };
    auto value = [&](int x, int y) {
        const int grain = static_cast<int>((x * 7919u + y * 104729u) % 13u) - 6;
        return y < edgeRow(x) ? 60 + grain : 190 + grain;
    };
    FillWorkspace workspace;
    workspace.PrepareInputs(w, h, w, h);
    const int holeX = 55;
    const int holeY = 35;
    const int holeW = 50;
    const int holeH = 50;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const bool hole = x >= holeX && x < holeX + holeW && y >= holeY && y < holeY + holeH;
            for (int c = 0; c < 3; ++c) {
                workspace.WindowImage()[i * 3 + c] = hole ? 255 : static_cast<std::uint8_t>(value(x, y));
                workspace.SourceImage()[i * 3 + c] = workspace.WindowImage()[i * 3 + c];
            }
            workspace.WindowMask()[i] = hole ? 255 : 0;
            workspace.SourceAllowed()[i] = hole ? 255 : 0;
        }
    }
    const FineOutcome out = RunFine(workspace, w, h, 2);
    ASSERT_EQ(out.result.outcome, FillOutcome::Filled);
    for (int x = holeX; x < holeX + holeW; ++x) {
        int firstBright = holeY + holeH;
        for (int y = holeY; y < holeY + holeH; ++y) {
            if (out.image[(static_cast<std::size_t>(y) * w + x) * 3] > 125) {
                firstBright = y;
                break;
            }
        }
        EXPECT_LE(std::abs(firstBright - static_cast<int>(std::ceil(edgeRow(x)))), 1) << "column " << x;
    }
}

// The only usable source is the window's grain 60 levels brighter: the fill keeps the grain but takes the
// brightness of the hole's surroundings.
TEST(FineFill, BlendsTheCopiedPixelsIntoTheHolesSurroundings)
{
    constexpr int w = 90;
    constexpr int h = 70;
    auto grain = [](int x, int y) { return static_cast<int>((x * 7919u + y * 104729u) % 21u) - 10; };
    auto inHole = [](int x, int y) { return x >= 30 && x < 60 && y >= 20 && y < 50; };
    FillWorkspace workspace;
    workspace.PrepareInputs(w, h, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            for (int c = 0; c < 3; ++c) {
                workspace.WindowImage()[i * 3 + c] = static_cast<std::uint8_t>(inHole(x, y) ? 255 : 100 + grain(x, y));
                workspace.SourceImage()[i * 3 + c] = static_cast<std::uint8_t>(160 + grain(x, y));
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
