// Fill engine benchmarks: preparation, and plain against fast engine in target pixels and candidates per second.
#include "BenchImage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace voska::bench {
namespace {

using fill::FillEngine;
using fill::FillOptions;
using fill::FillResult;

constexpr std::uint64_t kSeed = 20240601;

// The 1500 x 1000 cases take minutes on the plain engine: set VOSKA_BENCH_LARGE=1 to include them.
const FillCase kCases[] = {
    {60, 60, SourceArea::DefaultBand},     {60, 60, SourceArea::WholeImage},
    {200, 150, SourceArea::DefaultBand},   {200, 150, SourceArea::WholeImage},
    {500, 400, SourceArea::DefaultBand},   {500, 400, SourceArea::WholeImage},
    {1500, 1000, SourceArea::DefaultBand}, {1500, 1000, SourceArea::WholeImage},
};

std::size_t WindowBytes(const Image& image, const FillCase& c)
{
    const int width = std::min(c.holeWidth + 100, image.width);
    const int height = std::min(c.holeHeight + 100, image.height);
    return static_cast<std::size_t>(width) * height * 3;
}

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

struct Timed {
    FillResult result;
    double seconds = 0;
    double cpuSeconds = 0; // of the whole process: on one thread less disturbed by other programs than the clock
    std::vector<std::uint8_t> image;
};

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

Timed TimedFill(const Image& image, const FillCase& fillCase, FillEngine engine, int threads, bool wideKernel = true)
{
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    LoadFillCase(workspace, image, fillCase);
    FillOptions options;
    options.seed = kSeed;
    options.engine = engine;
    options.threads = threads;
    options.wideKernel = wideKernel;
    Timed timed;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    timed.result = workspace.Run(options);
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timed.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    timed.image.assign(workspace.WindowImage(),
                       workspace.WindowImage() + WindowBytes(image, fillCase));
    return timed;
}

// Plain, fast on one thread and on two, and fast on one thread without AVX-512, one after the other on the
// same job, with their ratios.
void BM_Compare(benchmark::State& state, FillCase fillCase)
{
    const Image& image = PhotoLikeImage();
    for (auto _ : state) {
        const Timed plain = TimedFill(image, fillCase, FillEngine::Plain, 1);
        const Timed fastOne = TimedFill(image, fillCase, FillEngine::Fast, 1);
        const Timed fastTwo = TimedFill(image, fillCase, FillEngine::Fast, 2);
        const Timed portable = TimedFill(image, fillCase, FillEngine::Fast, 1, false);
        if (fastOne.image != plain.image || fastTwo.image != plain.image || portable.image != plain.image) {
            state.SkipWithError("the fast engine's bytes differ from the plain engine's");
            return;
        }
        const double pixels = static_cast<double>(plain.result.filledCount);
        state.counters["plainPx/s"] = pixels / plain.seconds;
        state.counters["plainCand/s"] = static_cast<double>(plain.result.candidateCount) / plain.seconds;
        state.counters["fast1Px/s"] = pixels / fastOne.seconds;
        state.counters["fast2Px/s"] = pixels / fastTwo.seconds;
        state.counters["fast2Cand/s"] = static_cast<double>(fastTwo.result.candidateCount) / fastTwo.seconds;
        state.counters["ratio1"] = plain.seconds / fastOne.seconds;
        state.counters["ratio2"] = plain.seconds / fastTwo.seconds;
        state.counters["ratio1Cpu"] = plain.cpuSeconds / fastOne.cpuSeconds;
        state.counters["portable1Px/s"] = pixels / portable.seconds;
        state.counters["ratioPortable1Cpu"] = plain.cpuSeconds / portable.cpuSeconds;
        state.counters["targets"] = pixels;
        state.counters["peakMB"] = PeakMegabytes();
    }
}

std::string CaseName(const FillCase& c)
{
    return std::to_string(c.holeWidth) + "x" + std::to_string(c.holeHeight)
        + (c.source == SourceArea::WholeImage ? "/wholeImage" : "/defaultBand");
}

const bool kRegistered = [] {
    const char* large = std::getenv("VOSKA_BENCH_LARGE");
    for (const FillCase& c : kCases) {
        if (c.holeWidth >= 1500 && (large == nullptr || std::string(large) != "1")) {
            continue;
        }
        benchmark::RegisterBenchmark(("Preparation/" + CaseName(c)).c_str(), BM_Preparation, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("PlainVsFast/" + CaseName(c)).c_str(), BM_Compare, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace
} // namespace voska::bench
