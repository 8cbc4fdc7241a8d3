// Fill engine benchmarks: preparation, and plain against fast engine in target pixels and candidates per second.
#include "BenchImage.h"

#include "fill/core/fast/CpuPaths.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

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
    // Elliptical holes of about 10 000, 15 000 and 25 000 pixels in a photo of 1.3 megapixels, where the job's
    // set-up weighs most.
    {130, 98, SourceArea::DefaultBand, Photo::Small},  {130, 98, SourceArea::WholeImage, Photo::Small},
    {160, 120, SourceArea::DefaultBand, Photo::Small}, {160, 120, SourceArea::WholeImage, Photo::Small},
    {200, 160, SourceArea::DefaultBand, Photo::Small}, {200, 160, SourceArea::WholeImage, Photo::Small},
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
    const Image& image = PhotoOf(fillCase);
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

Timed TimedFill(const Image& image, const FillCase& fillCase, FillEngine engine, int threads,
                fill::CpuPath path = fill::CpuPath::Best, std::int64_t stopBeforePixel = -1)
{
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    LoadFillCase(workspace, image, fillCase);
    FillOptions options;
    options.seed = kSeed;
    options.engine = engine;
    options.threads = threads;
    options.cpuPath = path;
    options.stopBeforePixel = stopBeforePixel;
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

// Every job is timed at least three times and its fastest run kept: on a shared machine other programs only ever
// add time, so the fastest run is the one least disturbed. Short jobs run up to five times.
Timed FastestFill(const Image& image, const FillCase& fillCase, FillEngine engine, int threads,
                  fill::CpuPath path = fill::CpuPath::Best, std::int64_t stopBeforePixel = -1)
{
    constexpr int kLeastRuns = 3;
    constexpr int kMostRuns = 5;
    constexpr double kEnoughSeconds = 0.5;
    Timed fastest;
    double total = 0;
    for (int run = 0; run < kMostRuns && (run < kLeastRuns || total < kEnoughSeconds); ++run) {
        Timed timed = TimedFill(image, fillCase, engine, threads, path, stopBeforePixel);
        total += timed.seconds;
        if (run == 0 || timed.seconds < fastest.seconds) {
            fastest = std::move(timed);
        }
    }
    return fastest;
}

struct NamedPath {
    const char* name;
    fill::CpuPath path;
};

// AVX2 is what most desktops have; scalar is the floor on any x86-64.
const NamedPath kPaths[] = {{"avx512", fill::CpuPath::Avx512}, {"avx2", fill::CpuPath::Avx2}, {"scalar", fill::CpuPath::Scalar}};

// Plain, then fast on one thread and on two for every processor path, one after the other on the same job, each
// the fastest of three to five runs.
// ratio = plain time / fast time on two threads; ratio1Cpu = plain CPU time / fast CPU time on one thread,
// the steadier figure when other programs load the machine. setupShare: the part of the best path's two-thread
// job spent before its first pixel.
void BM_Compare(benchmark::State& state, FillCase fillCase)
{
    const Image& image = PhotoOf(fillCase);
    for (auto _ : state) {
        const Timed plain = FastestFill(image, fillCase, FillEngine::Plain, 1);
        const double pixels = static_cast<double>(plain.result.filledCount);
        state.counters["plainPx/s"] = pixels / plain.seconds;
        for (const NamedPath& p : kPaths) {
            if (fill::AvailablePath(p.path) != p.path) {
                continue;
            }
            const Timed one = FastestFill(image, fillCase, FillEngine::Fast, 1, p.path);
            const Timed two = FastestFill(image, fillCase, FillEngine::Fast, 2, p.path);
            if (one.image != plain.image || two.image != plain.image
                || one.result.candidateCount != plain.result.candidateCount) {
                state.SkipWithError("the fast engine's result differs from the plain engine's");
                return;
            }
            const std::string name = p.name;
            state.counters[name + "1Px/s"] = pixels / one.seconds;
            state.counters[name + "2Px/s"] = pixels / two.seconds;
            state.counters[name + "Ratio"] = plain.seconds / two.seconds;
            state.counters[name + "Ratio1Cpu"] = plain.cpuSeconds / one.cpuSeconds;
        }
        const Timed setup = FastestFill(image, fillCase, FillEngine::Fast, 2, fill::CpuPath::Best, 0);
        const Timed best = FastestFill(image, fillCase, FillEngine::Fast, 2, fill::CpuPath::Best);
        state.counters["setupShare"] = setup.seconds / best.seconds;
        state.counters["targets"] = pixels;
        state.counters["peakMB"] = PeakMegabytes();
    }
}

// The fast engine alone on one processor path and thread count, for profiling. cpuMs: processor time of the
// job on all threads, steadier than the clock when other programs load the machine.
void BM_Fast(benchmark::State& state, FillCase fillCase, NamedPath path, int threads)
{
    const Image& image = PhotoOf(fillCase);
    for (auto _ : state) {
        const Timed fast = TimedFill(image, fillCase, FillEngine::Fast, threads, path.path);
        state.SetIterationTime(fast.seconds);
        state.counters["Px/s"] = static_cast<double>(fast.result.filledCount) / fast.seconds;
        state.counters["cpuMs"] = fast.cpuSeconds * 1e3;
    }
}

std::string CaseName(const FillCase& c)
{
    return std::string(c.photo == Photo::Small ? "small/" : "") + std::to_string(c.holeWidth) + "x"
        + std::to_string(c.holeHeight) + (c.source == SourceArea::WholeImage ? "/wholeImage" : "/defaultBand");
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
        for (const NamedPath& p : kPaths) {
            if (fill::AvailablePath(p.path) != p.path) {
                continue;
            }
            for (int threads = 1; threads <= 2; ++threads) {
                benchmark::RegisterBenchmark(
                    ("Fast/" + CaseName(c) + "/" + p.name + "/" + std::to_string(threads)).c_str(), BM_Fast, c, p, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(3);
            }
        }
    }
    return true;
}();

} // namespace
} // namespace voska::bench
