// The reference engine against a naive fill, and the job's outcome, progress and stop rules.
#include "ReferenceFill.h"
#include "TestScene.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace voska::fill::test {
namespace {

// Runs the plain engine on small synthetic scenes and checks its bytes, fill order, source
// positions and counters against ReferenceFill or a second run. The tests load a Scene into a
// FillWorkspace, call Run with options that fix the seed and the engine, and read the outcome back
// from that workspace. Run writes into the window image in place, so the picture before a fill has
// to come from a workspace that was loaded but not run.
FillOptions PlainOptions(std::uint64_t seed)
{
    FillOptions options;
    options.seed = seed;
    options.engine = FillEngine::Plain;
    return options;
}

// Copies three bytes per pixel out of the workspace, so the snapshot stays as it is when the
// workspace is run or loaded again.
std::vector<std::uint8_t> WindowBytes(FillWorkspace& workspace, const Scene& scene)
{
    const std::uint8_t* image = workspace.WindowImage();
    return {image, image + static_cast<std::size_t>(scene.window.width) * scene.window.height * 3};
}

std::vector<std::uint8_t> OriginalWindow(const Scene& scene)
{
    FillWorkspace workspace;
    LoadScene(workspace, scene);
    return WindowBytes(workspace, scene);
}

// Leaves a margin of 10 known pixels on each side: a hole of 17 x 9 gives a window of 37 x 29. The
// source area is the whole window, but the hole itself stays forbidden as a source.
Scene FlatHole(int holeWidth, int holeHeight)
{
    const Rect window{0, 0, holeWidth + 20, holeHeight + 20};
    return {"flat", window, window, {{10, 10, holeWidth, holeHeight}}, {}, Texture::Flat, 5};
}

TEST(PlainEngine, MatchesANaiveFillOnEveryScene)
{
    for (const Scene& scene : EdgeScenes()) {
        SCOPED_TRACE(scene.name);
        FillWorkspace workspace;
        LoadScene(workspace, scene);
        // Both fills need the same seed, because the order of the targets and the random
        // candidates derive from it.
        const FillResult result = workspace.Run(PlainOptions(scene.seed));
        const ReferenceResult reference = ReferenceFill(scene, scene.seed);

        EXPECT_EQ(result.outcome, FillOutcome::Filled);
        EXPECT_EQ(result.filledCount, static_cast<std::int64_t>(reference.order.size()));
        EXPECT_EQ(result.targetCount, result.filledCount);
        EXPECT_EQ(WindowBytes(workspace, scene), reference.windowImage);
        // The sizes must agree before the loop, which indexes both lists by k.
        ASSERT_EQ(workspace.Targets().size(), reference.order.size());
        for (std::size_t k = 0; k < reference.order.size(); ++k) {
            const Point t = workspace.Targets()[k];
            ASSERT_TRUE(t.x == reference.order[k].x && t.y == reference.order[k].y) << k;
            const PixelState& state = workspace.State(t.x, t.y);
            const Point expected = reference.sourceOf[static_cast<std::size_t>(t.y) * scene.window.width + t.x];
            ASSERT_TRUE(state.known && state.filled && state.sourceX == expected.x && state.sourceY == expected.y) << k;
            // Source positions count from the corner of the source area, while SourceForbidden
            // takes image coordinates. In the scene "middle", source position (0, 0) is image
            // pixel (5, 10).
            ASSERT_FALSE(SourceForbidden(scene, scene.source.x + state.sourceX, scene.source.y + state.sourceY)) << k;
        }
    }
}

TEST(PlainEngine, LeavesEverythingOutsideTheTargetAlone)
{
    for (const Scene& scene : EdgeScenes()) {
        SCOPED_TRACE(scene.name);
        FillWorkspace workspace;
        LoadScene(workspace, scene);
        workspace.Run(PlainOptions(99));
        const std::vector<std::uint8_t> before = OriginalWindow(scene);
        const std::vector<std::uint8_t> after = WindowBytes(workspace, scene);
        for (int y = 0; y < scene.window.height; ++y) {
            for (int x = 0; x < scene.window.width; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * scene.window.width + x) * 3;
                // InHole takes image coordinates too. In "twoHolesWideSource" the window starts at
                // (10, 5), so window pixel (4, 4) is image pixel (14, 9), the first one of a hole.
                if (!InHole(scene, scene.window.x + x, scene.window.y + y)) {
                    ASSERT_TRUE(before[i] == after[i] && before[i + 1] == after[i + 1] && before[i + 2] == after[i + 2])
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(PlainEngine, EndsAtOnceWhenThereIsNothingToDo)
{
    const Rect window{0, 0, 20, 16};
    // A source can be missing in two ways: every position is forbidden, or the area has no width.
    // Both must give the same outcome.
    const struct {
        Scene scene;
        FillOutcome outcome;
    } cases[] = {
        {{"noHole", window, window, {}, {}, Texture::Noisy, 1}, FillOutcome::EmptyTarget},
        {{"allForbidden", window, {2, 2, 10, 10}, {{5, 5, 3, 3}}, {{0, 0, 20, 16}}, Texture::Noisy, 1}, FillOutcome::NoUsableSource},
        {{"emptySourceArea", window, {2, 2, 0, 5}, {{5, 5, 3, 3}}, {}, Texture::Noisy, 1}, FillOutcome::NoUsableSource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene.name);
        FillWorkspace workspace;
        LoadScene(workspace, c.scene);
        int progressCalls = 0;
        FillOptions options = PlainOptions(3);
        options.onProgress = [&](std::int64_t) { ++progressCalls; };
        const FillResult result = workspace.Run(options);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.filledCount, 0);
        // Not even the call for pixel 0 may come, which a run with work makes before filling
        // anything.
        EXPECT_EQ(progressCalls, 0);
        EXPECT_EQ(WindowBytes(workspace, c.scene), OriginalWindow(c.scene));
    }
}

TEST(PlainEngine, FillsAFlatBackgroundExactly)
{
    const Scene scene = FlatHole(17, 9);
    FillWorkspace workspace;
    LoadScene(workspace, scene);
    EXPECT_EQ(workspace.Run(PlainOptions(8)).outcome, FillOutcome::Filled);
    const std::vector<std::uint8_t> bytes = WindowBytes(workspace, scene);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A flat scene has the colour 90, 130, 170 everywhere, inside the hole too, so the
        // position passed does not matter and i % 3 picks the channel.
        ASSERT_EQ(bytes[i], ScenePixel(scene, 0, 0, static_cast<int>(i % 3))) << i;
    }
}

TEST(PlainEngine, ReportsProgressEveryHundredthOfTheTargets)
{
    // 100 targets give an interval of 1 and 100 calls; 250 give 2 and 125 calls. 10050 give 100,
    // with calls at 0, 100 and so on up to 10000, which makes 101. For 7 targets the division
    // yields 0, which is raised to 1.
    const struct {
        int holeWidth;
        int holeHeight;
        int expectedCalls;
    } cases[] = {{10, 10, 100}, {25, 10, 125}, {201, 50, 101}, {7, 1, 7}};
    for (const auto& c : cases) {
        const Scene scene = FlatHole(c.holeWidth, c.holeHeight);
        SCOPED_TRACE(c.holeWidth * c.holeHeight);
        FillWorkspace workspace;
        LoadScene(workspace, scene);
        const std::int64_t n = c.holeWidth * c.holeHeight;
        const std::int64_t interval = std::max<std::int64_t>(1, n / 100);
        std::vector<std::int64_t> calls;
        FillOptions options = PlainOptions(4);
        // k is the index of the pixel about to be filled: target k is still open and target k - 1
        // is done. Looking up both here requires the order to be settled before the first call.
        options.onProgress = [&](std::int64_t k) {
            calls.push_back(k);
            const Point next = workspace.Targets()[k];
            EXPECT_FALSE(workspace.State(next.x, next.y).filled);
            if (k > 0) {
                const Point last = workspace.Targets()[k - 1];
                EXPECT_TRUE(workspace.State(last.x, last.y).filled);
            }
        };
        workspace.Run(options);
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(c.expectedCalls));
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i], static_cast<std::int64_t>(i) * interval);
        }
    }
}

