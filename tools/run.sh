#!/usr/bin/env bash
# Installs dependencies, builds an optimised game and starts it on the sample data set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRX_TESTS=OFF -DVRX_BENCH=OFF >/dev/null
cmake --build "$build"
# The build writes the sample world into $build/data (target sample_data).
data="$build/data"
# Without a display the game runs on SDL's offscreen driver.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
fi
exec "$build/OS/vrx" --data "$data" "$@"
