#!/bin/sh
# Builds the libraries the game links (zlib, minizip, libjpeg-turbo, FreeType) for
# WebAssembly with emscripten, from Debian's own source packages, into SYSROOT (include/,
# lib/, lib/pkgconfig/). Each library is rebuilt only when its pinned version or
# its recipe's revision (RECIPES) changed; the unpacked sources stay in SYSROOT.src beside it.
# Usage: sysroot.sh SYSROOT
set -eu

sysroot=${1:?usage: sysroot.sh SYSROOT}
mkdir -p "$sysroot"
sysroot=$(cd "$sysroot" && pwd)
sources="$sysroot.src"
mkdir -p "$sources" "$sysroot/include" "$sysroot/lib/pkgconfig"

# The source versions, pinned to the release (the security suite's zlib source is not
# always on the mirror while its binary is).
ZLIB=zlib=1:1.2.13.dfsg-1
JPEG=libjpeg-turbo=1:2.1.5-2
FREETYPE=freetype=2.12.1+dfsg-5+deb12u4
# Raise a library's revision when its recipe below changes.
RECIPES="zlib:1 minizip:1 jpeg:1 freetype:3"

# A 64-bit CMake type-size probe runs the wasm it built; node 20 refuses the flag
# emscripten 3.1.6 would give it, and its fetch breaks emscripten's file loading.
node_emulator="$(command -v node);--no-experimental-fetch"

# Source entries for the suites the host already uses, added once.
ensure_deb_src() {
  if apt-get source --print-uris "$ZLIB" >/dev/null 2>&1; then return; fi
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  list=/etc/apt/sources.list.d/kestrune-web-src.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$list" ] && continue
    grep -q '^URIs: *http[^ ]*debian' "$f" || continue
    sed -n 's/^Types: deb$/Types: deb-src/p; /^URIs:/p; /^Suites:/p; /^Components:/p; /^Signed-By:/p; /^$/p' "$f"
  done | $sudo tee "$list" >/dev/null
  $sudo apt-get update -qq
}

# fetch PACKAGE=VERSION: the unpacked, patched source folder (printed).
fetch() {
  name=${1%%=*}
  dir=$(ls -d "$sources/$name"-*/ 2>/dev/null | head -n1 || true)
  if [ -z "$dir" ] || [ ! -f "$sources/.$1" ]; then
    rm -rf "$sources/$name"-* "$sources/$name"_*
    ensure_deb_src
    (cd "$sources" && apt-get source -qq "$1" >/dev/null 2>&1)
    touch "$sources/.$1"
    dir=$(ls -d "$sources/$name"-*/ | head -n1)
  fi
  echo "${dir%/}"
}

# fresh NAME KEY: true when NAME must be (re)built; done_with NAME KEY records it.
recipe() { for r in $RECIPES; do [ "${r%%:*}" = "$1" ] && echo "${r#*:}"; done; }
fresh() { [ "$(cat "$sysroot/.built-$1" 2>/dev/null)" != "$2 $(recipe "$1")" ]; }
done_with() { echo "$2 $(recipe "$1")" > "$sysroot/.built-$1"; }
timed() {
  start=$(date +%s)
  "$@"
  echo "web sysroot: $1 built in $(( $(date +%s) - start )) s"
}

build_zlib() {
  src=$(fetch "$ZLIB")
  rm -rf "$sysroot/build-zlib" && cp -r "$src" "$sysroot/build-zlib"
  (cd "$sysroot/build-zlib" && CFLAGS=-O2 emconfigure ./configure --static --prefix="$sysroot" >/dev/null &&
    emmake make -j2 libz.a >/dev/null && emmake make install-libs-only install-data-only >/dev/null 2>&1 ||
    { cp libz.a "$sysroot/lib/" && cp zlib.h zconf.h "$sysroot/include/"; })
  # The pkg-config file, whether make wrote it or not.
  cat > "$sysroot/lib/pkgconfig/zlib.pc" <<PC
prefix=$sysroot
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
  rm -rf "$sysroot/build-zlib"
}

# minizip is zlib's contrib folder; the unzip half and its file-function layer are all
# the game reads archives with (its header lives under minizip/, as Debian installs it).
build_minizip() {
  src=$(fetch "$ZLIB")/contrib/minizip
  mkdir -p "$sysroot/build-minizip" "$sysroot/include/minizip"
  for c in ioapi unzip zip; do
    emcc -O2 -I"$sysroot/include" -DNOCRYPT -DIOAPI_NO_64 -c "$src/$c.c" -o "$sysroot/build-minizip/$c.o"
  done
  emar rcs "$sysroot/lib/libminizip.a" "$sysroot/build-minizip"/*.o
  cp "$src/ioapi.h" "$src/unzip.h" "$src/zip.h" "$sysroot/include/minizip/"
  cat > "$sysroot/lib/pkgconfig/minizip.pc" <<PC
prefix=$sysroot
Name: minizip
Description: zip and unzip on top of zlib
Version: 1.2.13
Requires: zlib
Libs: -L\${prefix}/lib -lminizip
Cflags: -I\${prefix}/include/minizip -I\${prefix}/include
PC
  rm -rf "$sysroot/build-minizip"
}

build_jpeg() {
  src=$(fetch "$JPEG")
  rm -rf "$sysroot/build-jpeg"
  emcmake cmake -S "$src" -B "$sysroot/build-jpeg" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" \
    -DCMAKE_INSTALL_LIBDIR=lib -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JAVA=OFF -DCMAKE_CROSSCOMPILING_EMULATOR="$node_emulator" >/dev/null
  cmake --build "$sysroot/build-jpeg" -j2 --target jpeg-static >/dev/null
  cmake --install "$sysroot/build-jpeg" --component lib >/dev/null 2>&1 || true
  cmake --install "$sysroot/build-jpeg" --component include >/dev/null 2>&1 || true
  # Installing only the library needs every target built; copy what the game uses.
  cp "$sysroot/build-jpeg/libjpeg.a" "$sysroot/lib/"
  cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$sysroot/build-jpeg/jconfig.h" "$sysroot/include/"
  rm -rf "$sysroot/build-jpeg"
}

# Against the sysroot's zlib: its own copy of inflate would clash with it at the link.
# Only the modules the game's TrueType fonts use are registered: the TrueType driver
# with its own hinter (the fonts carry their instructions, so the auto-hinter never
# runs), the sfnt tables, glyph names and the anti-aliased renderer. The other drivers
# and renderers are then never referenced and stay out of the page (about 0.3 MB).
build_freetype() {
  src=$(fetch "$FREETYPE")
  rm -rf "$sysroot/build-freetype"
  emcmake cmake -S "$src" -B "$sysroot/build-freetype" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DCMAKE_FIND_ROOT_PATH="$sysroot" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$node_emulator" >/dev/null
  # The build's own include folder is searched before the source's.
  cat > "$sysroot/build-freetype/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
  cmake --build "$sysroot/build-freetype" -j2 >/dev/null
  cmake --install "$sysroot/build-freetype" >/dev/null
  rm -rf "$sysroot/build-freetype"
}

command -v emcc >/dev/null || { echo "web sysroot: emcc is missing (tools/install-deps.sh web)"; exit 1; }
if fresh zlib "$ZLIB"; then timed build_zlib; done_with zlib "$ZLIB"; fi
if fresh minizip "$ZLIB"; then timed build_minizip; done_with minizip "$ZLIB"; fi
if fresh jpeg "$JPEG"; then timed build_jpeg; done_with jpeg "$JPEG"; fi
if fresh freetype "$FREETYPE"; then timed build_freetype; done_with freetype "$FREETYPE"; fi
