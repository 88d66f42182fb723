#!/usr/bin/env bash
# Installs dependencies, checks the layer rules, builds with AddressSanitizer and UBSan, and runs every test: the
# same run on a developer's machine as on CI.
#
#   tools/test.sh [CTEST-ARGS...]
#
# The defaults are CI's: clang, the engine and the tests compiled in batches with line tables only, the fuzz
# targets built in the same tree (tools/fuzz.sh runs them from it with FUZZ_BUILD=build/test), and each test binary
# run once, whole, in one process. Each can be changed:
#   CC / CXX            the compiler (default clang / clang++; GCC works too, without the fuzz targets)
#   VRX_UNITY_BUILD=OFF compiles each source on its own (slower cold, faster to rebuild one edited file)
#   VRX_DEBUG_FLAGS     the optimisation and debug-information flags (default "-O1 -g1")
#   VRX_TEST_FLAGS      flags added for the test binaries' own sources (default "-O0": the engine and the testkit
#                       they call keep VRX_DEBUG_FLAGS)
#   VRX_TEST_SHARDS=N   runs each binary's tests in N processes; 0 makes every test its own ctest test, so that
#                       ctest's -R selects single tests (default 1: each binary once, whole)
#   VRX_BENCH=ON        builds the benchmarks too
#   VRX_FUZZ=OFF        leaves the fuzz targets out (default ON with clang)
#   VRX_TEST_SEED=N     each binary run whole takes its tests in the order shuffled by seed N ("random": a new
#                       seed, printed first, so that a failing order can be replayed; default: the file order)
# Arguments go to ctest (for example -R test_frontend).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
bash "$root/tools/check_layers.sh"
export CC=${CC:-clang} CXX=${CXX:-clang++}
fuzz=${VRX_FUZZ:-ON}
case "$CXX" in *clang*) ;; *) fuzz=${VRX_FUZZ:-OFF} ;; esac
shards=${VRX_TEST_SHARDS:-1}
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_SANITIZE=ON -DVRX_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="${VRX_DEBUG_FLAGS:--O1 -g1}" -DCMAKE_C_FLAGS_DEBUG="${VRX_DEBUG_FLAGS:--O1 -g1}" \
  -DVRX_UNITY_BUILD="${VRX_UNITY_BUILD:-ON}" -DVRX_BENCH="${VRX_BENCH:-OFF}" -DVRX_TEST_SHARDS="$shards" \
  -DVRX_FUZZ="$fuzz" -DVRX_TEST_FLAGS="${VRX_TEST_FLAGS--O0}" \
  >/dev/null
cmake --build "$build"
if [ "${VRX_TEST_SEED:-0}" = random ]; then
  export VRX_TEST_SEED=$((RANDOM % 99999 + 1))
fi
if [ "${VRX_TEST_SEED:-0}" != 0 ]; then
  export VRX_TEST_SEED
  echo "test.sh: the binaries run whole take their tests in the order of seed $VRX_TEST_SEED (VRX_TEST_SEED=$VRX_TEST_SEED replays it)"
fi
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"

# With tests split (VRX_TEST_SHARDS other than 1), each test binary once more as a whole
# (tools/run_test_binary.sh). Not when ctest was given a selection.
[ $# -eq 0 ] || exit 0
[ "$shards" != 1 ] || exit 0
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
