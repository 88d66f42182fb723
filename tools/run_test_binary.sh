#!/usr/bin/env bash
# Runs one test binary whole: every test in one process, in an empty working folder of its own. Faults that show only
# when a binary's tests share a process (state one test leaves for the next) fail here, and so does a test that
# writes outside its temporary folders. With VRX_TEST_SEED the tests run in an order shuffled by that seed, which
# shows a test that needs another to run first. The whole output goes to <binary>.log; a failure prints what went
# wrong and the seed that replays its order.
#
#   tools/run_test_binary.sh BINARY
#
# VRX_TEST_SEED: 1 to 99999 shuffles by that seed, "random" by a new one each call; unset or 0, the file order.
set -uo pipefail
binary=$1
log="$binary.log"
seed=${VRX_TEST_SEED:-0}
[ "$seed" = random ] && seed=$((RANDOM % 99999 + 1))
order=()
[ "$seed" != 0 ] && order=(--gtest_shuffle --gtest_random_seed="$seed")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && GTEST_BRIEF=1 "$binary" "${order[@]}") >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  if [ "$seed" != 0 ]; then
    echo "FAILED when run whole (exit $status, order seed $seed; VRX_TEST_SEED=$seed replays it): $binary (log: $log)"
  else
    echo "FAILED when run whole (exit $status): $binary (log: $log)"
  fi
  grep -v '^INFO: ' "$log" | tail -n 400
  exit 1
fi
if [ -n "$(ls -A "$work")" ]; then
  echo "FAILED: $binary wrote into its working folder: $(ls -A "$work" | tr '\n' ' ')"
  exit 1
fi
note=""
[ "$seed" != 0 ] && note=" (order seed $seed)"
grep -a -E '^\[  PASSED  \]' "$log" | sed "s/\$/$note/" || true
