// The fast engine gives the plain engine's bytes for every scene, thread count and stop.
#include "FailingAllocations.h"
#include "RunnableKernels.h"
#include "TestScene.h"

#include "fill/core/Random.h"
#include "fill/core/fast/FastMod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace voska::fill::test {
namespace {

struct Outcome {
    FillResult result;
    std::vector<std::uint8_t> image;
    std::vector<PixelState> states;
    std::vector<std::int64_t> progress;
};

Outcome RunScene(const Scene& scene, const SceneInputs& inputs, FillEngine engine, int threads,
                 std::int64_t stopBeforePixel, CpuPath path = CpuPath::Best, bool withProgress = true)
{
    FillWorkspace workspace;
    LoadScene(workspace, inputs);
    Outcome out;
    FillOptions options;
    options.seed = scene.seed * 1000 + 3;
    options.engine = engine;
    options.threads = threads;
    options.cpuPath = path;
    options.stopBeforePixel = stopBeforePixel;
    if (withProgress) {
        options.onProgress = [&](std::int64_t k) { out.progress.push_back(k); };
    }
    out.result = workspace.Run(options);
    const std::size_t pixels = static_cast<std::size_t>(scene.window.width) * scene.window.height;
    out.image.assign(workspace.WindowImage(), workspace.WindowImage() + pixels * 3);
    for (int y = 0; y < scene.window.height; ++y) {
        for (int x = 0; x < scene.window.width; ++x) {
            out.states.push_back(workspace.State(x, y));
        }
    }
    return out;
}

std::vector<Scene> AllScenes()
{
    std::vector<Scene> scenes = EdgeScenes();
    scenes.push_back(LargeHoleScene());
    scenes.push_back({"flat", {0, 0, 40, 40}, {0, 0, 40, 40}, {{8, 8, 20, 20}}, {}, Texture::Flat, 32});
    // A source area larger than the padding around it in both directions.
    scenes.push_back({"largeSource", {0, 0, 150, 120}, {0, 0, 150, 120}, {{60, 50, 24, 20}}, {}, Texture::Noisy, 33});
    // A source area too large for a list, with rows cut into runs of every length.
    std::vector<Rect> cuts;
    for (int i = 0; i < 60; ++i) {
        cuts.push_back({100 + 3 * i, 200, 1 + i % 2, 40 + i});
    }
    cuts.push_back({500, 0, 1, 500});
    scenes.push_back({"runsSource", {250, 250, 60, 50}, {0, 0, 600, 500}, {{270, 265, 20, 18}}, cuts, Texture::Noisy, 34});
    // A source area whose words miss the caches, so that candidates' words are requested ahead.
    scenes.push_back({"hugeSource", {700, 700, 60, 50}, {0, 0, 1500, 1450}, {{720, 715, 20, 16}}, {}, Texture::Noisy, 35});
    return scenes;
}

// The paths this processor can run; a forced path it lacks would silently test a narrower one.
std::vector<CpuPath> RunnablePaths()
{
    std::vector<CpuPath> paths{CpuPath::Scalar};
    for (const CpuPath path : {CpuPath::Avx2, CpuPath::Avx512}) {
        if (AvailablePath(path) == path) {
            paths.push_back(path);
        } else {
            std::cout << "[          ] path " << static_cast<int>(path) << " not available here, not tested\n";
        }
    }
    return paths;
}

TEST(FastEngine, GivesThePlainBytesForEverySceneThreadCountStopAndCpuPath)
{
    const std::vector<CpuPath> paths = RunnablePaths();
    for (const Scene& scene : AllScenes()) {
        const SceneInputs inputs = DrawScene(scene);
        const Outcome plain = RunScene(scene, inputs, FillEngine::Plain, 1, -1);
        const std::int64_t n = plain.result.targetCount;
        for (const std::int64_t stop : {std::int64_t{-1}, std::int64_t{0}, n / 3}) {
            const Outcome stopped = stop < 0 ? plain : RunScene(scene, inputs, FillEngine::Plain, 1, stop);
            for (const CpuPath path : paths) {
              for (const int threads : {1, 2}) {
                SCOPED_TRACE(scene.name + " threads " + std::to_string(threads) + " path "
                             + std::to_string(static_cast<int>(path)) + " stop " + std::to_string(stop));
                // Without a progress call the pixels are handed out without waiting at progress points.
                const bool withProgress = stop != n / 3;
                const Outcome fast = RunScene(scene, inputs, FillEngine::Fast, threads, stop, path, withProgress);
                EXPECT_EQ(fast.result.outcome, stopped.result.outcome);
                EXPECT_EQ(fast.result.filledCount, stopped.result.filledCount);
                EXPECT_EQ(fast.result.candidateCount, stopped.result.candidateCount);
                if (withProgress) {
                    EXPECT_EQ(fast.progress, stopped.progress);
                }
                EXPECT_EQ(fast.image, stopped.image);
                ASSERT_EQ(fast.states.size(), stopped.states.size());
                for (std::size_t i = 0; i < fast.states.size(); ++i) {
                    const PixelState& a = fast.states[i];
                    const PixelState& b = stopped.states[i];
                    ASSERT_TRUE(a.known == b.known && a.filled == b.filled
                                && (!a.filled || (a.sourceX == b.sourceX && a.sourceY == b.sourceY)))
                        << "pixel " << i;
                }
              }
            }
        }
    }
}

TEST(FastEngine, EndsAtOnceWhenThereIsNothingToDo)
{
    const Rect window{0, 0, 20, 16};
    const Scene noHole{"noHole", window, window, {}, {}, Texture::Noisy, 1};
    const Scene allForbidden{"allForbidden", window, {2, 2, 10, 10}, {{5, 5, 3, 3}}, {{0, 0, 20, 16}}, Texture::Noisy, 1};
    EXPECT_EQ(RunScene(noHole, DrawScene(noHole), FillEngine::Fast, 2, -1).result.outcome, FillOutcome::EmptyTarget);
    EXPECT_EQ(RunScene(allForbidden, DrawScene(allForbidden), FillEngine::Fast, 2, -1).result.outcome, FillOutcome::NoUsableSource);
}

// The pixels before k are filled and no later one is, as in the one-thread loop.
TEST(FastEngine, ReportsProgressBetweenTheSamePixelsWithTwoThreads)
{
    const Scene scene{"progress", {0, 0, 90, 80}, {0, 0, 90, 80}, {{20, 15, 50, 45}}, {}, Texture::Noisy, 41};
    FillWorkspace workspace;
    LoadScene(workspace, scene);
    FillOptions options;
    options.seed = 5;
    options.threads = 2;
    int calls = 0;
    options.onProgress = [&](std::int64_t k) {
        ++calls;
        const std::vector<Point>& targets = workspace.Targets();
        for (std::size_t j = 0; j < targets.size(); ++j) {
            ASSERT_EQ(workspace.State(targets[j].x, targets[j].y).filled, static_cast<std::int64_t>(j) < k ? 1 : 0)
                << "k " << k << " pixel " << j;
        }
    };
    EXPECT_EQ(workspace.Run(options).outcome, FillOutcome::Filled);
    EXPECT_EQ(calls, (2250 - 1) / 22 + 1); // 2250 targets, a call every 22 pixels
}

// A stop raised during a progress call is seen before the next pixel, whichever thread takes it.
TEST(FastEngine, SeesTheStopFlagAtTheSamePixelAsThePlainEngine)
{
    const Scene scene{"stopFlag", {0, 0, 70, 60}, {0, 0, 70, 60}, {{15, 12, 40, 36}}, {}, Texture::Noisy, 43};
    auto run = [&](FillEngine engine, int threads) {
        FillWorkspace workspace;
        LoadScene(workspace, scene);
        std::atomic<bool> stop{false};
        FillOptions options;
        options.seed = 77;
        options.engine = engine;
        options.threads = threads;
        options.stopRequested = &stop;
        options.onProgress = [&](std::int64_t k) { stop = k >= 14 * 30; }; // 1440 targets, a call every 14
        const FillResult result = workspace.Run(options);
        const std::uint8_t* image = workspace.WindowImage();
        return std::pair{result.filledCount, std::vector<std::uint8_t>(image, image + 70 * 60 * 3)};
    };
    const auto plain = run(FillEngine::Plain, 1);
    EXPECT_EQ(plain.first, 14 * 30 + 1);
    EXPECT_EQ(run(FillEngine::Fast, 2), plain);
}

TEST(FastEngine, PassesOnAThrowingProgressCallAndStopsTheHelper)
{
    const Scene scene{"throwing", {0, 0, 60, 50}, {0, 0, 60, 50}, {{20, 18, 14, 11}}, {}, Texture::Noisy, 42};
    FillWorkspace workspace;
    LoadScene(workspace, scene);
    FillOptions options;
    options.threads = 2;
    options.onProgress = [](std::int64_t k) {
        if (k > 0) {
            throw std::runtime_error("write-back failed");
        }
    };
    EXPECT_THROW(workspace.Run(options), std::runtime_error);
}

// Pixels of a hole that reaches the window's edge lie far from every known pixel: they need the whole offset list,
// which the worker that gets there first builds mid-job. Memory running out then ends the job with the exception,
// on one thread or two, and the workspace fills the next job as a fresh one would.
TEST(FastEngine, RunningOutOfMemoryMidJobEndsTheJobAndKeepsTheWorkspaceUsable)
{
    const Scene scene{"edgeHole", {0, 0, 84, 72}, {0, 0, 84, 72}, {{0, 0, 60, 72}}, {}, Texture::Noisy, 44};
    const SceneInputs inputs = DrawScene(scene);
    const Outcome expected = RunScene(scene, inputs, FillEngine::Fast, 1, -1);
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FillWorkspace workspace;
        LoadScene(workspace, inputs);
        std::optional<voska::test::FailingAllocations> failing;
        FillOptions options;
        options.seed = scene.seed * 1000 + 3;
        options.threads = threads;
        options.onProgress = [&](std::int64_t k) {
            if (k == 0) {
                failing.emplace(std::size_t{64} << 10); // the lists and arrays of the set-up are made by now
            }
        };
        EXPECT_THROW(workspace.Run(options), std::bad_alloc);
        failing.reset();
        LoadScene(workspace, inputs);
        options.onProgress = nullptr;
        EXPECT_EQ(workspace.Run(options).outcome, FillOutcome::Filled);
        EXPECT_TRUE(std::equal(expected.image.begin(), expected.image.end(), workspace.WindowImage()));
    }
}

