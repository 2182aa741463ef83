#!/bin/sh
# The layering check: every #include "folder/..." in src/ must point down the order of
# subsystem folders, and nothing outside src/platform may include an SDL, POSIX or
# FreeType header; engine3d's internal headers (those its public face, engine3d/Engine3D.h,
# does not include) stay inside engine3d, and the folders above gui reach engine3d only
# through that face. Prints each offending include and exits 1; exits 0 when clean.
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

# The engine's public headers: its face and what the face includes. gui, the 3D page's
# own folder, may name these one by one; the folders above it include the face alone.
face=engine3d/Engine3D.h
public=$(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(engine3d/[^"]*\)".*|\1|p' "$src/$face" 2>/dev/null | tr '\n' ' ')
[ -n "$public" ] || { echo "check-layers: no public headers in $src/$face" >&2; exit 2; }

# One line per problem from every include of the tree. The order, lowest first: a file
# may include its own folder and any folder of a lower rank; folders of the same rank
# (image, sound) are independent of each other; shell/game is the composition root
# above everything; the uninstaller shares no code with the game.
problems=$(cd "$src" && grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' . |
  sed 's|^\./||' |
  awk -v exceptions="$KNOWN_EXCEPTIONS" -v face="$face" -v public="$public" '
    BEGIN {
      n = split(public, p, " ")
      for (i = 1; i <= n; i++) isPublic[p[i]] = 1
      isPublic[face] = 1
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
        if (to == "engine3d" && !(header in isPublic)) {
          print file ":" line ": " header ": internal to engine3d (its public face is " face ")"; next
        }
        if (to == "engine3d" && header != face && from in rank && rank[from] + 0 > rank["gui"] + 0) {
          print file ":" line ": " header ": " from " includes engine3d through " face " only"; next
        }
        if (from == "uninstaller" || to == "uninstaller") {
          print file ":" line ": " header ": the uninstaller shares no code with the game"; next
        }
        if (!(to in rank) || !(from in rank)) next
        if (rank[to] + 0 < rank[from] + 0) next
        if ((file " -> " header) in known) { seen[file " -> " header] = 1; next }
        print file ":" line ": " header ": " from " may not include " to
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
