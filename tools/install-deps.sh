#!/bin/sh
# Installs the Debian packages the build and the tests need, only when missing.
# Runs as root on CI; uses sudo otherwise. "install-deps.sh package" installs instead
# what `make package` needs to build and check the Debian package, "install-deps.sh arm"
# the armel cross compiler and qemu of `make bench-arm`, "install-deps.sh web" emscripten,
# node and chromium for `make web` and its browser test.
set -eu

PACKAGES="
  cmake g++ make pkg-config python3
  libsdl2-dev libminizip-dev zlib1g-dev libjpeg62-turbo-dev libfreetype-dev fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox
  libgif-dev lib3ds-dev libopenmpt-dev
  clang libclang-rt-14-dev
"

if [ "${1:-}" = package ]; then
  PACKAGES="dpkg-dev lintian appstream desktop-file-utils"
elif [ "${1:-}" = arm ]; then
  PACKAGES="gcc-arm-linux-gnueabi g++-arm-linux-gnueabi qemu-user"
elif [ "${1:-}" = web ]; then
  # dpkg-dev unpacks the libraries' Debian sources (tools/web/sysroot.sh). A node that
  # came with its own npm (NodeSource's) stays: Debian's npm would conflict with it.
  PACKAGES="emscripten node-acorn chromium dpkg-dev"
  command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs npm"
else
  # The desktop uninstaller is cross-built for 32-bit Windows and tested under Wine, whose
  # 32-bit half comes from Debian's i386 architecture.
  PACKAGES="$PACKAGES gcc-mingw-w64-i686 g++-mingw-w64-i686 wine wine64 wine32:i386"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$(id -u)" -eq 0 ]; then i386_sudo=""; else i386_sudo="sudo"; fi
    $i386_sudo dpkg --add-architecture i386
  fi
fi

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
