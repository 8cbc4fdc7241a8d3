// Asks the processor for its vector features, unless the build has no vector kernels at all.
#include "fill/core/fast/CpuPaths.h"

#ifndef VOSKA_PORTABLE_ONLY
#include "fill/core/fast/Avx2Kernel.h"
#include "fill/core/fast/Avx512Kernel.h"
#endif

namespace voska::fill {

CpuPath AvailablePath([[maybe_unused]] CpuPath requested)
{
#ifndef VOSKA_PORTABLE_ONLY
    if ((requested == CpuPath::Best || requested == CpuPath::Avx512) && Avx512Available()) {
        return CpuPath::Avx512;
    }
    if (requested != CpuPath::Scalar && Avx2Available()) {
        return CpuPath::Avx2;
    }
#endif
    return CpuPath::Scalar;
}

} // namespace voska::fill