// A stopped run must be an exact prefix of the full run with the same seed. This works because a
// filled pixel is not rewritten by later ones, so its colour in the complete image is already
// final.
TEST(PlainEngine, StopsBeforeTheRequestedPixelKeepingWhatItFilled)
{
    const Scene scene = EdgeScenes()[0];
    FillWorkspace full;
    LoadScene(full, scene);
    full.Run(PlainOptions(21));
    const std::vector<std::uint8_t> complete = WindowBytes(full, scene);
    const std::vector<std::uint8_t> original = OriginalWindow(scene);

    for (const std::int64_t stopAt : {0, 1, 57}) {
        SCOPED_TRACE(stopAt);
        FillWorkspace workspace;
        LoadScene(workspace, scene);
        FillOptions options = PlainOptions(21);
        options.stopBeforePixel = stopAt;
        const FillResult result = workspace.Run(options);
        EXPECT_EQ(result.outcome, FillOutcome::Stopped);
        EXPECT_EQ(result.filledCount, stopAt);
        const std::vector<std::uint8_t> bytes = WindowBytes(workspace, scene);
        for (std::size_t k = 0; k < workspace.Targets().size(); ++k) {
            const Point t = workspace.Targets()[k];
            const std::size_t i = (static_cast<std::size_t>(t.y) * scene.window.width + t.x) * 3;
            // The hole has 14 x 11 = 154 targets. With stopAt 57, indexes 0 to 56 are compared
            // with the complete image and those from 57 on with the original.
            const std::vector<std::uint8_t>& expected = static_cast<std::int64_t>(k) < stopAt ? complete : original;
            ASSERT_TRUE(bytes[i] == expected[i] && bytes[i + 1] == expected[i + 1] && bytes[i + 2] == expected[i + 2]) << k;
            ASSERT_EQ(workspace.State(t.x, t.y).filled, static_cast<std::int64_t>(k) < stopAt) << k;
        }
    }
}

