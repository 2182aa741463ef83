#!/bin/sh
# The race frame on the handheld's processor class: game_bench cross-built for armel
# (ARMv5TE, soft float) and run under `qemu-arm -cpu arm926`, with a TCG plugin counting
# the instructions. Instructions per frame are the difference of a 20- and an 80-frame run
# over 60; each run's picture checksum must equal this machine's build at the same size
# and frame count. Usage: bench-arm.sh HOST_BUILD ARM_BUILD (the host build gives the
# generated content and the reference pictures). Exits non-zero when a picture differs.
# Then the renderer alone on bench/render's scene. ARM_PROFILE=1 also prints where a
# 240x320 race frame's instructions go, function by function (the ARM_PROFILE_ROWS largest,
# default 25).
set -eu

host=${1:-build}
arm=${2:-build-arm}
jobs=${JOBS:-2}
sizes=${ARM_SIZES:-"240x320 480x640 800x480"}
root=$(cd "$(dirname "$0")/.." && pwd)

# The cross compiler and qemu, only when missing (never part of `make test`'s packages).
"$root/tools/install-deps.sh" arm

mkdir -p "$arm"
arm=$(cd "$arm" && pwd)
"$root/tools/arm-sysroot.sh" "$arm/sysroot"

# The host side: the reference benchmark and the content both builds read.
cmake --build "$host" --target game_bench -j"$jobs" -- --no-print-directory
host=$(cd "$host" && pwd)

# The toolchain's flags are taken once, at the first configure: a changed file starts anew.
if [ -f "$arm/CMakeCache.txt" ] && [ "$root/cmake/Armel.cmake" -nt "$arm/CMakeCache.txt" ]; then
  rm -f "$arm/CMakeCache.txt"
fi
cmake -S "$root" -B "$arm" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/Armel.cmake" -DKS_ARM_SYSROOT="$arm/sysroot" \
  -DKS_WITH_SDL=OFF -DKS_WITH_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$arm" --target game_bench render_bench -j"$jobs" -- --no-print-directory
# The program finds its resources beside its folder, as the game does: the host's content.
ln -sfn "$host/resources" "$arm/resources"

plugin="$arm/insn-count.so"
if [ ! -f "$plugin" ] || [ "$root/bench/arm/InsnCount.c" -nt "$plugin" ]; then
  cc -O2 -shared -fPIC -Wall -Wextra -Werror "$root/bench/arm/InsnCount.c" -o "$plugin"
fi

