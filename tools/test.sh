#!/usr/bin/env bash
# Installs dependencies, checks the layer rules, builds with AddressSanitizer and UBSan, and runs every test in
# parallel. VRX_UNITY_BUILD=ON compiles the tests in batches; VRX_BENCH=OFF leaves the benchmarks out;
# VRX_DEBUG_FLAGS replaces the optimisation and debug-information flags (default "-O1 -g"); VRX_TEST_SHARDS=N runs
# each binary's tests in N processes instead of one process per test (default 0; ctest's -R then selects shards).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
bash "$root/tools/check_layers.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="${VRX_DEBUG_FLAGS:--O1 -g}" -DCMAKE_C_FLAGS_DEBUG="${VRX_DEBUG_FLAGS:--O1 -g}" \
  -DVRX_UNITY_BUILD="${VRX_UNITY_BUILD:-OFF}" -DVRX_BENCH="${VRX_BENCH:-ON}" -DVRX_TEST_SHARDS="${VRX_TEST_SHARDS:-0}" \
  >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"

# Each test binary once more as a whole, in one process and an empty working folder of its own: faults that show
# only when a binary's tests share a process (state one test leaves for the next) fail here, and so does a test that
# writes outside its temporary folders. Not when ctest was given a selection.
[ $# -eq 0 ] || exit 0
status=0
logs=$(mktemp -d)
run_whole() {
  local binary=$1 work
  work=$(mktemp -d)
  if ! (cd "$work" && "$binary" >"$logs/$(basename "$binary").log" 2>&1); then
    echo "FAILED when run whole: $binary (log: $logs/$(basename "$binary").log)"
    rm -rf "$work"
    return 1
  fi
  if [ -n "$(ls -A "$work")" ]; then
    echo "FAILED: $binary wrote into its working folder: $(ls -A "$work" | tr '\n' ' ')"
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
  echo "passed when run whole: $(basename "$binary")"
}
pids=()
for binary in "$build"/tests/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 1; done
  run_whole "$binary" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
[ "$status" -eq 0 ] && rm -rf "$logs"
exit "$status"
