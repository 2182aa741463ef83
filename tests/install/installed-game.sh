#!/bin/sh
# The installed game, as a player meets it: `cmake --install` into a temporary DESTDIR,
# the tree made read-only, the launcher run headless with its own HOME, XDG_DATA_HOME and
# runtime folders. Checks: the title page shows; an option changed on the options page
# is saved into the data folder and the next start plays by it (sound off: a silent
# capture); a whole race, driven to its finish by the race tests' scripted newcomer
# (its keys recorded by running race_tests with KS_NEWCOMER_JOURNAL, played in from GO),
# writes its score into the data folder, and the next start's score board shows it; with
# a data folder that cannot be made the game still plays and reports the failed save,
# and the game's score code (the score_writer probe, copied into the installed bin/ so it
# maps paths exactly as the game does) reports a failed score save; the installed tree
# never changes (contents, sizes, modes and times compared, since root may write anywhere).
# Usage: installed-game.sh BUILD_DIR SCORE_WRITER RACE_TESTS
set -eu
build=$(cd "$1" && pwd)
writer=$2
race_tests=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/ks-installed-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
tree=$dest/usr/lib/kestrune
launcher=$dest/usr/bin/kestrune
[ -x "$launcher" ] || fail "no launcher at $launcher"
[ -f "$tree/kestrune-installed" ] || fail "no installed marker"
[ ! -e "$tree/resources/GUI/KS.racescore.txt" ] || fail "a score list was installed"
cp "$writer" "$tree/bin/score_writer"
chmod -R a-w "$dest"
snapshot() {
  (cd "$dest" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
}
snapshot > "$work/before"

mkdir -m 700 "$work/run" "$work/xdgrun"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/xdgrun"
export KESTRUNE_BACKEND=headless KESTRUNE_CLOCK=virtual KESTRUNE_SEED=7
export KESTRUNE_RUNTIME_DIR="$work/run" KESTRUNE_EVENTS="$work/events.log"
mkdir "$HOME"
mine=$XDG_DATA_HOME/kestrune

# play NAME ARG SCRIPT-LINES...: runs the launcher with the script; NAME-<pid>.wav is the
# capture (one file per game process).
play() {
  name=$1
  shift
  arg=$1
  shift
  printf '%s\n' "$@" > "$work/$name.txt"
  run "$name" "$arg"
}
# run NAME ARG: the same with the script already in NAME.txt.
run() {
  name=$1 arg=$2
  set +e
  if [ -n "$arg" ]; then
    KESTRUNE_SCRIPT="$work/$name.txt" KESTRUNE_AUDIO_CAPTURE="$work/$name-%p.wav" timeout 300 "$launcher" "$arg"
  else
    KESTRUNE_SCRIPT="$work/$name.txt" KESTRUNE_AUDIO_CAPTURE="$work/$name-%p.wav" timeout 300 "$launcher"
  fi
  code=$?
  set -e
  [ "$code" -eq 0 ] || fail "$name: the game ended with $code"
}
# Distinct byte values of a capture's samples: silence has one or two.
loudness() {
  wav=$(ls "$work/$1"-*.wav 2>/dev/null | head -n 1)
  [ -n "$wav" ] && [ -s "$wav" ] || { echo 0; return; }
  tail -c +45 "$wav" | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d' | sort -u | wc -l
}

# The title page.
play title "" "1500 screenshot $work/title.png" "1700 close"
[ -s "$work/title.png" ] || fail "no title page screenshot"
grep -q "KS.cover.properties" "$work/events.log" || fail "the title page was not loaded"

# Sound is on as installed; the player switches it off on the options page.
play before ARG:intro "3000 close"
[ "$(loudness before)" -gt 8 ] || fail "the installed game plays no sound"
play options ARG:intro "1500 key ESCAPE" "1800 key DOWN" "2100 key RETURN" "3600 key RIGHT" "3700 key RETURN" "4500 close"
grep -q "^soundEffect=.*selected:1" "$mine/GUI/KS.gsetting.properties" ||
  fail "the changed option is not in the data folder"
play after ARG:intro "3000 close"
[ "$(loudness after)" -le 2 ] || fail "the next start did not read the changed option (sound still on)"

# Scores: the score board before any race, twice (frames repeat exactly), then two
# races' scores, then the board again.
play board1 ARG:scoreboard "2500 screenshot $work/board1.png" "2700 close"
play board2 ARG:scoreboard "2500 screenshot $work/board2.png" "2700 close"
cmp -s "$work/board1.png" "$work/board2.png" || fail "the score board is not drawn alike twice"
# A race on Alberta driven by the newcomer's keys, timed from GO; the window is closed a
# few seconds after the last one, while the finish box shows (the score is written as
# the race ends).
env -u KESTRUNE_EVENTS KS_NEWCOMER_JOURNAL="$work/race.txt" KESTRUNE_SEED=1 \
  "$race_tests" --gtest_filter='EveryTrack/Newcomer.FinishesTwoLaps*/0' >"$work/newcomer.log" 2>&1 ||
  { cat "$work/newcomer.log" >&2; fail "the newcomer's keys were not recorded"; }
[ -s "$work/race.txt" ] || fail "the newcomer's journal is empty"
last=$(tail -n 1 "$work/race.txt" | cut -d' ' -f1)
echo "$((last + 5000)) close" >> "$work/race.txt"
KESTRUNE_SEED=1 KESTRUNE_DEVICE=240x320 run race "ARG:race /Level:0, Racer:0,PlayerName:Eve, useOpenGL:0"
finish=$(awk -F '\t' '$1 == "race" && $2 == "finish" { print $3 }' "$work/events.log")
[ -n "$finish" ] || fail "the newcomer's keys did not finish the race"
time=$(printf 'time:%8.3f' "$finish")
grep -q "^-1=track:Alberta, racer:Eve, vehicle:Cheetah, date:[0-9/]*, $time, speed:0\$" "$mine/GUI/KS.racescore.txt" ||
  fail "the finished race ($finish s) is not the latest score in the data folder"
grep -q "^0=track:Alberta, racer:Eve, vehicle:Cheetah, date:[0-9/]*, $time, speed:0\$" "$mine/GUI/KS.racescore.txt" ||
  fail "the finished race ($finish s) is not kept in the data folder's score list"
play board3 ARG:scoreboard "2500 screenshot $work/board3.png" "2700 close"
! cmp -s "$work/board1.png" "$work/board3.png" || fail "the score board does not show the saved scores"
# Kept for a look: the title page and the board with the race's score.
mkdir -p "$build/e2e-screens/installed"
cp "$work/title.png" "$work/board1.png" "$work/board3.png" "$build/e2e-screens/installed/"
[ -z "$(find "$mine" -name '*.~save*')" ] || fail "save temporaries were left in the data folder"

# A data folder that cannot be made (a file in its place): the game plays and says the
# option could not be saved; a score cannot be saved either.
: > "$work/blocked"
XDG_DATA_HOME="$work/blocked" play blocked ARG:intro "1500 key ESCAPE" "1800 key DOWN" "2100 key RETURN" "3600 key RIGHT" "3700 key RETURN" "4500 close"
grep "msgbox" "$work/events.log" | grep -q "Can not update the template file" ||
  fail "a failed save was not reported"
if XDG_DATA_HOME="$work/blocked" "$tree/bin/score_writer" "$tree/resources/GUI/" 1 1; then
  fail "a score save without a data folder reported success"
fi

snapshot > "$work/after"
cmp -s "$work/before" "$work/after" || { diff "$work/before" "$work/after" >&2; fail "the installed tree changed"; }
echo "installed game: title, options, scores and a blocked data folder all behaved"
