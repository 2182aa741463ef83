#!/bin/sh
# `make bench-web`: the browser build's figures beside the desktop build's for the same
# work (web-bench.js): the page's transfer, navigation to the first title frame, and
# the race frame's processor time in the page against the native game's (headless, the
# same race, seed and screen on the virtual clock). Needs `make web` and the game built
# in HOST; puppeteer-core comes from the browser test's folder. Prints figures only.
# Usage: web-bench.sh [HOST] [WEB]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
host=${1:-build}
web=${2:-build-web}
[ -f "$web/game.wasm" ] || { echo "no web build in $web (make web)"; exit 1; }
[ -x "$host/bin/game" ] || cmake --build "$host" --target game -j"${JOBS:-2}" >/dev/null
if [ ! -d "$web/puppeteer/node_modules/puppeteer-core" ]; then
  mkdir -p "$web/puppeteer"
  (cd "$web/puppeteer" && npm install --no-audit --no-fund --silent puppeteer-core >/dev/null)
fi
exec node "$root/bench/web/web-bench.js" "$(cd "$web" && pwd)" "$(cd "$host" && pwd)/bin/game"
