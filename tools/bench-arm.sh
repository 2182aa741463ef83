#!/bin/sh
# The race frame on the handheld's processor class: game_bench cross-built for armel
# (ARMv5TE, soft float) and run under `qemu-arm -cpu arm926`, with a TCG plugin counting
# the instructions. Instructions per frame are the difference of a 20- and an 80-frame run
# over 60; each run's picture checksum must equal this machine's build at the same size
# and frame count. Usage: bench-arm.sh HOST_BUILD ARM_BUILD (the host build gives the
# generated content and the reference pictures). Exits non-zero when a picture differs.
# ARM_PROFILE=1 also prints where a 240x320 frame's instructions go, function by function.
set -eu

host=${1:-build}
arm=${2:-build-arm}
jobs=${JOBS:-2}
sizes=${ARM_SIZES:-"240x320 480x640 800x480"}
root=$(cd "$(dirname "$0")/.." && pwd)

# The cross compiler and qemu, only when missing (never part of `make test`'s packages).
missing=""
for p in gcc-arm-linux-gnueabi g++-arm-linux-gnueabi qemu-user; do
  case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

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
cmake --build "$arm" --target game_bench -j"$jobs" -- --no-print-directory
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
# of two profiles of the plugin over FRAMES, the 25 largest. Blocks outside the program
# (the C library, FreeType, zlib) count under one name.
profile() {
  # The program's code was loaded at "start" for its first executable segment's address.
  first=$(arm-linux-gnueabi-readelf -lW "$1" | awk '$1 == "LOAD" && $7 ~ /E/ { print $3; exit }')
  arm-linux-gnueabi-nm -n --defined-only -C "$1" | awk '$2 ~ /^[tTwW]$/' > "$runtime/symbols"
  awk -v first="$first" -v frames="$4" '
    function hex(s,   i, n, c) { n = 0; s = tolower(s); sub(/^0x/, "", s)
      for (i = 1; i <= length(s); ++i) { c = index("0123456789abcdef", substr(s, i, 1)) - 1; n = n * 16 + c }
      return n }
    FILENAME ~ /symbols$/ { address[++count] = hex($1); $1 = ""; $2 = ""; sub(/^ +/, ""); name[count] = $0; next }
    FNR == 1 { bias = hex($2) - hex(first); sign = (FILENAME == A) ? -1 : 1; next }
    { a = hex($1) - bias; lo = 1; hi = count; at = 0
      while (lo <= hi) { mid = int((lo + hi) / 2); if (address[mid] <= a) { at = mid; lo = mid + 1 } else hi = mid - 1 }
      f = (at && a < address[count] + 65536) ? name[at] : "(shared libraries)"
      sum[f] += sign * $2; total += sign * $2 }
    END { for (f in sum) if (sum[f] > 0) printf "%.3f %5.1f %%  %s\n", sum[f] / frames / 1e6, 100 * sum[f] / total, f }
  ' A="$2" "$runtime/symbols" "$2" "$3" | sort -rn | head -n 25 | awk '{ printf "  %7.3f M %s\n", $1, substr($0, index($0, " ") + 1) }'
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
      echo "race frame $size (armel) picture after $frames frames: ${got:-none} differs from x86-64's $want"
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
exit "$failed"
