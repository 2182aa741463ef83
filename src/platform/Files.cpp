// Files and folders on a POSIX host. Game paths use "\" (or "/") and map one to one
// onto host paths; nothing here resolves "..", that is the resource layer's job. In an
// installed tree the player's data folder overlays resources/ (PlayerFiles.h): every
// function below reads the player's copy first and writes only there.
// Private folders are checked through an open descriptor (no symbolic link is ever
// followed), so another user cannot redirect what the game writes.
#include "platform/Files.h"

#include "platform/PlayerFiles.h"
#include "platform/ProcessLink.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

std::string hostPath(WStringView gamePath) {
  std::string out = toUtf8(gamePath);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

WString gamePathFromHost(const std::string& host) {
  WString out = fromUtf8(host);
  std::replace(out.begin(), out.end(), u'/', u'\\');
  return out;
}

namespace {

using detail::Access;

std::string realPath(WStringView path, Access access) {
  return detail::mappedHostPath(playerFileMap(), hostPath(path), access);
}

bool writes(const char* mode) {
  for (const char* m = mode; *m != 0; ++m)
    if (*m == 'w' || *m == 'a' || *m == '+' || *m == 'W' || *m == 'A') return true;
  return false;
}

}  // namespace

FILE* openFile(WStringView path, const char* mode) {
  if (path.empty() || mode == nullptr) return nullptr;
  std::string host = realPath(path, writes(mode) ? Access::WriteCreatingFolders : Access::Read);
  return host.empty() ? nullptr : std::fopen(host.c_str(), mode);
}

bool readWholeFile(WStringView path, std::vector<uint8_t>& out) {
  out.clear();
  if (!fileExists(path)) return false;
  FILE* file = openFile(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[8192];
  bool ok = true;
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, file);
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  if (!ok) out.clear();
  return ok;
}

bool fileExists(WStringView path) {
  struct stat info;
  if (path.empty() || ::stat(realPath(path, Access::Read).c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

bool fileModifiedTime(WStringView path, int64_t& nanoseconds) {
  struct stat info;
  if (path.empty() || ::stat(realPath(path, Access::Read).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  nanoseconds = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

bool directoryExists(WStringView path) {
  struct stat info;
  if (path.empty() || ::stat(realPath(path, Access::Read).c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode);
}

bool removeFile(WStringView path) {
  if (path.empty()) return false;
  std::string host = realPath(path, Access::Write);
  return !host.empty() && ::unlink(host.c_str()) == 0;
}

bool renameReplacing(WStringView from, WStringView to) {
  if (from.empty() || to.empty()) return false;
  std::string source = realPath(from, Access::Write), target = realPath(to, Access::WriteCreatingFolders);
  return !source.empty() && !target.empty() && std::rename(source.c_str(), target.c_str()) == 0;
}

// Host path without trailing separators (except a lone root "/"): a trailing slash
// would make the system follow a symbolic link we mean to refuse.
static std::string withoutTrailingSlash(WStringView path) {
  std::string host = realPath(path, Access::WriteCreatingFolders);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

bool removeDirectory(WStringView path) {
  if (path.empty()) return false;
  std::string host = realPath(path, Access::Write);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return !host.empty() && ::rmdir(host.c_str()) == 0;
}

bool createPrivateDirectory(WStringView path) {
  if (path.empty()) return false;
  std::string host = withoutTrailingSlash(path);
  if (host.empty()) return false;
  if (::mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Whether just made or found, check what is really there through a descriptor that
  // refuses symbolic links, then tighten its permissions on that same descriptor.
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  if (ok && (info.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

// Windows-style wildcard match: '*' any run, '?' one character, ASCII case ignored.
static bool wildcardMatch(WStringView pattern, WStringView name) {
  size_t p = 0, n = 0, starP = WStringView::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || toLowerAscii(pattern[p]) == toLowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != WStringView::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

std::vector<WString> findFiles(WStringView pattern) {
  std::vector<WString> names;
  size_t cut = pattern.find_last_of(u"\\/");
  WString folder = cut == WStringView::npos ? WString(u".") : WString(pattern.substr(0, cut + 1));
  WStringView namePattern = cut == WStringView::npos ? pattern : pattern.substr(cut + 1);
  std::string installedFolder = hostPath(folder);
  if (!installedFolder.empty() && installedFolder.back() != '/') installedFolder += '/';
  // An installed folder and the player's copy of it list as one.
  for (const std::string& hostFolder : detail::overlaidFolders(playerFileMap(), installedFolder)) {
    DIR* dir = ::opendir(hostFolder.c_str());
    if (dir == nullptr) continue;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string entryName = entry->d_name;
      if (entryName == "." || entryName == "..") continue;
      WString wide = fromUtf8(entryName);
      if (!wildcardMatch(namePattern, wide)) continue;
      struct stat info;
      if (::stat((hostFolder + entryName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      names.push_back(wide);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool isReadOnlyFile(WStringView path) {
  struct stat info;
  if (path.empty()) return false;
  // What a save would replace is the player's copy; the installed file is never written.
  std::string host = realPath(path, Access::Write);
  if (host.empty()) return true;
  if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The permission bits count even for a privileged user, like the read-only attribute.
  return (info.st_mode & 0222) == 0 || ::access(host.c_str(), W_OK) != 0;
}

bool syncFile(FILE* file) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  return ::fsync(::fileno(file)) == 0;
}

WString processTag() {
  const int32_t pid = int32_t(::getpid());
  return fromUtf8(std::to_string(pid) + "-" + std::to_string(detail::processStartTime(pid)));
}

bool processTagAlive(WStringView tag) {
  const std::string text = toUtf8(tag);
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '-' || pid <= 0 || pid > 0x7FFFFFFF) return false;
  const char* startText = end + 1;
  const unsigned long long start = std::strtoull(startText, &end, 10);
  if (end == startText || *end != 0) return false;
  // A tag whose start time was unknown (0) matches any process with that id.
  return detail::processAlive(int32_t(pid), uint64_t(start));
}

}  // namespace os
