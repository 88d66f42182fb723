#!/usr/bin/env bash
# Installs dependencies, builds an optimised game and starts it on the sample data set; arguments go to the game.
# The engine compiles in batches (VRX_UNITY_BUILD, default ON here). Compiler warnings never stop this build: set
# VRX_WERROR=ON to make them errors, as CI and the developers' builds do. VRX_TESTS=ON adds the test binaries to the
# same optimised tree (VRX_TEST_FLAGS adds flags for their own sources; VRX_TEST_SHARDS=1 makes each test binary one
# ctest test, run whole as tools/test.sh runs it, instead of one ctest test per test), and VRX_RUN_TARGETS names what
# to build (default: the game and its sample world); with VRX_BUILD_ONLY=1 the game is built but not started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRX_TESTS="${VRX_TESTS:-OFF}" -DVRX_BENCH=OFF \
  -DVRX_WERROR="${VRX_WERROR:-OFF}" -DVRX_UNITY_BUILD="${VRX_UNITY_BUILD:-ON}" -DVRX_TEST_FLAGS="${VRX_TEST_FLAGS:-}" \
  -DVRX_TEST_SHARDS="${VRX_TEST_SHARDS:-0}" >/dev/null
# shellcheck disable=SC2086 # a list of target names
cmake --build "$build" --target ${VRX_RUN_TARGETS:-vrx sample_data}
[ "${VRX_BUILD_ONLY:-0}" = 1 ] && exit 0
# The build writes the sample world into $build/data (target sample_data).
data="$build/data"
# Without a display the game runs on SDL's offscreen driver.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
fi
exec "$build/OS/vrx" --data "$data" "$@"
