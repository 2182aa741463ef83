// Where the game's files really live. From a build folder every path is itself. From an
// installed tree (the install rules lay the marker file kInstalledMarker beside bin/)
// the files below resources/ are overlaid by the player's data folder,
// $XDG_DATA_HOME/kestrune/ (else ~/.local/share/kestrune/): reads take the player's copy
// when one exists, writes always go there, and the installed tree is never changed.
#pragma once

#include <string>
#include <vector>

namespace os {

// The file whose presence beside the program's bin/ folder marks an installed tree.
extern const char kInstalledMarker[];

struct PlayerFileMap {
  std::string resourceRoot;  // "<tree>/resources/" of an installed tree, else empty
  std::string dataFolder;    // the player's folder with a trailing '/', empty when unknown
};

// The map of this process: from the program's own place, the marker and the environment
// (XDG_DATA_HOME, HOME), decided once.
const PlayerFileMap& playerFileMap();
// The map for a program at programPath with the given environment values (null: unset).
PlayerFileMap makePlayerFileMap(const std::string& programPath, const char* xdgDataHome, const char* home);

// The player's data folder when the game runs installed, with a trailing '/'; empty when
// it runs from a build folder (that folder is its own data folder) or none is known.
std::string playerDataFolder();

namespace detail {

// "a//b/./c/../d" -> "a/b/d" for an absolute host path; others are returned unchanged.
std::string lexicallyNormal(const std::string& host);

enum class Access { Read, Write, WriteCreatingFolders };
// The host path an access to host really uses. Read: the player's copy when it exists,
// else the path itself. Write: the player's copy (its folders made first when asked);
// empty when the path lies in the installed tree but no data folder is known.
std::string mappedHostPath(const PlayerFileMap& map, const std::string& host, Access access);
// The folders a listing of host's folder must merge: the installed one and, for a
// mapped folder, the player's copy of it.
std::vector<std::string> overlaidFolders(const PlayerFileMap& map, const std::string& hostFolder);

}  // namespace detail
}  // namespace os
