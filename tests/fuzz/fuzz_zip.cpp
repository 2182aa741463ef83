// ZIP archives from arbitrary bytes: mounted as the game mounts its archives, every
// entry read whole into memory and through an extracted stream, the streams closed,
// the layer shut down. Nothing may be written anywhere but the temporary folder: after
// each input the scratch folder must hold the archive and nothing else.
#include <minizip/unzip.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/Resources.h"
#include "platform/Files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

namespace {

// Entry names as minizip lists them (at most 64, so a huge directory stays quick).
std::vector<std::string> entryNames(const std::string& archive) {
  std::vector<std::string> names;
  unzFile zip = unzOpen64(archive.c_str());
  if (zip == nullptr) return names;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < 64; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    names.emplace_back(name);
  }
  unzClose(zip);
  return names;
}

// Every file below folder, relative to it.
void listTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const std::string path = folder + name;
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) listTree(path + "/", prefix + name + "/", out);
    else out.push_back(prefix + name);
  }
  ::closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // scratch/res/KS.fuzz.zip is mounted over scratch/res/, extractions go to
  // scratch/tmp/Brindle.tmp/.
  const std::string scratch = fuzzsupport::freshFolder("zip");
  const std::string resources = scratch + "res/";
  const std::string temporary = scratch + "tmp/";
  ::mkdir(resources.c_str(), 0700);
  ::mkdir(temporary.c_str(), 0700);
  fuzzsupport::writeFile(resources + "KS.fuzz.zip", data, size);
  const os::WString mount = os::gamePathFromHost(resources);
  if (!createTempFolder(os::gamePathFromHost(temporary))) __builtin_trap();
  if (mountArchive(u"KS.fuzz.zip", mount)) {
    std::vector<FILE*> streams;
    for (const std::string& name : entryNames(resources + "KS.fuzz.zip")) {
      std::string gameName = name;
      for (char& c : gameName)
        if (c == '/') c = '\\';
      const os::WString path = mount + os::fromUtf8(gameName);
      std::vector<uint8_t> whole;
      loadResource(path, whole);
      if (FILE* stream = openResource(path, "rb")) {
        char chunk[4096];
        while (std::fread(chunk, 1, sizeof chunk, stream) == sizeof chunk) {
        }
        streams.push_back(stream);  // two streams at once, as pages do
        if (streams.size() > 2) {
          closeResource(streams.front());
          streams.erase(streams.begin());
        }
      }
    }
    for (FILE* stream : streams) closeResource(stream);
  }
  // Only the archive and the temporary folder's contents may exist now.
  std::vector<std::string> files;
  listTree(scratch, "", files);
  for (const std::string& file : files) {
    if (file == "res/KS.fuzz.zip" || file.compare(0, 4, "tmp/") == 0) continue;
    std::fprintf(stderr, "written outside the temporary folder: %s\n", file.c_str());
    __builtin_trap();
  }
  shutdownResources();
  files.clear();
  listTree(scratch, "", files);
  if (files.size() != 1) {
    for (const std::string& file : files) std::fprintf(stderr, "left behind: %s\n", file.c_str());
    __builtin_trap();
  }
  return 0;
}
