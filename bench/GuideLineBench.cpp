// What a guide line adds to a fill: a 25 000-pixel hole in a 1.3-megapixel photo, filled with and without one line
// straight across it, with either method, and the job's preparation alone (the strip is part of it).
#include "BenchImage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace voska::bench {
namespace {

const FillCase kCase{200, 160, SourceArea::DefaultBand, Photo::Small};

void BM_GuideLine(benchmark::State& state, fill::FillMethod method, bool withLine, bool onlyPreparation)
{
    const Image& image = PhotoOf(kCase);
    fill::FillWorkspace& workspace = fill::TheFillWorkspace();
    for (auto _ : state) {
        state.PauseTiming();
        fill::FillOptions options;
        options.sourceOrigin = LoadFillCase(workspace, image, kCase);
        state.ResumeTiming();
        options.seed = 7;
        options.method = method;
        options.stopBeforePixel = onlyPreparation ? 0 : -1;
        const int width = kCase.holeWidth + 100; // the window: the hole with 50 pixels around it
        const int middle = (kCase.holeHeight + 100) / 2;
        if (withLine) {
            options.lines = {{{0, middle}, {width - 1, middle}}};
        }
        benchmark::DoNotOptimize(workspace.Run(options));
    }
}

const bool kRegistered = [] {
    for (const bool line : {false, true}) {
        const std::string lines = line ? "/oneLine" : "/noLine";
        for (const fill::FillMethod method : {fill::FillMethod::Standard, fill::FillMethod::Fine}) {
            const std::string name = std::string("GuideLine/") + (method == fill::FillMethod::Fine ? "fine" : "standard") + lines;
            benchmark::RegisterBenchmark(name.c_str(), BM_GuideLine, method, line, false)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(5);
        }
        benchmark::RegisterBenchmark(("GuideLine/preparation" + lines).c_str(), BM_GuideLine, fill::FillMethod::Standard,
                                     line, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(10);
    }
    return true;
}();

} // namespace
} // namespace voska::bench
