#!/bin/sh
# Builds the Debian package of a build folder with CPack and checks it: the desktop
# entry (desktop-file-validate), the AppStream data (appstreamcli validate, offline),
# then the .deb itself with lintian. Fails on any error; warnings are printed.
# Usage: check-package.sh BUILD_DIR
set -eu
build=$1
src=$(cd "$(dirname "$0")/.." && pwd)
desktop-file-validate "$src/tools/install/org.kestrune.Kestrune.desktop"
appstreamcli validate --no-net "$src/tools/install/org.kestrune.Kestrune.metainfo.xml"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/kestrune_*.deb | head -n 1)
echo "package: $deb"
# lintian refuses to run as root unless told that is intended.
if [ "$(id -u)" -eq 0 ]; then allow="--allow-root"; else allow=""; fi
lintian $allow --fail-on error --info "$deb"
