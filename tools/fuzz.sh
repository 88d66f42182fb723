#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UBSan), writes their seed corpora with the
# testkit writers and runs each target for a given time, one after the other.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     default: 60 seconds for every target
#
# Environment: FUZZ_JOBS runs that many targets at once (default 1); FUZZ_BUILD names the build folder
# (default build/fuzz; one already configured with VRX_FUZZ=ON is used as it is); FUZZ_FLAGS replaces the optimisation
# and debug-information flags (default "-O2 -g").
# Each target starts from the seed writer's corpus and the kept corpus of fuzz/corpus/<Target> (the inputs earlier
# long runs found reaching new code). Grown corpora are kept in <build>/corpus/<Target>; findings (crash-*, leak-*,
# oom-*, timeout-*) land in <build>/findings/<Target>, each a reproducer to turn into a regression test.
# FUZZ_KEEP=1 merges what a run grew into fuzz/corpus/<Target> afterwards (-merge=1 -use_counters=0: only inputs that
# reach code the seeds and the kept corpus do not, by edges rather than hit counts, of at most 8 KiB), for the
# repository to keep.
# Each line reports the executions and the inputs per second (executions over the time the target ran).
# Exit status: 0 when no target found anything, 1 when one did, 2 when clang or the build is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tools/fuzz.sh [SECONDS] [TARGET...]"
case "${1:-}" in
  -h | --help) echo "$usage"; exit 0 ;;
  -*) echo "fuzz: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
esac
seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "fuzz: SECONDS must be a whole number, not $seconds" >&2
  echo "$usage" >&2
  exit 2
fi
shift || true
build=${FUZZ_BUILD:-$root/build/fuzz}
jobs=${FUZZ_JOBS:-1}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (tools/install-deps.sh installs it)" >&2
  exit 2
fi
# A given build folder already configured for fuzzing (CI's test tree) is built as it stands.
if [ -z "${FUZZ_BUILD:-}" ] || ! grep -q '^VRX_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_FUZZ=ON -DVRX_TESTS=OFF -DVRX_WERROR=ON \
    -DVRX_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="${FUZZ_FLAGS:--O2 -g}" \
    -DCMAKE_C_FLAGS_DEBUG="${FUZZ_FLAGS:--O2 -g}" >/dev/null || exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*.cpp; do
    name=$(basename "$f" .cpp)
    [ "$name" = FuzzSeeds ] || [ "$name" = FuzzSupport ] && continue
    targets+=("$name")
  done
fi
# Only the seed writer and the targets to run are built (a test tree holds much else).
build_targets=(fuzz_seeds)
for t in "${targets[@]}"; do
  [ -f "$root/fuzz/$t.cpp" ] && build_targets+=("fuzz_$t")
done
cmake --build "$build" -j3 --target "${build_targets[@]}" >"$build/build.log" 2>&1 ||
  { tail -30 "$build/build.log" >&2; exit 2; }

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds" || exit 2

export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

kept="$root/fuzz/corpus"

# Merges the inputs of a grown corpus that reach code the seeds and the kept corpus do not into the kept corpus.
keep_corpus() {
  local t=$1
  local work="$build/merge/$t"
  rm -rf "$work"
  mkdir -p "$work/all" "$kept/$t"
  cp "$seeds/$t"/* "$work/all/" 2>/dev/null
  "$build/fuzz/fuzz_$t" -merge=1 -use_counters=0 -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512 "$work/all" \
    "$kept/$t" "$build/corpus/$t" >"$build/logs/$t.merge.log" 2>&1 || return 1
  # What the seed writer makes is not kept twice, and inputs above 8 KiB (mostly altered copies of the large seeds)
  # are not kept at all: the repository's corpora stay small.
  local seed
  for seed in "$seeds/$t"/*; do
    rm -f "$work/all/${seed##*/}"
  done
  find "$work/all" -type f -size +8192c -delete
  rm -f "$kept/$t"/*
  find "$work/all" -type f -exec cp -t "$kept/$t" {} +
  rm -rf "$work"
}

run_one() {
  local t=$1
  local corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$build/logs" "$seeds/$t"
  local dirs=("$corpus" "$seeds/$t")
  [ -d "$kept/$t" ] && dirs+=("$kept/$t")
  local start=$SECONDS
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${dirs[@]}" >"$log" 2>&1
  local status=$?
  local elapsed=$((SECONDS - start))
  local runs
  runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  local found
  found=$(find "$findings" -type f | wc -l)
  printf '%-16s %10s executions %8s inputs/s  %3d finding(s)  exit %d  (log %s)\n' "$t" "${runs:-?}" \
    "$(( ${runs:-0} / (elapsed > 0 ? elapsed : 1) ))" "$found" "$status" "$log"
  if [ "${FUZZ_KEEP:-0}" = 1 ] && [ "$status" -eq 0 ] && [ "$found" -eq 0 ]; then
    keep_corpus "$t" || echo "fuzz: $t: merging the corpus failed (log $build/logs/$t.merge.log)" >&2
  fi
  [ "$status" -eq 0 ] && [ "$found" -eq 0 ]
}

failed=0
running=0
# A target starts as soon as any running one (with its merge) is done.
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "fuzz: no target $t" >&2
    failed=1
    continue
  fi
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