TEST(PlainEngine, SeesTheStopFlagBeforeTheNextPixel)
{
    const Scene scene = EdgeScenes()[0];
    FillWorkspace workspace;
    LoadScene(workspace, scene);
    std::atomic<bool> stop{false};
    FillOptions options = PlainOptions(2);
    options.stopRequested = &stop;
    options.onProgress = [&](std::int64_t k) {
        if (k > 0) {
            stop = true;
        }
    };
    const FillResult result = workspace.Run(options);
    EXPECT_EQ(result.outcome, FillOutcome::Stopped);
    // 154 targets give an interval of 1, so the call for k = 1 raises the flag. Pixel 1 is still
    // filled, as the flag counts only before the next pixel, and the run ends with 1 + 1 = 2.
    EXPECT_EQ(result.filledCount, std::max<std::int64_t>(1, result.targetCount / 100) + 1);
}

TEST(PlainEngine, GivesTheSameBytesForASeedAndOthersForAnother)
{
    const Scene scene = EdgeScenes()[0];
    // Larger in its source area, 70 x 45 against 50 x 30, though its window is smaller. Loading
    // the first scene afterwards shows whether anything left from the earlier run leaks into the
    // next.
    const Scene larger = EdgeScenes()[7];
    FillWorkspace reused;
    LoadScene(reused, larger);
    reused.Run(PlainOptions(1));
    LoadScene(reused, scene);
    reused.Run(PlainOptions(5));

    FillWorkspace fresh;
    LoadScene(fresh, scene);
    fresh.Run(PlainOptions(5));
    EXPECT_EQ(WindowBytes(reused, scene), WindowBytes(fresh, scene));

    FillWorkspace other;
    LoadScene(other, scene);
    other.Run(PlainOptions(6));
    EXPECT_NE(WindowBytes(other, scene), WindowBytes(fresh, scene));
}

} // namespace
} // namespace voska::fill::test