TEST(KernelDraws, AgreeWithTheRemainderOperator)
{
    const std::uint64_t divisors[] = {1, 2, 3, 7, 1000, 11200, 16384, 99991, (1 << 20) - 1, 1 << 20, 24'000'000,
                                      0x80000001ull, 0xFFFFFFFFull};
    ForEachRunnableKernel([&](auto kernel, const char* name) {
        std::uint32_t out[kCandidateSlots];
        for (const std::uint64_t n : divisors) {
            for (std::uint64_t stream = 0; stream < 200; ++stream) {
                const std::uint64_t key = StreamKey(n, stream);
                kernel.DrawIndices(key, n, kRandomCandidates, out);
                for (int j = 0; j < kRandomCandidates; ++j) {
                    ASSERT_EQ(out[j], Draw(key, j) % n) << name << " " << n << " " << stream << " " << j;
                }
            }
        }
    });
}

#ifndef VOSKA_PORTABLE_ONLY
// Rejecting on the bound is exact only if no difference costs less than its bound.
TEST(BoundTable, NeverExceedsTheCost)
{
    const CostTable cost = BuildCostTable();
    const BoundTable bound = BuildBoundTable(cost);
    for (int d = 0; d < 256; ++d) {
        const int medium = d < 16 ? 0 : std::min((d - 12) / 4, 15);
        const int large = d < 76 ? 0 : (d - 60) / 16;
        const int units = std::max({bound.small[std::min(d, 15)], bound.medium[medium], bound.large[large]});
        EXPECT_LE(units * kBoundUnit, cost[kCostTableOffset + d]) << d;
        EXPECT_LE(units * kBoundUnit, cost[kCostTableOffset - d]) << d;
    }
}
#endif

TEST(FastMod, AgreesWithTheRemainderOperator)
{
    const std::uint64_t divisors[] = {1, 2, 3, 7, 1000, 32768, 32769, 24'000'000, 0xFFFFFFFFull, 0x100000001ull};
    for (const std::uint64_t divisor : divisors) {
        const FastMod mod(divisor);
        const std::uint64_t key = StreamKey(divisor, 9);
        for (std::uint64_t j = 0; j < 20000; ++j) {
            const std::uint64_t r = Draw(key, j);
            ASSERT_EQ(mod(r), r % divisor) << divisor << " " << r;
        }
        for (const std::uint64_t r : {std::uint64_t{0}, std::uint64_t{divisor - 1}, divisor, std::uint64_t{~0ull}, std::uint64_t{~0ull - divisor}}) {
            ASSERT_EQ(mod(r), r % divisor) << divisor << " " << r;
        }
    }
}

} // namespace
} // namespace voska::fill::test
