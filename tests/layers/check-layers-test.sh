#!/bin/sh
# Runs tools/check-layers.sh on copies of src/ that each break one rule (an include up
# the order, one between the two peers image and sound, a POSIX, SDL or FreeType header
# outside the platform, the uninstaller reached from the game, a known exception that is
# gone, listed in a copy of the check; an engine3d internal reached from outside, a
# single engine3d header named from a folder above gui) and expects a failure naming the
# offence; the untouched copy must pass.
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
  if output=$(sh "${checker:-$check}" "$work/src" 2>&1); then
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

fresh; echo '#include "race/Vehicle.h"' >>"$work/src/gui/Scene.cpp"
expect_failure "gui including race" "gui/Scene.cpp"
fresh; echo '#include "shell/game/GameApp.h"' >>"$work/src/menus/ScoreBoard.cpp"
expect_failure "menus including the composition root" "menus may not include shell/game"
fresh; echo '#include "sound/Mixer.h"' >>"$work/src/image/Image.cpp"
expect_failure "image including its peer sound" "image may not include sound"
fresh; echo '#include "data/TemplateFile.h"' >>"$work/src/platform/Files.cpp"
expect_failure "platform including a game header" "platform may not include data"
fresh; echo '#include <unistd.h>' >>"$work/src/data/TemplateFile.cpp"
expect_failure "a POSIX header in data" "<unistd.h>"
fresh; echo '#include <SDL.h>' >>"$work/src/shell/Window.cpp"
expect_failure "SDL in shell" "<SDL.h>"
fresh; echo '#include <ft2build.h>' >>"$work/src/gui/BitmapFont.cpp"
expect_failure "FreeType in gui" "<ft2build.h>"
fresh; echo '#include "uninstaller/UninstallPlan.h"' >>"$work/src/race/RaceScore.cpp"
expect_failure "the game reaching the uninstaller" "the uninstaller shares no code"
fresh; echo '#include "shell/Canvas.h"' >>"$work/src/gui/Scene.cpp"
expect_failure "gui including shell (a page reaching for its canvas)" "gui may not include shell"
fresh; echo '#include "shell/Component.h"' >>"$work/src/image/Image.h"
expect_failure "image including shell" "image may not include shell"
fresh; sed "s|^KNOWN_EXCEPTIONS='\$|&\ngui/Sprite.cpp -> shell/Display.h|" "$check" >"$work/check-layers.sh"
checker="$work/check-layers.sh" expect_failure "a known exception that was removed" "no longer present"
fresh; echo '#include "engine3d/Rasterizer.h"' >>"$work/src/gui/Scene.cpp"
expect_failure "gui including the rasterizer" "engine3d/Rasterizer.h: internal to engine3d"
fresh; echo '#include "engine3d/LightingMap.h"' >>"$work/src/race/RaceScore.cpp"
expect_failure "race including the lighting map" "engine3d/LightingMap.h: internal to engine3d"
fresh; echo '#include "engine3d/Mesh.h"' >>"$work/src/menus/ScoreBoard.cpp"
expect_failure "menus naming one engine3d header" "menus includes engine3d through engine3d/Engine3D.h only"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every broken copy was caught"
