#!/usr/bin/env bash
# Builds with ThreadSanitizer into build/tsan and runs every test; arguments go to ctest.
#   tools/tsan.sh --game [SECONDS]   runs the game headless instead (default 30 s), then ends it with SIGTERM.
# Any report not in tools/tsan.supp fails the test (or the game run) that made it: the sanitizer's exit code is 66.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
bash "$root/tools/install-deps.sh"
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_TSAN=ON -DVRX_BENCH=OFF -DVRX_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j "$jobs"
export TSAN_OPTIONS="suppressions=$root/tools/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# The GL driver's software rasteriser destroys a fence's mutex while one of its worker threads still holds it, which
# breaks the sanitizer's own lock bookkeeping (a failed CHECK, not a report): it rasterises on the drawing thread.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

if [ "${1:-}" != "--game" ]; then
  cd "$build"
  exec ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
fi

seconds=${2:-30}
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT
status=0
SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout --preserve-status -s TERM "$seconds" \
  "$build/OS/vrx" --data "$build/data" --user "$user" || status=$?
echo "tsan.sh: the game ended with status $status"
exit "$status"
