#!/usr/bin/env bash
# Sets up, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (and the threaded ones with
# ThreadSanitizer), and runs every test headless. Every build treats warnings as errors.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DVOSKA_TESTS=ON -DVOSKA_SANITIZE=address \
  -DVOSKA_WERROR=ON >/dev/null
cmake --build "$root/build/test" -j"$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j"$jobs"

# The code that the fill worker and the canvas's level builder share with the user-interface thread, under
# ThreadSanitizer.
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DVOSKA_TESTS=ON -DVOSKA_SANITIZE=thread \
  -DVOSKA_WERROR=ON >/dev/null
cmake --build "$root/build/tsan" --target fill_core_tests fill_job_tests soak_tests view_tests \
  -j"$jobs"
export TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp"
for test in fill_core/fill_core_tests fill/fill_job_tests soak/soak_tests; do
  "$root/build/tsan/tests/$test" --gtest_brief=1
done
"$root/build/tsan/tests/view/view_tests" --gtest_brief=1 --gtest_filter='LowZoomPaint.*'

# The fill core without the x86 vector kernels, as it builds on other processors, and its tests.
cmake -S "$root" -B "$root/build/portable" -DCMAKE_BUILD_TYPE=Debug -DVOSKA_TESTS=ON -DVOSKA_SANITIZE=address \
  -DVOSKA_PORTABLE_ONLY=ON -DVOSKA_WERROR=ON >/dev/null
cmake --build "$root/build/portable" --target fill_core_tests -j"$jobs"
"$root/build/portable/tests/fill_core/fill_core_tests" --gtest_brief=1

# The benchmarks are built, not run, so that they keep compiling; the optimised voska-fill serves the memory test.
cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DVOSKA_BENCHMARKS=ON -DVOSKA_WERROR=ON >/dev/null
cmake --build "$root/build/bench" --target voska_bench voska_paint_bench voska_codec_bench voska_heif_bench voska_batch_bench voska-fill \
  -j"$jobs"

# Memory running short: sanitizers cannot start under an address-space limit, so this uses the optimised build.
"$root/tests/memory/address-space-limit.sh" "$root/build/bench/src/cli/voska-fill"
