#!/bin/sh
# Lays the armel (ARMv5, soft-float) libraries the game links into a sysroot folder:
# Debian's armel packages are downloaded with apt into a private state folder beside it
# (the host's dpkg architectures and package lists stay untouched) and unpacked with
# `dpkg -x`. A sysroot already complete for the same package list is kept as it is.
# Usage: arm-sysroot.sh SYSROOT   (the C library comes from the cross compiler itself)
set -eu

sysroot=${1:?usage: arm-sysroot.sh SYSROOT}
# zlib, minizip, libjpeg and FreeType with its own dependencies (PNG, Brotli, bzip2):
# the runtime libraries and their development files (headers, .so links, .pc files).
PACKAGES="
  zlib1g zlib1g-dev
  libminizip1 libminizip-dev
  libjpeg62-turbo libjpeg62-turbo-dev
  libfreetype6 libfreetype-dev
  libpng16-16 libpng-dev
  libbrotli1 libbrotli-dev
  libbz2-1.0 libbz2-dev
"
list=$(echo $PACKAGES)
stamp="$sysroot/.packages"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$list" ]; then
  exit 0
fi

state="$sysroot.apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/etc/preferences.d" "$state/debs"
: > "$state/status"
# The same mirror the host's own sources use, restricted to armel.
mirror=http://deb.debian.org/debian
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  found=$(sed -n 's#^URIs: *\(http[^ ]*/debian\)/*$#\1#p; s#^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*/debian\)/* .*#\2#p' "$f" | head -n1)
  if [ -n "$found" ]; then mirror=$found; break; fi
done
echo "deb [arch=armel] $mirror bookworm main" > "$state/sources.list"

apt_private() {
  apt-get -q \
    -o Dir::State="$state" -o Dir::State::Lists="$state/lists" -o Dir::State::status="$state/status" \
    -o Dir::Cache="$state/cache" -o Dir::Etc::SourceList="$state/sources.list" \
    -o Dir::Etc::SourceParts=/dev/null -o Dir::Etc::Preferences="$state/etc/preferences" \
    -o Dir::Etc::PreferencesParts="$state/etc/preferences.d" \
    -o APT::Architecture=armel -o APT::Architectures=armel \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}

echo "armel sysroot: downloading$(printf ' %s' $list) from $mirror"
apt_private update >/dev/null
(cd "$state/debs" && rm -f ./*.deb && apt_private download $list >/dev/null)

rm -rf "$sysroot"
mkdir -p "$sysroot"
for deb in "$state/debs"/*.deb; do
  dpkg -x "$deb" "$sysroot"
done
# Links the -dev packages make are absolute (/lib/...); inside the sysroot they must point
# into it (relatively, so the build folder may move), or the linker would find the host's.
find "$sysroot" -type l | while read -r link; do
  target=$(readlink "$link")
  case "$target" in
    /*) ln -sfnr "$sysroot$target" "$link" ;;
  esac
done
echo "$list" > "$stamp"
echo "armel sysroot ready in $sysroot"