runtime=$(mktemp -d /tmp/kestrune-bench-arm-XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export KESTRUNE_RUNTIME_DIR="$runtime"

# field NAME LINE: the word after NAME in a child's figures line.
field() { echo "$2" | sed -n "s/.*$1 \([^ ]*\).*/\1/p"; }

# The counter must count instructions, not blocks or calls: a loop of two instructions a
# turn, 1000 and 9000 turns, must differ by exactly 16000.
arm-linux-gnueabi-gcc -O2 -march=armv5te -Wall -Wextra -Werror "$root/bench/arm/CountCheck.c" -o "$arm/count-check"
check() {
  qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi -plugin "$plugin,out=$runtime/check" "$arm/count-check" "$1"
  field instructions "$(cat "$runtime/check")"
}
a=$(check 1000)
b=$(check 9000)
if [ "$((b - a))" != 16000 ]; then
  echo "the instruction counter is wrong: 8000 turns of a 2-instruction loop counted $((b - a))"
  exit 1
fi

# profile PROGRAM FILE_A FILE_B FRAMES: instructions per frame by function, the difference
# of two profiles of the plugin over FRAMES, the 25 largest. A function of a shared
# library (the C library, libstdc++) is named with the library; one whose library has no
# symbol table counts under the library's name.
profile() {
  for file in $(cat "$2" "$3" | awk '$2 != "-" { print $2 }' | sort -u); do
    arm-linux-gnueabi-readelf -lW "$file" | awk -v f="$file" '$1 == "LOAD" { print "L", f, $2, $3, $5 }'
    # A stripped library keeps only its exported names: code between two of them is
    # named after the one before, which may be an internal function's neighbour.
    table=$(arm-linux-gnueabi-nm -n --defined-only -C "$file" 2>/dev/null || true)
    note=""
    if [ -z "$table" ]; then
      table=$(arm-linux-gnueabi-nm -D -n --defined-only -C "$file" 2>/dev/null || true)
      note=" or after it"
    fi
    echo "$table" | awk -v f="$file" -v note="$note" '$2 ~ /^[tTwWiI]$/ {
      a = $1; $1 = ""; $2 = ""; sub(/^ +/, ""); sub(/@.*/, ""); print "S", f, a, $0 note }' | sort -u -k2,2 -k3,3
  done > "$runtime/symbols"
  awk -v program="$1" -v frames="$4" -v A="$2" '
    function hex(s,   i, n) { n = 0; s = tolower(s); sub(/^0x/, "", s)
      for (i = 1; i <= length(s); ++i) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n }
    function base(path) { sub(/.*\//, "", path); return path }
    FILENAME ~ /symbols$/ && $1 == "L" { k = ++segments[$2]; segOffset[$2, k] = hex($3); segAddress[$2, k] = hex($4); segSize[$2, k] = hex($5); next }
    FILENAME ~ /symbols$/ && $1 == "S" {
      if (!($2 in first)) first[$2] = count + 1
      last[$2] = ++count; address[count] = hex($3); line = $0; sub(/^S [^ ]+ [^ ]+ /, "", line); name[count] = line; next }
    {
      sign = (FILENAME == A) ? -1 : 1; f = "(outside any file)"
      if ($2 != "-") {
        f = "(" base($2) ")"; offset = hex($3); a = -1
        for (k = 1; k <= segments[$2]; ++k)
          if (offset >= segOffset[$2, k] && offset < segOffset[$2, k] + segSize[$2, k]) a = offset - segOffset[$2, k] + segAddress[$2, k]
        if (a >= 0 && ($2 in first)) {
          lo = first[$2]; hi = last[$2]; at = 0
          while (lo <= hi) { mid = int((lo + hi) / 2); if (address[mid] <= a) { at = mid; lo = mid + 1 } else hi = mid - 1 }
          if (at) f = ($2 == program) ? name[at] : name[at] " (" base($2) ")"
        }
      }
      sum[f] += sign * $1; total += sign * $1 }
    END { for (f in sum) if (sum[f] > 0) printf "%.3f %5.1f %%  %s\n", sum[f] / frames / 1e6, 100 * sum[f] / total, f }
  ' "$runtime/symbols" "$2" "$3" | sort -rn | head -n "${ARM_PROFILE_ROWS:-25}" | awk '{ printf "  %7.3f M %s\n", $1, substr($0, index($0, " ") + 1) }'
}

failed=0
for size in $sizes; do
  counts=""
  same=1
  for frames in 20 80; do
    reference=$(KESTRUNE_DEVICE=$size "$host/bench/game_bench" --race "$frames")
    options="out=$runtime/count"
    [ "${ARM_PROFILE:-}" = 1 ] && [ "$size" = 240x320 ] && options="$options,profile=$runtime/profile-$frames"
    out=$(KESTRUNE_DEVICE=$size qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi \
      -plugin "$plugin,$options" "$arm/bench/game_bench" --race "$frames")
    want=$(field sum "$reference")
    got=$(field sum "$out")
    if [ -z "$got" ] || [ "$got" != "$want" ]; then
      # Both pictures saved, outside the counted runs, for a look at what differs.
      x86png="$arm/race-$size-$frames-x86-64.png"
      armpng="$arm/race-$size-$frames-armel.png"
      KESTRUNE_DEVICE=$size KS_BENCH_PICTURE="$x86png" "$host/bench/game_bench" --race "$frames" >/dev/null || true
      KESTRUNE_DEVICE=$size KS_BENCH_PICTURE="$armpng" qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi \
        "$arm/bench/game_bench" --race "$frames" >/dev/null || true
      echo "race frame $size (armel) picture after $frames frames: ${got:-none} differs from x86-64's $want" \
        "(pictures: $armpng, $x86png)"
      same=0
      failed=1
    fi
    counts="$counts $(field instructions "$(cat "$runtime/count")")"
  done
  # shellcheck disable=SC2086
  set -- $counts
  goal=""
  [ "$size" = 240x320 ] && goal=" (goal <= 4.5 M)"
  awk -v a="$1" -v b="$2" -v s="$size" -v g="$goal" \
    'BEGIN { printf "race frame %s (armel, arm926) %.2f M instructions/frame%s\n", s, (b - a) / 60 / 1e6, g }'
  [ "$same" = 1 ] && echo "race frame $size (armel) pictures after 20 and 80 frames equal x86-64's ($want)"
  if [ -f "$runtime/profile-80" ]; then
    echo "race frame $size (armel): instructions per frame by function"
    profile "$arm/bench/game_bench" "$runtime/profile-20" "$runtime/profile-80" 60
    rm -f "$runtime/profile-20" "$runtime/profile-80"
  fi
done

# The renderer alone on its reference scene (bench/render), 10 and 40 frames.
for frames in 10 40; do
  qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi -plugin "$plugin,out=$runtime/render-$frames" \
    "$arm/bench/render_bench" --child 240 320 "$frames"
done
awk -v a="$(field instructions "$(cat "$runtime/render-10")")" -v b="$(field instructions "$(cat "$runtime/render-40")")" \
  'BEGIN { printf "renderer scene 240x320 (armel, arm926) %.2f M instructions/frame\n", (b - a) / 30 / 1e6 }'
exit "$failed"
