#!/usr/bin/env bash
# Installs dependencies, checks the layer rules, builds with AddressSanitizer and UBSan, and runs every test in
# parallel. VRX_UNITY_BUILD=ON compiles the tests in batches; VRX_BENCH=OFF leaves the benchmarks out;
# VRX_DEBUG_FLAGS replaces the optimisation and debug-information flags (default "-O1 -g"); VRX_TEST_SHARDS=N runs
# each binary's tests in N processes instead of one process per test, and 1 runs each binary whole, once (default 0;
# ctest's -R then selects shards or binaries). VRX_FUZZ=ON, with CC=clang CXX=clang++, builds the fuzz targets in the
# same tree (tools/fuzz.sh runs them with FUZZ_BUILD=build/test): one build of the engine serves both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
bash "$root/tools/check_layers.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_SANITIZE=ON -DVRX_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="${VRX_DEBUG_FLAGS:--O1 -g}" -DCMAKE_C_FLAGS_DEBUG="${VRX_DEBUG_FLAGS:--O1 -g}" \
  -DVRX_UNITY_BUILD="${VRX_UNITY_BUILD:-OFF}" -DVRX_BENCH="${VRX_BENCH:-ON}" -DVRX_TEST_SHARDS="${VRX_TEST_SHARDS:-0}" \
  -DVRX_FUZZ="${VRX_FUZZ:-OFF}" \
  >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"

# Each test binary once more as a whole (tools/run_test_binary.sh). Not when ctest was given a selection, nor when
# VRX_TEST_SHARDS=1, where ctest's tests are those whole runs.
[ $# -eq 0 ] || exit 0
[ "${VRX_TEST_SHARDS:-0}" != 1 ] || exit 0
status=0
pids=()
for binary in "$build"/tests/test_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 1; done
  bash "$root/tools/run_test_binary.sh" "$binary" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
