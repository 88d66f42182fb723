#!/usr/bin/env bash
# Runs one test binary whole: every test in one process, in an empty working folder of its own, in an order shuffled
# by a seed. Faults that show only when a binary's tests share a process (state one test leaves for the next, a test
# that needs another to run first) fail here, and so does a test that writes outside its temporary folders. The whole
# output goes to <binary>.log; a failure prints what went wrong and the seed that replays its order.
#
#   tools/run_test_binary.sh BINARY
#
# VRX_TEST_SEED sets the seed (1 to 99999; tools/test.sh picks one per run); without it each call picks its own.
set -uo pipefail
binary=$1
log="$binary.log"
seed=${VRX_TEST_SEED:-$((RANDOM % 99999 + 1))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && GTEST_BRIEF=1 "$binary" --gtest_shuffle --gtest_random_seed="$seed") >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED when run whole (exit $status, order seed $seed; VRX_TEST_SEED=$seed replays it): $binary (log: $log)"
  grep -v '^INFO: ' "$log" | tail -n 400
  exit 1
fi
if [ -n "$(ls -A "$work")" ]; then
  echo "FAILED: $binary wrote into its working folder: $(ls -A "$work" | tr '\n' ' ')"
  exit 1
fi
grep -a -E '^\[  PASSED  \]' "$log" | sed "s/\$/ (order seed $seed)/" || true
