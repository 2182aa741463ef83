#!/bin/sh
# Runs one program of the sanitized build (a test program, or the content generator in a
# build step): the sanitizers write their reports into a folder of this run's, which also
# catches those of the processes it starts (the e2e tests' games, a race relaunched outside
# the test's children) since they inherit the environment. Any report fails the run, even
# when the program itself passed; the reports are printed. Usage: run-test.sh program args...
set -u
logs=$(mktemp -d "${TMPDIR:-/tmp}/ks-sanitize-XXXXXX")
# The last value of an option wins, so these replace any log_path given from outside.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:log_path=$logs/asan"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:log_path=$logs/ubsan"
# A leak suppressed by name writes its tally, which is no report.
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:print_suppressions=0:log_path=$logs/lsan"
status=0
"$@" || status=$?
for report in "$logs"/*; do
  [ -e "$report" ] || continue
  echo "---- sanitizer report $(basename "$report") of: $*"
  cat "$report"
  [ "$status" -ne 0 ] || status=1
done
rm -rf "$logs"
exit "$status"
