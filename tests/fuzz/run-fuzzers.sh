#!/usr/bin/env bash
# Builds the libFuzzer programs with clang and runs each for a set time, two at a time, at the lowest priority.
# Usage: tests/fuzz/run-fuzzers.sh [SECONDS-PER-TARGET] [TARGET...]
# A crash does not end a run (fork mode); findings land in build-fuzz/fuzz-work/<target>/crashes; the grown corpus in build-fuzz/fuzz-work/<target>/corpus.
# Afterwards, `fuzz_<target> -merge=1 tests/fuzz/corpus/<target> build-fuzz/fuzz-work/<target>/corpus` keeps the
# inputs that add coverage, and every crashing input belongs in tests/fuzz/crashes/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-1800}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mask_fill region_arguments image_writers open_path metadata_round_trip)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSKA_TESTS=ON \
  -DVOSKA_FUZZ=ON -DVOSKA_SANITIZE=address >/dev/null
nice -n 19 cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null

declare -A maxLength=([mask_fill]=4096 [region_arguments]=65536 [image_writers]=8192 [open_path]=65536 [metadata_round_trip]=131072)

run() {
  local target="$1" work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus" "$work/crashes"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    nice -n 19 "$build/tests/fuzz/fuzz_$target" "$work/corpus" "$root/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -max_len="${maxLength[$target]}" \
    -artifact_prefix="$work/crashes/" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    >"$work/log.txt" 2>&1 || true
  echo "$target: $(grep -E '^#[0-9]+: cov' "$work/log.txt" | tail -1)"
  echo "$target: crashes: $(ls "$work/crashes" | wc -l)"
}

# Two at a time: the machine has two cores and other work keeps priority through nice.
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run "${targets[i]}" &
  [ $((i + 1)) -lt ${#targets[@]} ] && run "${targets[i + 1]}" &
  wait
done
