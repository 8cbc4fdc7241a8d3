// The fast fill loop. Which candidate wins is decided exactly as in the plain engine; what changes is how
// candidates are reached and scored, and that two threads fill pixels whose neighbourhoods are already done.
#include "fill/core/fast/FastEngine.h"

#include "fill/core/fast/CpuPaths.h"
#include "fill/core/fast/FastJob.h"
#include "fill/core/fast/PixelHandOff.h"
#include "fill/core/fast/PixelWorker.h"
#include "fill/core/fast/ScalarKernel.h"

#ifndef VOSKA_PORTABLE_ONLY
#include "fill/core/fast/Avx2Kernel.h"
#include "fill/core/fast/Avx512Kernel.h"
#endif

#include <memory>
#include <vector>

namespace voska::fill {
namespace {

template <typename Kernel>
void FillPixels(PixelHandOff& handOff, PixelWorker<Kernel>& worker, bool runsTheJob)
{
    for (std::int64_t k = handOff.Take(runsTheJob); k >= 0; k = handOff.Take(runsTheJob)) {
        worker.Fill(k);
    }
}

// Runs the job's workers with one kernel; false when the kernel cannot score with this job's cost table.
template <typename Kernel>
bool FillWith(const FastJob& job, FillResult& result)
{
    typename Kernel::Tables tables;
    if (!Kernel::BuildTables(job.b.cost, tables)) {
        return false;
    }
    PixelHandOff handOff(job.options, job.b.targets, job.s.fillRecords.data(), job.b.width);
    const int threads = job.options.threads >= 2 ? 2 : 1;
    std::vector<std::unique_ptr<PixelWorker<Kernel>>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::make_unique<PixelWorker<Kernel>>(job, tables, handOff));
    }
    // Share 0 runs the job: it polls the stops and makes the progress calls. A helper the system refuses finds
    // every pixel taken when its share runs.
    RunShares(
        threads, [&](int share) { FillPixels(handOff, *workers[share], share == 0); }, [&] { handOff.Abandon(); });
    result.filledCount = handOff.Filled();
    result.outcome = result.filledCount < result.targetCount ? FillOutcome::Stopped : FillOutcome::Filled;
    for (const auto& worker : workers) {
        result.candidateCount += worker->Tried();
    }
    return true;
}

// The widest kernel that the processor has and that can handle this job. The vector kernels index the source
// words, the ranks and the run buckets with signed 32-bit numbers.
CpuPath ChoosePath(const FastJob& job)
{
    const CpuPath available = AvailablePath(job.options.cpuPath);
    const bool indexable = static_cast<std::size_t>(job.paddedWidth) * job.paddedHeight < (std::size_t{1} << 31)
        && job.sources.count < (std::uint32_t{1} << 30);
    return indexable ? available : CpuPath::Scalar;
}

} // namespace

void RunFastEngine(FillBuffers& b, FastScratch& scratch, const FillOptions& options, FillResult& result)
{
    FastJob job(b, scratch, options);
    BuildFastJob(job);
    switch (ChoosePath(job)) {
#ifndef VOSKA_PORTABLE_ONLY
    case CpuPath::Avx512:
        if (FillWith<Avx512Kernel>(job, result)) {
            return;
        }
        [[fallthrough]];
    case CpuPath::Avx2:
        FillWith<Avx2Kernel>(job, result);
        return;
#endif
    default:
        FillWith<ScalarKernel>(job, result);
        return;
    }
}

} // namespace voska::fill
