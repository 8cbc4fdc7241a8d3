// Work shared out over threads: a thread the system refuses runs its share in line, with the same bytes.
#include "RefuseThreads.h"
#include "TestScene.h"

#include "fill/core/Parallel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace voska::fill::test {
namespace {

// Each call fills the same inputs in a fresh workspace with a fixed seed, so two results can
// differ only through the method or the thread count. The tests use this to compare a run whose
// threads are refused with one-thread runs made beforehand, and check separately where RunShares
// puts its shares.
std::vector<std::uint8_t> Fill(const SceneInputs& inputs, FillMethod method, int threads)
{
    FillWorkspace workspace;
    LoadScene(workspace, inputs);
    FillOptions options;
    options.seed = 9;
    options.method = method;
    options.threads = threads;
    EXPECT_EQ(workspace.Run(options).outcome, FillOutcome::Filled);
    const std::size_t bytes = static_cast<std::size_t>(inputs.window.width) * inputs.window.height * 3;
    return {workspace.WindowImage(), workspace.WindowImage() + bytes};
}

TEST(Parallel, EveryShareRunsOnceWhereverItRuns)
{
    std::vector<std::thread::id> ranOn(3);
    // Each share writes only its own element, so no lock is needed. A default id means the share
    // never ran; shares 1 and 2 may run on any thread, but share 0 must stay on the caller's.
    RunShares(
        3, [&](int share) { ranOn[share] = std::this_thread::get_id(); }, [] {});
    EXPECT_EQ(ranOn[0], std::this_thread::get_id());
    EXPECT_NE(ranOn[1], std::thread::id());
    EXPECT_NE(ranOn[2], std::thread::id());
}

TEST(Parallel, WithNoThreadToStartBothMethodsGiveTheOneThreadBytes)
{
    if (voska::test::kThreadSanitizer)
        GTEST_SKIP() << "no threads in forked children under ThreadSanitizer";
    // The fast style forks at the EXPECT_EXIT statement, so the child already holds the inputs and
    // both reference results, and refusing threads there leaves this process able to start them.
    GTEST_FLAG_SET(death_test_style, "fast");
    const SceneInputs inputs = DrawScene(LargeHoleScene());
    const std::vector<std::uint8_t> standard = Fill(inputs, FillMethod::Standard, 1);
    const std::vector<std::uint8_t> fine = Fill(inputs, FillMethod::Fine, 1);
    EXPECT_EXIT(
        {
            voska::test::RefuseNewThreads();
            std::vector<std::thread::id> ranOn(2);
            RunShares(
                2, [&](int share) { ranOn[share] = std::this_thread::get_id(); }, [] {});
            const bool inLine = ranOn[1] == std::this_thread::get_id();
            const bool same =
                Fill(inputs, FillMethod::Standard, 2) == standard && Fill(inputs, FillMethod::Fine, 2) == fine;
            std::_Exit(inLine && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace voska::fill::test
