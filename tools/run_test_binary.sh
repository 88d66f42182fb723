#!/usr/bin/env bash
# Runs one test binary whole: every test in one process, in an empty working folder of its own. Faults that show only
# when a binary's tests share a process (state one test leaves for the next) fail here, and so does a test that
# writes outside its temporary folders. The whole output goes to <binary>.log; a failure prints what went wrong.
#
#   tools/run_test_binary.sh BINARY
set -uo pipefail
binary=$1
log="$binary.log"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && GTEST_BRIEF=1 "$binary") >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED when run whole (exit $status): $binary (log: $log)"
  grep -v '^INFO: ' "$log" | tail -n 400
  exit 1
fi
if [ -n "$(ls -A "$work")" ]; then
  echo "FAILED: $binary wrote into its working folder: $(ls -A "$work" | tr '\n' ' ')"
  exit 1
fi
grep -a -E '^\[  PASSED  \]' "$log" || true
