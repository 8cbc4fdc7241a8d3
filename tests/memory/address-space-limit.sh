#!/usr/bin/env bash
# voska-fill under address-space limits from far too little to enough, on a 24-megapixel photo: at every limit it
# either succeeds or fails with a message and exit code 1 (never a crash), and never leaves a damaged output.
# Run with a build without sanitizers, which cannot start under such a limit.
# Usage: tests/memory/address-space-limit.sh PATH-TO-voska-fill
set -uo pipefail
fill="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/photo.png" <<'PY'
import sys, zlib, struct
# A 6000 x 4000 PNG gradient, written without extra modules.
w, h = 6000, 4000
row = bytes(range(256)) * (w * 3 // 256) + bytes(w * 3 % 256)
raw = b"".join(b"\0" + row for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
input="$work/photo.png"

failures=0 refusals=0 successes=0
# One run of voska-fill from `input` to `output` with `method` under a limit of `megabytes`.
run() {
  local method="$1" megabytes="$2" input="$3" output="$4"
  rm -f "$output"
  (ulimit -v $((megabytes * 1024)); exec "$fill" --quiet --method "$method" --rect 3000,2000,40,30 "$input" "$output") \
    >"$work/stdout" 2>"$work/stderr"
  code=$?
  case "$code" in
  0)
    successes=$((successes + 1))
    if [ ! -s "$output" ]; then
      echo "FAIL $method ${megabytes} MB $output: success without an output"; failures=$((failures + 1))
    fi ;;
  1)
    refusals=$((refusals + 1))
    if [ ! -s "$work/stderr" ]; then
      echo "FAIL $method ${megabytes} MB $output: failed without a message"; failures=$((failures + 1))
    fi
    if [ -e "$output" ]; then
      echo "FAIL $method ${megabytes} MB $output: failed but left an output"; failures=$((failures + 1))
    fi ;;
  *)
    echo "FAIL $method ${megabytes} MB $output: exit code $code"; cat "$work/stderr"; failures=$((failures + 1)) ;;
  esac
}
for method in standard fine; do
  for ((megabytes = 150; megabytes <= 900; megabytes += 50)); do
    for output in "$work/out.jpg" "$work/out.png"; do
      run "$method" "$megabytes" "$input" "$output"
    done
  done
done
# From a JPEG to a JPEG, whose original blocks are read again when saving.
"$fill" --quiet --rect 10,10,4,4 "$input" "$work/photo.jpg" || { echo "FAIL: no JPEG to start from"; exit 1; }
for ((megabytes = 150; megabytes <= 900; megabytes += 50)); do
  run standard "$megabytes" "$work/photo.jpg" "$work/out.jpg"
done
echo "address-space limits: $successes runs succeeded, $refusals refused with a message, $failures failures"
# Both ends must have been reached, or the range of limits no longer tests anything.
[ "$successes" -gt 0 ] && [ "$refusals" -gt 0 ] && [ "$failures" -eq 0 ]
