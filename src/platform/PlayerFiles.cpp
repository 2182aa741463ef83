// The overlay of the player's data folder on an installed tree's resources/. The choice
// "installed" rests on a marker file the install rules lay down, not on whether the
// tree can be written: a privileged user can write anywhere, and an unpacked package
// must behave as installed wherever it lies. Paths are compared after lexical
// normalisation only; links inside the tree are not resolved.
#include "platform/PlayerFiles.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

const char kInstalledMarker[] = "kestrune-installed";

namespace {

std::string parentFolder(const std::string& path) {  // "/a/b/c" -> "/a/b/"
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool exists(const std::string& host) {
  struct stat info;
  return ::lstat(host.c_str(), &info) == 0;
}

// Makes every missing folder of the absolute path 'folder' (ending in '/'), owner-only
// like every folder of the player's. Existing ones are left as they are.
void makeFolders(const std::string& folder) {
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    std::string piece = folder.substr(0, at);
    if (::mkdir(piece.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

PlayerFileMap makePlayerFileMap(const std::string& programPath, const char* xdgDataHome, const char* home) {
  PlayerFileMap map;
  std::string binFolder = parentFolder(detail::lexicallyNormal(programPath));  // "<tree>/bin/"
  if (binFolder.size() < 2) return map;
  std::string tree = parentFolder(binFolder.substr(0, binFolder.size() - 1));
  if (tree.empty() || !exists(tree + kInstalledMarker)) return map;
  map.resourceRoot = tree + "resources/";
  // Relative values are to be ignored, as the desktop's base-folder rules say.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
    map.dataFolder = xdgDataHome;
  else if (home != nullptr && home[0] == '/')
    map.dataFolder = std::string(home) + "/.local/share";
  if (!map.dataFolder.empty()) map.dataFolder = detail::lexicallyNormal(map.dataFolder + "/kestrune") + "/";
  return map;
}

const PlayerFileMap& playerFileMap() {
  // Never destroyed: files may still be touched by exit handlers.
  static const PlayerFileMap& map = *[] {
#ifdef __EMSCRIPTEN__
    std::string program = "/kestrune/bin/game";  // the page's tree, an installed one
#else
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string program = n > 0 ? std::string(buffer, size_t(n)) : std::string();
#endif
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == 0)
      if (const passwd* entry = ::getpwuid(::getuid())) home = entry->pw_dir;
    return new PlayerFileMap(makePlayerFileMap(program, std::getenv("XDG_DATA_HOME"), home));
  }();
  return map;
}

std::string playerDataFolder() {
  const PlayerFileMap& map = playerFileMap();
  return map.resourceRoot.empty() ? std::string() : map.dataFolder;
}

namespace detail {

std::string lexicallyNormal(const std::string& host) {
  if (host.empty() || host[0] != '/') return host;
  std::vector<std::string> pieces;
  size_t start = 1;
  while (start <= host.size()) {
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    std::string piece = host.substr(start, end - start);
    if (piece == "..") {
      if (!pieces.empty()) pieces.pop_back();
    } else if (!piece.empty() && piece != ".") {
      pieces.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& piece : pieces) out += "/" + piece;
  bool folder = host.back() == '/' || (host.size() >= 2 && host.compare(host.size() - 2, 2, "/.") == 0) ||
                (host.size() >= 3 && host.compare(host.size() - 3, 3, "/..") == 0);
  if (out.empty() || folder) out += "/";
  return out;
}

std::string mappedHostPath(const PlayerFileMap& map, const std::string& host, Access access) {
  if (map.resourceRoot.empty()) return host;
  std::string normal = lexicallyNormal(host);
  if (normal + "/" == map.resourceRoot) normal += "/";
  if (normal.compare(0, map.resourceRoot.size(), map.resourceRoot) != 0) return host;
  if (map.dataFolder.empty()) return access == Access::Read ? host : std::string();
  std::string mine = map.dataFolder + normal.substr(map.resourceRoot.size());
  switch (access) {
    case Access::Read:
      return exists(mine) ? mine : host;
    case Access::WriteCreatingFolders:
      makeFolders(parentFolder(mine));
      return mine;
    case Access::Write:
      return mine;
  }
  return mine;
}

std::vector<std::string> overlaidFolders(const PlayerFileMap& map, const std::string& hostFolder) {
  std::vector<std::string> folders{hostFolder};
  std::string mine = mappedHostPath(map, hostFolder, Access::Write);
  if (!mine.empty() && mine != hostFolder) folders.push_back(mine);
  return folders;
}

}  // namespace detail
}  // namespace os
