#!/bin/sh
# The layering check: every #include "folder/..." in src/ must point down the order of
# subsystem folders, and nothing outside src/platform may include an SDL, POSIX or
# FreeType header. A subsystem with a public face (the table FACES below) is reached from
# other folders through that one header: its other headers stay inside the folder, except
# that a folder named in the table may still name the face's own headers one by one.
# The platform's internal headers (the list PLATFORM_INTERNAL) stay inside src/platform.
# Prints each offending include and exits 1; exits 0 when clean.
# Usage: tools/check-layers.sh [source root, default: the src/ beside this script]
# Limits: reads quoted includes only as written (no macros); angle-bracket includes are
# checked only against the host-header list below.
set -u
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}
[ -d "$src" ] || { echo "check-layers: no folder $src" >&2; exit 2; }

# Includes that go the wrong way, allowed until they are removed; each line is
# "including file -> included header" (lines starting with # are comments). Any other
# wrong-way include fails the check, and so does a listed one that no longer exists, so
# this list only ever shrinks. It is empty: every include points down today.
KNOWN_EXCEPTIONS='
'

# The public faces: "face [folders that may name the face's headers one by one]". A
# face's public headers are the face and the headers of its folder it includes; any other
# header of that folder is internal to it. gui, the 3D page's own folder, still names
# engine3d's public headers one by one; shell names gui's, so that the canvas header takes
# only the page content it hosts and no 3D types with it.
FACES='
engine3d/Engine3D.h gui
gui/Gui.h shell
sound/SoundSystem.h
image/Imaging.h
data/Data.h
race/Race.h
menus/Menus.h
shell/Shell.h
'

# The platform has no single face: it is the layer everything stands on, and one header
# would pull windows, files, threads and sound into every file. Its public headers are
# all but these, the backends' and the window code's internals, which stay inside it.
PLATFORM_INTERNAL='
platform/BackendDriver.h
platform/Fonts.h
platform/GdiPixels.h
platform/ProcessLink.h
platform/WindowState.h
'

for header in $PLATFORM_INTERNAL; do
  [ -f "$src/$header" ] || { echo "check-layers: $header is listed as internal but does not exist" >&2; exit 2; }
done

public=''
for face in $(printf '%s\n' "$FACES" | awk 'NF { print $1 }'); do
  folder=${face%%/*}
  headers=$(sed -n "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"\($folder/[^\"]*\)\".*|\1|p" "$src/$face" 2>/dev/null | tr '\n' ' ')
  [ -n "$headers" ] || { echo "check-layers: no public headers in $src/$face" >&2; exit 2; }
  public="$public $face $headers"
done

# One line per problem from every include of the tree. The order, lowest first: a file
# may include its own folder and any folder of a lower rank; folders of the same rank
# (image, sound) are independent of each other; shell/game is the composition root
# above everything; the uninstaller shares no code with the game.
problems=$(cd "$src" && grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' . |
  sed 's|^\./||' |
  awk -v exceptions="$KNOWN_EXCEPTIONS" -v faces="$FACES" -v public="$public" -v private="$PLATFORM_INTERNAL" '
    BEGIN {
      n = split(private, p, "\n")
      for (i = 1; i <= n; i++) if (p[i] != "") isPrivate[p[i]] = 1
      n = split(public, p, " ")
      for (i = 1; i <= n; i++) isPublic[p[i]] = 1
      n = split(faces, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (split(lines[i], f, " ") == 0) continue
        folder = f[1]; sub(/\/.*/, "", folder)
        faceOf[folder] = f[1]
        for (j = 2; j in f; j++) namesOneByOne[folder, f[j]] = 1
      }
      split("platform 0 data 1 image 2 sound 2 engine3d 3 gui 4 shell 5 race 6 menus 7 shell/game 8", r, " ")
      for (i = 1; i < 22; i += 2) rank[r[i]] = r[i + 1]
      n = split(exceptions, lines, "\n")
      for (i = 1; i <= n; i++) if (lines[i] != "" && lines[i] !~ /^#/) { known[lines[i]] = 1; order[++count] = lines[i] }
      host = "^(SDL.*|ft2build\\.h|freetype/.*|unistd\\.h|fcntl\\.h|sys/.*|pthread\\.h|dirent\\.h|dlfcn\\.h|poll\\.h|ftw\\.h|" \
             "termios\\.h|netinet/.*|arpa/.*|spawn\\.h|pwd\\.h|grp\\.h|semaphore\\.h|sched\\.h|syslog\\.h|glob\\.h|" \
             "fnmatch\\.h|libgen\\.h|netdb\\.h|strings\\.h|signal\\.h)$"
    }
    function folderOf(path) {
      if (path ~ /^shell\/game\//) return "shell/game"
      if (index(path, "/") == 0) return ""
      return substr(path, 1, index(path, "/") - 1)
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      from = folderOf(file)
      if (match(text, /"[^"]*"/)) {
        header = substr(text, RSTART + 1, RLENGTH - 2)
        to = folderOf(header)
        if (to == "" || to == from) next
        if (from == "uninstaller" || to == "uninstaller") {
          print file ":" line ": " header ": the uninstaller shares no code with the game"; next
        }
        if ((to in rank) && (from in rank) && rank[to] + 0 >= rank[from] + 0) {
          if ((file " -> " header) in known) { seen[file " -> " header] = 1; next }
          print file ":" line ": " header ": " from " may not include " to; next
        }
        if (header in isPrivate) {
          print file ":" line ": " header ": internal to platform"; next
        }
        if (to in faceOf && !(header in isPublic)) {
          print file ":" line ": " header ": internal to " to " (its public face is " faceOf[to] ")"; next
        }
        if (to in faceOf && header != faceOf[to] && !((to, from) in namesOneByOne))
          print file ":" line ": " header ": " from " includes " to " through " faceOf[to] " only"
      } else if (match(text, /<[^>]*>/)) {
        if (from == "platform" || from == "uninstaller") next
        header = substr(text, RSTART + 1, RLENGTH - 2)
        if (header ~ host) print file ":" line ": <" header ">: only src/platform includes SDL, POSIX or FreeType headers"
      }
    }
    END {
      for (i = 1; i <= count; i++)
        if (!(order[i] in seen)) print "known exception no longer present, remove it from the list: " order[i]
    }')

if [ -n "$problems" ]; then
  printf '%s\n' "$problems" | sed 's/^/check-layers: /'
  echo "check-layers: allowed order: platform < data < image, sound < engine3d < gui < shell < race < menus < shell/game"
  exit 1
fi
echo "check-layers: every include points down the layers"
