#!/usr/bin/env bash
# Installs dependencies, checks the layer rules, builds with AddressSanitizer and UBSan, and runs every test in
# parallel. VRX_UNITY_BUILD=ON compiles the tests in batches (CI does); VRX_BENCH=OFF leaves the benchmarks out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
bash "$root/tools/check_layers.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DVRX_UNITY_BUILD="${VRX_UNITY_BUILD:-OFF}" -DVRX_BENCH="${VRX_BENCH:-ON}" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
