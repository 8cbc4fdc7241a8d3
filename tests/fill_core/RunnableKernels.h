// Every kernel that this build and processor can run, for tests that hold them all to the same results.
#pragma once

#include "fill/core/fast/CpuPaths.h"
#include "fill/core/fast/ScalarKernel.h"

#ifndef VOSKA_PORTABLE_ONLY
#include "fill/core/fast/Avx2Kernel.h"
#include "fill/core/fast/Avx512Kernel.h"
#endif

#include <iostream>
#include <vector>

namespace voska::fill::test {

// Calls visit(kernel, name) with a value of each runnable kernel type; says which ones it leaves out.
template <typename Visit>
void ForEachRunnableKernel(Visit&& visit)
{
    visit(ScalarKernel{}, "scalar");
#ifndef VOSKA_PORTABLE_ONLY
    if (AvailablePath(CpuPath::Avx2) == CpuPath::Avx2) {
        visit(Avx2Kernel{}, "avx2");
    } else {
        std::cout << "[          ] no AVX2 on this processor, its kernel not tested\n";
    }
    if (AvailablePath(CpuPath::Avx512) == CpuPath::Avx512) {
        visit(Avx512Kernel{}, "avx512");
    } else {
        std::cout << "[          ] no AVX-512 on this processor, its kernel not tested\n";
    }
#endif
}

} // namespace voska::fill::test
