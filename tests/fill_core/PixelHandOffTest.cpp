// The pixel hand-off on its own: order, stops and progress points with one and with two workers.
#include "fill/core/Parallel.h"
#include "fill/core/fast/PixelHandOff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace voska::fill::test {
namespace {

// Pixels in one row, pixel k filled k-th; a worker makes its pixel known as the fast engine's workers do.
struct Row {
    explicit Row(int count)
        : records(count, FillRecord{0, kNoSource})
        , taken(std::make_unique<std::atomic<int>[]>(count))
    {
        for (int x = 0; x < count; ++x) {
            targets.push_back(Point{x, 0});
        }
    }

    void Fill(std::int64_t k)
    {
        taken[k].fetch_add(1);
        std::atomic_ref(records[k].colour).store(kKnownBit, std::memory_order_release);
    }

    std::vector<Point> targets;
    std::vector<FillRecord> records;
    std::unique_ptr<std::atomic<int>[]> taken;
};

struct HandedOut {
    std::int64_t filled = 0;
    std::vector<std::int64_t> progress;
    std::vector<std::int64_t> firstWorkerPixels;
};

// Runs the hand-off with one or two workers; each progress call checks that exactly the pixels before it are done.
HandedOut HandOut(Row& row, FillOptions options, int workers)
{
    HandedOut run;
    const auto report = options.onProgress;
    options.onProgress = nullptr;
    if (report) {
        options.onProgress = [&](std::int64_t k) {
            for (std::size_t j = 0; j < row.targets.size(); ++j) {
                ASSERT_EQ(row.taken[j].load(), static_cast<std::int64_t>(j) < k ? 1 : 0) << "k " << k << " pixel " << j;
            }
            run.progress.push_back(k);
            report(k);
        };
    }
    PixelHandOff checked(options, row.targets, row.records.data(), static_cast<int>(row.targets.size()));
    std::thread helper;
    if (workers == 2) {
        helper = std::thread([&] {
            for (std::int64_t k = checked.Take(false); k >= 0; k = checked.Take(false)) {
                row.Fill(k);
            }
        });
    }
    for (std::int64_t k = checked.Take(true); k >= 0; k = checked.Take(true)) {
        run.firstWorkerPixels.push_back(k);
        row.Fill(k);
    }
    if (helper.joinable()) {
        helper.join();
    }
    run.filled = checked.Filled();
    return run;
}

TEST(PixelHandOff, HandsOutEveryPixelOnceAndReportsBetweenTheSamePixels)
{
    for (const int workers : {1, 2}) {
        for (const bool withProgress : {true, false}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, progress " + std::to_string(withProgress));
            Row row(1050);
            FillOptions options;
            if (withProgress) {
                options.onProgress = [](std::int64_t) {};
            }
            const HandedOut run = HandOut(row, options, workers);
            EXPECT_EQ(run.filled, 1050);
            for (int k = 0; k < 1050; ++k) {
                ASSERT_EQ(row.taken[k].load(), 1) << k;
            }
            EXPECT_TRUE(std::is_sorted(run.firstWorkerPixels.begin(), run.firstWorkerPixels.end()));
            if (workers == 1) {
                EXPECT_EQ(run.firstWorkerPixels.size(), 1050u);
            }
            std::vector<std::int64_t> expected;
            for (std::int64_t k = 0; withProgress && k < 1050; k += 10) {
                expected.push_back(k);
            }
            EXPECT_EQ(run.progress, expected);
        }
    }
}

// A stop raised by a progress call is seen before the next pixel; a stop before a pixel leaves it untaken.
TEST(PixelHandOff, StopsBeforeTheSamePixelWithOneOrTwoWorkers)
{
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        {
            Row row(500);
            std::atomic<bool> stop{false};
            FillOptions options;
            options.stopRequested = &stop;
            options.onProgress = [&](std::int64_t k) { stop = k >= 200; };
            const HandedOut run = HandOut(row, options, workers);
            EXPECT_EQ(run.filled, 201);
            EXPECT_EQ(run.progress.back(), 200);
            for (int k = 0; k < 500; ++k) {
                ASSERT_EQ(row.taken[k].load(), k < 201 ? 1 : 0) << k;
            }
        }
        for (const std::int64_t stopBefore : {0, 1, 137, 499}) {
            Row row(500);
            FillOptions options;
            options.stopBeforePixel = stopBefore;
            EXPECT_EQ(HandOut(row, options, workers).filled, stopBefore);
            for (int k = 0; k < 500; ++k) {
                ASSERT_EQ(row.taken[k].load(), k < stopBefore ? 1 : 0) << stopBefore << " " << k;
            }
        }
    }
}

TEST(PixelHandOff, HandsOutNothingOnceAbandoned)
{
    Row row(30);
    FillOptions options;
    PixelHandOff handOff(options, row.targets, row.records.data(), 30);
    EXPECT_EQ(handOff.Take(true), 0);
    handOff.Abandon();
    EXPECT_EQ(handOff.Take(true), -1);
    EXPECT_EQ(handOff.Take(false), -1);
}

// Pixel k needs pixel k - 1 as a neighbour. The worker of `failingShare` takes pixel 0 and runs out of memory
// before it is known, once the other worker has taken pixel 1 and waits for it. The job ends with the exception
// and no thread is left waiting.
TEST(PixelHandOff, WorkerThatThrowsReleasesTheOtherAndTheJobRethrows)
{
    for (const int failingShare : {0, 1}) {
        SCOPED_TRACE("failing share " + std::to_string(failingShare));
        Row row(1050);
        const FillOptions options;
        PixelHandOff handOff(options, row.targets, row.records.data(), 1050);
        std::atomic<bool> failingTook{false};
        std::atomic<bool> otherTook{false};
        const auto share = [&](int s) {
            while (s != failingShare && !failingTook) {
                std::this_thread::yield();
            }
            for (std::int64_t k = handOff.Take(s == 0); k >= 0; k = handOff.Take(s == 0)) {
                if (s == failingShare) {
                    failingTook = true;
                    while (!otherTook) {
                        std::this_thread::yield();
                    }
                    throw std::bad_alloc();
                }
                otherTook = true;
                if (k > 0 && handOff.WaitUntilKnown(row.records[k - 1]) == 0) {
                    return;
                }
                row.Fill(k);
            }
        };
        EXPECT_THROW(RunShares(2, share, [&] { handOff.Abandon(); }), std::bad_alloc);
        EXPECT_EQ(handOff.Take(true), -1);
    }
}

} // namespace
} // namespace voska::fill::test
