#!/bin/sh
# The browser test: `make web` into WEB (kept and reused: only what changed is rebuilt),
# puppeteer-core from npm into WEB/puppeteer once (it brings no browser: Debian's
# Chromium is used), then browser.js drives the page. The race is driven by the race
# tests' scripted newcomer: its keys on Alberta (seed 1, 240 x 320) are recorded by the
# host build's race tests, as the desktop's keyboard test records them. Screenshots and
# the event log land in WEB/test/, the build's output in WEB/build.log. Skipped (77)
# when the page's tools cannot be had on this machine.
# Usage: run.sh HOST_BUILD WEB_BUILD RACE_TESTS
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
host=$1
web=$2
race_tests=$3

if ! "$root/tools/install-deps.sh" web >/dev/null 2>&1; then
  echo "emscripten or chromium cannot be installed here: browser test skipped"
  exit 77
fi
mkdir -p "$web"
"$root/tools/web/build.sh" "$host" "$web" >"$web/build.log" 2>&1 || { tail -n 40 "$web/build.log"; exit 1; }
if [ ! -d "$web/puppeteer/node_modules/puppeteer-core" ]; then
  mkdir -p "$web/puppeteer"
  (cd "$web/puppeteer" && npm install --no-audit --no-fund --silent puppeteer-core >/dev/null) || {
    echo "puppeteer-core cannot be installed from npm: browser test skipped"
    exit 77
  }
fi
mkdir -p "$web/test"
rm -f "$web/test"/web-*
journal="$web/test/newcomer.txt"
rm -f "$journal"
KS_NEWCOMER_JOURNAL="$journal" KESTRUNE_SEED=1 KESTRUNE_BACKEND=headless KESTRUNE_CLOCK=virtual \
  "$race_tests" --gtest_filter='EveryTrack/Newcomer.FinishesTwoLaps*/0' >"$web/test/newcomer.log" 2>&1 &&
  grep -q ' after race go' "$journal" || { tail -n 20 "$web/test/newcomer.log"; echo "the newcomer's keys were not recorded"; exit 1; }
exec node --no-experimental-fetch "$root/tests/web/browser.js" "$web" "$web/puppeteer" "$web/test" "$journal"
