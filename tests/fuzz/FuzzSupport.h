// Shared by the fuzz harnesses: a headless, private environment set up once per
// process (backend, message boxes answered, runtime and temporary folders of its own)
// and a scratch folder for harnesses that must hand the game a real file. A harness
// calls fuzzsupport::setUp() from LLVMFuzzerInitialize.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzsupport {

inline int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) ::rmdir(path);
  else ::unlink(path);
  return 0;
}

inline void removeTree(const std::string& path) { ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

// The process's own folder (host path with a trailing '/'); removed at exit.
inline const std::string& processFolder() {
  static const std::string& folder = *[] {
    std::string base = "/tmp";
    if (const char* tmp = ::getenv("TMPDIR"); tmp != nullptr && *tmp != 0) base = tmp;
    std::string pattern = base + "/ks-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) ::abort();
    auto* made = new std::string(pattern + "/");
    std::atexit([] { removeTree(processFolder()); });
    return made;
  }();
  return folder;
}

inline void setUp() {
  const std::string& folder = processFolder();
  ::setenv("KESTRUNE_BACKEND", "headless", 1);
  ::setenv("KESTRUNE_CLOCK", "virtual", 1);
  ::setenv("KESTRUNE_MSGBOX", "ok", 1);
  const std::string runtime = folder + "runtime";
  const std::string temporary = folder + "tmp";
  ::mkdir(runtime.c_str(), 0700);
  ::mkdir(temporary.c_str(), 0700);
  ::setenv("KESTRUNE_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("TMPDIR", temporary.c_str(), 1);
  ::unsetenv("KESTRUNE_EVENTS");
  ::unsetenv("KESTRUNE_SCRIPT");
}

// A fresh, empty folder for one input (host path with a trailing '/').
inline std::string freshFolder(const char* name) {
  std::string path = processFolder() + name;
  removeTree(path);
  if (::mkdir(path.c_str(), 0700) != 0) ::abort();
  return path + "/";
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) ::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) ::abort();
  std::fclose(file);
}

}  // namespace fuzzsupport
