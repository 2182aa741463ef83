// Write-to-temporary-then-rename with one temporary name per process. The real file
// is never opened for writing, so the only change it ever sees is the rename, which
// the file system performs whole.
#include "data/AtomicFile.h"

#include <cstdio>

#include "platform/Files.h"

namespace {

const char16_t kTemporaryMark[] = u".~save";

}  // namespace

os::WString atomicTemporaryPath(os::WStringView path) {
  return os::WString(path) + kTemporaryMark + os::processTag();
}

void removeStaleTemporaries(os::WStringView path) {
  if (path.empty()) return;
  const os::WString prefix = os::WString(path) + kTemporaryMark;
  const size_t cut = path.find_last_of(u"\\/");
  const os::WString folder = cut == os::WStringView::npos ? os::WString() : os::WString(path.substr(0, cut + 1));
  const os::WString ownName = atomicTemporaryPath(path).substr(folder.size());
  const size_t nameLength = prefix.size() - folder.size();
  for (const os::WString& name : os::findFiles(prefix + u"*")) {
    // The pattern ignores letter case; the temporaries of this very file do not.
    if (name.compare(0, nameLength, prefix, folder.size(), nameLength) != 0 || name == ownName) continue;
    // Names of another form (older versions numbered them) have no owner to wait for.
    if (!os::processTagAlive(os::WStringView(name).substr(nameLength))) os::removeFile(folder + name);
  }
}

bool writeFileAtomically(os::WStringView path, const void* bytes, size_t size) {
  if (path.empty()) return false;
  // A read-only file stays untouched, even though renaming over it would work.
  if (os::isReadOnlyFile(path)) return false;
  removeStaleTemporaries(path);
  const os::WString temporary = atomicTemporaryPath(path);
  // Our own leftover from an earlier failed save is reused; "x" refuses to follow
  // anything else that might sit at the name.
  os::removeFile(temporary);
  FILE* file = os::openFile(temporary, "wbx");
  if (file == nullptr) return false;
  bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
  ok = os::syncFile(file) && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok && os::renameReplacing(temporary, path)) return true;
  os::removeFile(temporary);
  return false;
}
