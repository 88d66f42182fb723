#!/usr/bin/env bash
# Installs dependencies, builds an optimised game and starts it on the sample data set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRX_TESTS=OFF -DVRX_BENCH=OFF >/dev/null
cmake --build "$build"
data="$build/data"
mkdir -p "$data"
exec "$build/OS/vrx" --data "$data" "$@"
