#!/usr/bin/env bash
# Sets up, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (and the threaded ones with
# ThreadSanitizer), and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DVOSKA_TESTS=ON -DVOSKA_SANITIZE=address >/dev/null
cmake --build "$root/build/test" -j"$jobs"
ctest --test-dir "$root/build/test" --output-on-failure -j"$jobs"

# The code that the fill worker shares with the user-interface thread, under ThreadSanitizer.
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DVOSKA_TESTS=ON -DVOSKA_SANITIZE=thread >/dev/null
cmake --build "$root/build/tsan" --target fill_core_tests fill_job_tests soak_tests -j"$jobs"
export TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp"
for test in fill_core/fill_core_tests fill/fill_job_tests soak/soak_tests; do
  "$root/build/tsan/tests/$test" --gtest_brief=1
done
