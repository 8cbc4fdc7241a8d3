// Fine method benchmarks: time for a hole of about 25 000 pixels in a 24-megapixel and a 1.3-megapixel photo,
// and how soon a stop request ends a running fine fill.
#include "BenchImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace voska::bench {
namespace {

using Clock = std::chrono::steady_clock;

// An ellipse of 180 x 180 pixels holds about 25 000 pixels.
constexpr FillCase kFineCases[] = {
    {180, 180, SourceArea::DefaultBand, Photo::Large},
    {180, 180, SourceArea::WholeImage, Photo::Large},
    {180, 180, SourceArea::DefaultBand, Photo::Small},
    {180, 180, SourceArea::WholeImage, Photo::Small},
};

fill::FillOptions FineOptions()
{
    fill::FillOptions options;
    options.method = fill::FillMethod::Fine;
    options.seed = 15;
    return options;
}

void BM_Fine(benchmark::State& state, FillCase fillCase)
{
    const Image& image = PhotoOf(fillCase);
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    for (auto _ : state) {
        state.PauseTiming();
        LoadFillCase(workspace, image, fillCase);
        state.ResumeTiming();
        benchmark::DoNotOptimize(workspace.Run(FineOptions()));
    }
}

// Stops the fill at several moments of its course; `stopMs` is the longest wait from the request to the end.
void BM_FineStop(benchmark::State& state, FillCase fillCase)
{
    const Image& image = PhotoOf(fillCase);
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    double longest = 0;
    for (auto _ : state) {
        for (const int afterMs : {50, 200, 400, 700, 1000}) {
            LoadFillCase(workspace, image, fillCase);
            std::atomic<bool> stop{false};
            fill::FillOptions options = FineOptions();
            options.stopRequested = &stop;
            Clock::time_point requested;
            std::thread job([&] { workspace.Run(options); });
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            requested = Clock::now();
            stop = true;
            job.join();
            const double waited = std::chrono::duration<double, std::milli>(Clock::now() - requested).count();
            longest = std::max(longest, waited);
            state.counters["stopMsAfter" + std::to_string(afterMs)] = waited;
        }
    }
    state.counters["stopMs"] = longest;
}

std::string Name(const FillCase& c)
{
    return std::to_string(c.holeWidth) + "x" + std::to_string(c.holeHeight)
        + (c.source == SourceArea::DefaultBand ? "/band" : "/whole") + (c.photo == Photo::Large ? "/24MP" : "/1.3MP");
}

const bool kRegistered = [] {
    for (const FillCase& c : kFineCases) {
        benchmark::RegisterBenchmark(("Fine/" + Name(c)).c_str(), BM_Fine, c)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("FineStop/" + Name(c)).c_str(), BM_FineStop, c)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    return true;
}();

} // namespace
} // namespace voska::bench
