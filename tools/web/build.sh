#!/bin/sh
# `make web`: the game for the browser in WEB (default build-web): index.html, game.js,
# game.wasm and three content packages, each with its loader (.data.js): game.data (the
# menus' archive, the manual, the fonts), handheld.data (the resources archive without
# the desktop set) and desktop.data (the whole resources archive, fetched instead by a
# page whose screen wants the desktop set). The wasm libraries come from the sysroot
# (sysroot.sh, kept while unchanged); the content is the host build's (HOST, default
# build: only its content target is built). Usage: build.sh [HOST] [WEB]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
host=${1:-build}
web=${2:-build-web}
jobs=${JOBS:-2}

"$root/tools/install-deps.sh" web
mkdir -p "$web"
web=$(cd "$web" && pwd)
"$root/tools/web/sysroot.sh" "$web/sysroot"

if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$host" --target content -j"$jobs" -- --no-print-directory >/dev/null
host=$(cd "$host" && pwd)

# Debian's emscripten finds acorn (its optimiser's parser) only through NODE_PATH, and
# node 20 needs its own fetch off to run what emscripten builds.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export PKG_CONFIG_LIBDIR="$web/sysroot/lib/pkgconfig"
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# The toolchain's flags are taken once, at the first configure: a changed file starts anew.
if [ -f "$web/cmake/CMakeCache.txt" ] && [ "$root/cmake/Web.cmake" -nt "$web/cmake/CMakeCache.txt" ]; then
  rm -f "$web/cmake/CMakeCache.txt"
fi
# shellcheck disable=SC2086
emcmake cmake -S "$root" -B "$web/cmake" -DCMAKE_BUILD_TYPE=Release $launcher \
  -DCMAKE_FIND_ROOT_PATH="$web/sysroot" -DCMAKE_PREFIX_PATH="$web/sysroot" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build "$web/cmake" --target game -j"$jobs" -- --no-print-directory

for f in game.js game.wasm; do
  cp "$web/cmake/bin/$f" "$web/$f"
done
cp "$root/tools/web/index.html" "$web/index.html"

# The content as a page needs it, in three packages a page takes two of: game.data (the
# menus' archive, the manual, the fonts) and either handheld.data (the resources archive
# without the desktop set) or desktop.data (the desktop set and the handheld files it
# has no twin for, split-set.py), chosen by the page for its screen. The loose files of resources/ are
# the archives' entries again (a loose file only wins over an equal entry), so only the
# archives go. Of the fonts only the sans family is ever asked for, and of it the
# regular, bold and italic faces (no template asks for bold italic).
stage="$web/stage"
rm -rf "$stage" && mkdir -p "$stage/base/kestrune/resources/GUI" "$stage/base/fonts" "$stage/handheld" "$stage/desktop"
: > "$stage/base/kestrune/kestrune-installed"
cp "$host/resources/GUI/KS.GUI.zip" "$stage/base/kestrune/resources/GUI/"
cp -r "$host/manual" "$stage/base/kestrune/manual"
for face in Regular Bold Italic; do
  cp "/usr/share/fonts/truetype/liberation/LiberationSans-$face.ttf" "$stage/base/fonts/"
done
python3 "$root/tools/web/split-set.py" "$host/resources/KS.resources.zip" "$stage/handheld/KS.resources.zip" \
  "$stage/desktop/KS.resources.zip"
packager=/usr/share/emscripten/tools/file_packager.py
(cd "$web" && python3 "$packager" game.data --no-node --js-output=game.data.js \
  --preload "$stage/base/kestrune@/kestrune" "$stage/base/fonts@/usr/share/fonts/truetype/liberation" >/dev/null)
for set in handheld desktop; do
  (cd "$web" && python3 "$packager" $set.data --no-node --js-output=$set.data.js \
    --preload "$stage/$set@/kestrune/resources" >/dev/null)
done
rm -rf "$stage"
echo "web build ready in $web ($(du -ck "$web/index.html" "$web"/game.* "$web"/handheld.data* | tail -n1 | cut -f1) kB;" \
  "with the desktop set instead $(du -ck "$web/index.html" "$web"/game.* "$web"/desktop.data* | tail -n1 | cut -f1) kB)"
