#!/usr/bin/env bash
# Sets up, builds Voska in Release and starts it, with an optional image path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target voska -j"$(nproc)"
exec "$root/build/release/src/app/voska" "$@"
