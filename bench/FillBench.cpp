// Fill engine benchmarks: preparation, and target pixels and candidates per second per engine.
#include "BenchImage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <string>

namespace voska::bench {
namespace {

using fill::FillEngine;
using fill::FillOptions;
using fill::FillResult;

constexpr std::uint64_t kSeed = 20240601;

const FillCase kCases[] = {
    {60, 60, SourceArea::DefaultBand},     {60, 60, SourceArea::WholeImage},
    {200, 150, SourceArea::DefaultBand},   {200, 150, SourceArea::WholeImage},
    {500, 400, SourceArea::DefaultBand},   {500, 400, SourceArea::WholeImage},
    {1500, 1000, SourceArea::DefaultBand}, {1500, 1000, SourceArea::WholeImage},
};

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Lists, offsets, cost table and shuffle only: the job stops before its first pixel.
void BM_Preparation(benchmark::State& state, FillCase fillCase)
{
    const Image& image = PhotoLikeImage();
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    for (auto _ : state) {
        state.PauseTiming();
        LoadFillCase(workspace, image, fillCase);
        state.ResumeTiming();
        FillOptions options;
        options.seed = kSeed;
        options.stopBeforePixel = 0;
        benchmark::DoNotOptimize(workspace.Run(options));
    }
}

void BM_Fill(benchmark::State& state, FillCase fillCase, FillEngine engine)
{
    const Image& image = PhotoLikeImage();
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    FillResult result;
    for (auto _ : state) {
        state.PauseTiming();
        LoadFillCase(workspace, image, fillCase);
        state.ResumeTiming();
        FillOptions options;
        options.seed = kSeed;
        options.engine = engine;
        result = workspace.Run(options);
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(result.filledCount), benchmark::Counter::kIsRate);
    state.counters["candidates/s"] =
        benchmark::Counter(static_cast<double>(result.candidateCount), benchmark::Counter::kIsRate);
    state.counters["targets"] = static_cast<double>(result.targetCount);
    state.counters["peakMB"] = PeakMegabytes();
}

std::string CaseName(const FillCase& c)
{
    return std::to_string(c.holeWidth) + "x" + std::to_string(c.holeHeight)
        + (c.source == SourceArea::WholeImage ? "/wholeImage" : "/defaultBand");
}

const bool kRegistered = [] {
    for (const FillCase& c : kCases) {
        benchmark::RegisterBenchmark(("Preparation/" + CaseName(c)).c_str(), BM_Preparation, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Plain/" + CaseName(c)).c_str(), BM_Fill, c, FillEngine::Plain)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Fast/" + CaseName(c)).c_str(), BM_Fill, c, FillEngine::Fast)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace
} // namespace voska::bench
