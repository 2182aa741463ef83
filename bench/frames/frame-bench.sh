#!/bin/sh
# Frame pacing of a desktop race: starts a private X server (Xvfb) with a window manager
# (openbox), runs the game's autopilot race on the SDL backend for RACE_SECONDS (60)
# after GO with the frame-rate display off (the race's own 40 fps pace) or, with
# FRAME_BENCH_SHOW_RATE=1, on (unpaced), and prints the median, 99th percentile and
# longest time between frames shown. Needs Xvfb and openbox; says so and skips when one is missing.
set -eu
game=${FRAME_BENCH_GAME:-@KS_GAME@}
ctl=${FRAME_BENCH_CTL:-@KS_CTL@}
seconds=${RACE_SECONDS:-60}
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "frame_bench: $tool is not installed; skipped"; exit 0; }
done

work=$(mktemp -d)
xpid= wmpid= gamepid=
finish() {
  # Only what this script started, by its process id.
  for pid in $gamepid $wmpid $xpid; do kill "$pid" 2>/dev/null || true; done
  for pid in $gamepid $wmpid $xpid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT INT TERM

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "frame_bench: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
wmpid=$!
sleep 1

mkdir -m 700 "$work/run" "$work/config" "$work/data"
page="ARG:exercise /Level:0, Racer:0,PlayerName:Bench, useOpenGL:0"
[ "${FRAME_BENCH_RACE:-}" = player ] && page="ARG:race /Level:0, Racer:0,PlayerName:Bench, useOpenGL:0"
KESTRUNE_BACKEND=sdl KESTRUNE_DEVICE=640x480 KESTRUNE_RUNTIME_DIR="$work/run" KESTRUNE_EVENTS="$work/events" \
  KESTRUNE_FRAME_TIMES="$work/frames" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  "$game" "$page" >"$work/game.log" 2>&1 &
gamepid=$!
export KESTRUNE_RUNTIME_DIR="$work/run"

# GO: the race clock runs from here.
for _ in $(seq 600); do grep -q "^race	go" "$work/events" 2>/dev/null && break; sleep 0.1; done
grep -q "^race	go" "$work/events" 2>/dev/null || { echo "frame_bench: the race did not start"; exit 1; }
if [ "${FRAME_BENCH_SHOW_RATE:-0}" = 1 ]; then
  # The frame-rate button at the bottom right of the 640x480 desktop handheld's race view.
  "$ctl" tap 588 438 >/dev/null
fi
first=$(wc -l <"$work/frames")
sleep "$seconds"
last=$(wc -l <"$work/frames")
"$ctl" close >/dev/null 2>&1 || true
wait "$gamepid" 2>/dev/null || true
gamepid=
if grep -q "^msgbox" "$work/events"; then echo "note: a message box was shown during the run"; fi

# Times between the frames shown in the window, milliseconds, sorted.
sed -n "$((first + 1)),${last}p" "$work/frames" |
  awk 'NR > 1 { printf "%.3f\n", ($1 - previous) / 1000 } { previous = $1 }' | sort -n >"$work/gaps"
count=$(wc -l <"$work/gaps")
[ "$count" -gt 0 ] || { echo "frame_bench: no frames recorded"; exit 1; }
awk -v n="$count" -v s="$seconds" '
  { v[NR] = $1 }
  END {
    median = v[int((n + 1) / 2)]
    p99 = v[int(n * 0.99 + 0.999999)]
    printf "race frames shown in %d s: %d (%.1f per second)\n", s, n + 1, (n + 1) / s
    printf "frame time median %.2f ms, 99th percentile %.2f ms (%.2f x median), longest %.2f ms\n",
      median, p99, p99 / median, v[n]
    over = 0; for (i = 1; i <= n; ++i) if (v[i] > 50) ++over
    printf "frames over 50 ms: %d\n", over
  }' "$work/gaps"
