#!/bin/sh
# Runs tools/check-layers.sh on copies of src/ that each break one rule (an include up
# the order, one between the two peers image and sound, a POSIX, SDL or FreeType header
# outside the platform, the uninstaller reached from the game, a known exception that is
# gone, listed in a copy of the check; a subsystem's internal header reached from
# outside, one of its public headers named instead of its face, a listed platform
# internal that is gone) and expects a failure naming the offence; the untouched copy
# must pass.
set -u
root=$1
check="$root/tools/check-layers.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/ks-layers-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

fresh() {
  rm -rf "$work/src"
  cp -r "$root/src" "$work/src"
}

# expect_failure DESCRIPTION EXPECTED-TEXT (after the copy in $work/src was broken)
expect_failure() {
  if output=$(sh "${checker:-$check}" "$work/src" 2>&1 </dev/null); then
    echo "FAIL: $1: the check passed"; failures=$((failures + 1))
  elif ! printf '%s\n' "$output" | grep -qF "$2"; then
    echo "FAIL: $1: expected \"$2\" in:"; printf '%s\n' "$output"; failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

fresh
if sh "$check" "$work/src" >/dev/null; then echo "ok: the tree as it is passes"; else
  echo "FAIL: the untouched tree fails"; failures=$((failures + 1)); fi

trim() { printf '%s' "$1" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//'; }

# One case a line: "description | file that gets the line | appended line | expected text".
while IFS='|' read -r what file text expected; do
  what=$(trim "$what"); file=$(trim "$file"); text=$(trim "$text"); expected=$(trim "$expected")
  [ -n "$what" ] || continue
  fresh; printf '%s\n' "$text" >>"$work/src/$file"
  expect_failure "$what" "$expected"
done <<'CASES'
gui including race | gui/Scene.cpp | #include "race/Vehicle.h" | gui may not include race
menus including the composition root | menus/ScoreBoard.cpp | #include "shell/game/GameApp.h" | menus may not include shell/game
image including its peer sound | image/Image.cpp | #include "sound/Mixer.h" | image may not include sound
platform including a game header | platform/Files.cpp | #include "data/TemplateFile.h" | platform may not include data
a POSIX header in data | data/TemplateFile.cpp | #include <unistd.h> | <unistd.h>
SDL in shell | shell/Window.cpp | #include <SDL.h> | <SDL.h>
FreeType in gui | gui/BitmapFont.cpp | #include <ft2build.h> | <ft2build.h>
the game reaching the uninstaller | race/RaceScore.cpp | #include "uninstaller/UninstallPlan.h" | the uninstaller shares no code
gui including shell (a page reaching for its canvas) | gui/Scene.cpp | #include "shell/Canvas.h" | gui may not include shell
image including shell | image/Image.h | #include "shell/Component.h" | image may not include shell
gui including the rasterizer | gui/Scene.cpp | #include "engine3d/Rasterizer.h" | engine3d/Rasterizer.h: internal to engine3d
race including the lighting map | race/RaceScore.cpp | #include "engine3d/LightingMap.h" | engine3d/LightingMap.h: internal to engine3d
menus naming one engine3d header | menus/ScoreBoard.cpp | #include "engine3d/Mesh.h" | menus includes engine3d through engine3d/Engine3D.h only
shell including the bitmap font | shell/Window.cpp | #include "gui/BitmapFont.h" | gui/BitmapFont.h: internal to gui
race naming one gui header | race/RaceScore.cpp | #include "gui/Sprite.h" | race includes gui through gui/Gui.h only
gui including the wave-out device | gui/Scene.cpp | #include "sound/WaveOutDevice.h" | sound/WaveOutDevice.h: internal to sound
engine3d naming one image header | engine3d/Mesh.h | #include "image/Image.h" | engine3d includes image through image/Imaging.h only
shell including a mounted archive | shell/Window.cpp | #include "data/ResourceArchive.h" | data/ResourceArchive.h: internal to data
menus including the race track | menus/ScoreBoard.cpp | #include "race/RaceTrack.h" | race/RaceTrack.h: internal to race
shell/game naming the race prompts header | shell/game/GameApp.cpp | #include "race/RacePrompts.h" | shell/game includes race through race/Race.h only
menus including the race page class | menus/MessageBoxPrompts.cpp | #include "race/GameCanvas.h" | race/GameCanvas.h: internal to race
gui including the software renderer | gui/Page3D.cpp | #include "engine3d/Renderer3D.h" | engine3d/Renderer3D.h: internal to engine3d
shell including the MOD replay voice | shell/Canvas.cpp | #include "sound/ModPlayer.h" | sound/ModPlayer.h: internal to sound
race including the frame timer | race/RaceScore.cpp | #include "shell/FrameTimer.h" | shell/FrameTimer.h: internal to shell
menus naming one shell header | menus/ScoreBoard.cpp | #include "shell/Display.h" | menus includes shell through shell/Shell.h only
shell/game including the score board | shell/game/GameApp.cpp | #include "menus/ScoreBoard.h" | menus/ScoreBoard.h: internal to menus
shell reaching the window code's internals | shell/Window.cpp | #include "platform/WindowState.h" | platform/WindowState.h: internal to platform
CASES

fresh; sed "s|^KNOWN_EXCEPTIONS='\$|&\ngui/Sprite.cpp -> shell/Display.h|" "$check" >"$work/check-layers.sh"
checker="$work/check-layers.sh" expect_failure "a known exception that was removed" "no longer present"
fresh; rm "$work/src/platform/GdiPixels.h"
expect_failure "a platform internal listed in the check that is gone" "platform/GdiPixels.h is listed as internal but does not exist"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every broken copy was caught"
