#!/bin/sh
# Runs every benchmark program of the build (the executable files of B/bench, not the
# build system's folders there) and prints its figures.
set -eu
build=${1:-build}
found=0
for b in "$build"/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ "$found" = 1 ] || echo "no benchmarks built yet"
