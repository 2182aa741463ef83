#!/bin/sh
# `make test-sanitize`: builds the game, the tools and every test with AddressSanitizer
# (leaks included) and UndefinedBehaviorSanitizer in a folder of their own (build-sanitize
# unless given) and runs every test there; any report fails its test (run-test.sh). The
# suppression files beside this script name third-party libraries only, each with why.
# Usage: run.sh [folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build-sanitize"}
jobs=${JOBS:-$(nproc)}
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"

# Stop at the first report, with a stack (abort_on_error: a report ends the process by
# SIGABRT, which no test takes for a clean exit); the content generator runs in the build
# under these too.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:check_initialization_order=1:strict_init_order=1:suppressions=$here/asan.supp${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS_SANITIZE=ON $launcher >/dev/null
cmake --build "$build" -j"$jobs"
cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 600
