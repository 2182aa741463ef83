// ResourceArchive: minizip's unzip API over os::openFile streams read through a small buffer.
#include "data/ResourceArchive.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <minizip/unzip.h>
#include <zlib.h>

#include "data/ResourcePath.h"
#include "platform/Files.h"

namespace {

// The archive file behind minizip's file functions, read through a buffer of our own:
// minizip reads directory records and entry headers a field at a time, and a stdio
// call per field costs more than the field. Large reads (inflating an entry) go
// straight to the file.
struct ArchiveStream {
  FILE* file = nullptr;
  uint64_t position = 0;     // where the next read or write starts
  uint64_t bufferStart = 0;  // file offset of buffer[0]
  size_t bufferBytes = 0;    // valid bytes in buffer
  bool failed = false;       // a seek of the file failed
  uint8_t buffer[4096];
};

bool seekFile(ArchiveStream& s, uint64_t offset) {
  if (offset > uint64_t(LONG_MAX) || std::fseek(s.file, long(offset), SEEK_SET) != 0) {
    s.failed = true;
    return false;
  }
  return true;
}

// The file-function table: minizip hands our opaque path pointer (a terminated UTF-16
// string) back to the open function, so wide paths reach os::openFile unchanged.
voidpf ZCALLBACK openStream(voidpf, const void* filename, int mode) {
  const char* fileMode = nullptr;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
    fileMode = "rb";
  else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
    fileMode = "r+b";
  else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
    fileMode = "wb";
  const char16_t* path = static_cast<const char16_t*>(filename);
  if (fileMode == nullptr || path == nullptr) return nullptr;
  FILE* file = os::openFile(path, fileMode);
  if (file == nullptr) return nullptr;
  ArchiveStream* stream = new ArchiveStream;
  stream->file = file;
  return stream;
}

uLong ZCALLBACK readStream(voidpf, voidpf handle, void* buffer, uLong size) {
  ArchiveStream& s = *static_cast<ArchiveStream*>(handle);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uLong done = 0;
  while (done < size) {
    if (s.position >= s.bufferStart && s.position < s.bufferStart + s.bufferBytes) {
      const size_t offset = size_t(s.position - s.bufferStart);
      const size_t n = std::min(size_t(size - done), s.bufferBytes - offset);
      std::memcpy(out + done, s.buffer + offset, n);
      done += uLong(n);
      s.position += n;
      continue;
    }
    if (!seekFile(s, s.position)) break;
    if (size - done >= sizeof s.buffer) {
      const size_t n = std::fread(out + done, 1, size - done, s.file);
      done += uLong(n);
      s.position += n;
      break;  // all that was asked, or the end of the file
    }
    s.bufferStart = s.position;
    s.bufferBytes = std::fread(s.buffer, 1, sizeof s.buffer, s.file);
    if (s.bufferBytes == 0) break;
  }
  return done;
}

uLong ZCALLBACK writeStream(voidpf, voidpf handle, const void* buffer, uLong size) {
  ArchiveStream& s = *static_cast<ArchiveStream*>(handle);
  s.bufferBytes = 0;
  if (!seekFile(s, s.position)) return 0;
  const size_t n = std::fwrite(buffer, 1, size, s.file);
  s.position += n;
  return uLong(n);
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf handle) { return static_cast<ArchiveStream*>(handle)->position; }

long ZCALLBACK seekStream(voidpf, voidpf handle, ZPOS64_T offset, int origin) {
  ArchiveStream& s = *static_cast<ArchiveStream*>(handle);
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = s.position;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    if (std::fseek(s.file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(s.file);
    if (end < 0) return -1;
    base = uint64_t(end);
  }
  if (offset > uint64_t(LONG_MAX) || base + offset > uint64_t(LONG_MAX)) return -1;
  s.position = base + offset;
  return 0;
}

int ZCALLBACK closeStream(voidpf, voidpf handle) {
  ArchiveStream* s = static_cast<ArchiveStream*>(handle);
  const int result = std::fclose(s->file);
  delete s;
  return result;
}

int ZCALLBACK errorStream(voidpf, voidpf handle) {
  const ArchiveStream& s = *static_cast<ArchiveStream*>(handle);
  return s.failed || std::ferror(s.file) ? 1 : 0;
}

uint64_t fileBytes(const os::WString& path) {
  FILE* file = os::openFile(path, "rb");
  if (file == nullptr) return 0;
  long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::fclose(file);
  return size < 0 ? 0 : uint64_t(size);
}

// Entry names compare ignoring the case of the ASCII letters only.
std::string foldAscii(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return name;
}

// Deflate cannot expand data by more than about 1032:1; anything beyond is forged.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Little-endian fields of the ZIP records.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

}  // namespace

ResourceArchive::ResourceArchive(os::WStringView archiveName, os::WStringView mountFolder)
    : fileName_(archiveName) {
  mountFolder_ = normalizeArchivePath(mountFolder);
  if (mountFolder_.empty() || mountFolder_.back() != u'/') mountFolder_ += u'/';
  os::WString path = mountFolder_ + os::WString(archiveName);
  archiveBytes_ = fileBytes(path);
  if (archiveBytes_ == 0) return;
  zlib_filefunc64_def functions;
  functions.zopen64_file = openStream;
  functions.zread_file = readStream;
  functions.zwrite_file = writeStream;
  functions.ztell64_file = tellStream;
  functions.zseek64_file = seekStream;
  functions.zclose_file = closeStream;
  functions.zerror_file = errorStream;
  functions.opaque = nullptr;
  handle_ = unzOpen2_64(path.c_str(), &functions);
  if (handle_ != nullptr) indexEntries();
}

// The entries by name, so a lookup never scans the central directory again: the game
// asks for a hundred entries while a race loads, and a scan reads every record up to the
// one it wants. The directory is read in one piece and its records walked here (minizip
// would read each record twice, a field at a time); an archive this reading does not
// vouch for (ZIP64, a directory that does not start where minizip found it, a record
// out of place) is walked through minizip instead, where a directory that breaks off
// midway keeps the entries before the break.
void ResourceArchive::indexEntries() {
  if (!indexDirectory()) {
    entries_.clear();
    walkEntries();
  }
}

bool ResourceArchive::indexDirectory() {
  unzFile zip = static_cast<unzFile>(handle_);
  unz_global_info64 global;
  unz64_file_pos first;
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK || unzGoToFirstFile(zip) != UNZ_OK ||
      unzGetFilePos64(zip, &first) != UNZ_OK)
    return false;
  FILE* file = os::openFile(mountFolder_ + fileName_, "rb");
  if (file == nullptr) return false;
  // The end record: the last signature within its reach of the end, as minizip finds it.
  const uint64_t tailBytes = std::min<uint64_t>(archiveBytes_, 0xFFFF + 22);
  std::vector<uint8_t> tail(size_t(tailBytes), 0);
  bool ok = std::fseek(file, long(archiveBytes_ - tailBytes), SEEK_SET) == 0 &&
            std::fread(tail.data(), 1, tail.size(), file) == tail.size();
  size_t end = tail.size();
  while (ok && end >= 22) {
    if (le32(&tail[end - 22]) == 0x06054b50) break;
    --end;
  }
  ok = ok && end >= 22;
  std::vector<uint8_t> directory;
  uint64_t offset = 0, entries = 0;
  if (ok) {
    const uint8_t* record = &tail[end - 22];
    const uint64_t recordAt = archiveBytes_ - tailBytes + (end - 22);
    entries = le16(record + 10);
    const uint64_t size = le32(record + 12);
    offset = le32(record + 16);
    // ZIP64 (a locator just before the end record, or fields at their limits) and
    // directories that do not end at the end record are minizip's to walk.
    const bool zip64 = (recordAt >= 20 && end - 22 >= 20 && le32(&tail[end - 22 - 20]) == 0x07064b50) ||
                       entries == 0xFFFF || offset == 0xFFFFFFFFu || size == 0xFFFFFFFFu;
    ok = !zip64 && entries == global.number_entry && offset == first.pos_in_zip_directory && offset + size <= recordAt;
    if (ok) {
      const uint64_t start = recordAt - size;  // the bytes before the archive (if any) included
      directory.resize(size_t(size));
      ok = std::fseek(file, long(start), SEEK_SET) == 0 &&
           std::fread(directory.data(), 1, directory.size(), file) == directory.size();
    }
  }
  std::fclose(file);
  if (!ok) return false;
  // Every record must be whole and in place; anything else is left to minizip's walk,
  // which then stops where minizip stops.
  size_t at = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    if (directory.size() - at < 46 || le32(&directory[at]) != 0x02014b50) return false;
    const size_t nameBytes = le16(&directory[at + 28]);
    const size_t recordBytes = 46 + nameBytes + le16(&directory[at + 30]) + le16(&directory[at + 32]);
    if (directory.size() - at < recordBytes) return false;
    if (nameBytes <= kMaxEntryNameChars)  // longer than any name we look up
      entries_.emplace(foldAscii(std::string(reinterpret_cast<const char*>(&directory[at + 46]), nameBytes)),
                       EntryPlace{offset + at, i});
    at += recordBytes;
  }
  return true;
}

void ResourceArchive::walkEntries() {
  unzFile zip = static_cast<unzFile>(handle_);
  char name[kMaxEntryNameChars + 2];
  for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (info.size_filename > kMaxEntryNameChars) continue;
    unz64_file_pos place;
    if (unzGetFilePos64(zip, &place) != UNZ_OK) break;
    entries_.emplace(foldAscii(std::string(name, size_t(info.size_filename))),
                     EntryPlace{place.pos_in_zip_directory, place.num_of_file});
  }
}

ResourceArchive::~ResourceArchive() {
  if (handle_ != nullptr) unzClose(static_cast<unzFile>(handle_));
}

bool ResourceArchive::openEntry(os::WStringView entryName, uint64_t& size) {
  if (handle_ == nullptr || entryName.empty() || entryName.size() > kMaxEntryNameChars) return false;
  unzFile zip = static_cast<unzFile>(handle_);
  auto found = entries_.find(foldAscii(os::toCp1252(entryName)));
  if (found == entries_.end()) return false;
  const unz64_file_pos place{found->second.directoryOffset, found->second.entryNumber};
  if (unzGoToFilePos64(zip, &place) != UNZ_OK) return false;
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.flag & 1) return false;   // encrypted
  if (info.compressed_size > archiveBytes_ || info.uncompressed_size > kMaxEntryBytes) return false;
  if (info.compression_method == 0) {
    if (info.uncompressed_size != info.compressed_size) return false;
  } else if (info.compression_method == Z_DEFLATED) {
    if (info.uncompressed_size > info.compressed_size * kMaxDeflateRatio + 64) return false;
  } else {
    return false;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  size = info.uncompressed_size;
  return true;
}

bool ResourceArchive::readEntry(os::WStringView entryName, std::vector<uint8_t>& out) {
  out.clear();
  uint64_t size = 0;
  if (!openEntry(entryName, size)) return false;
  unzFile zip = static_cast<unzFile>(handle_);
  out.resize(size_t(size));
  uint64_t got = 0;
  while (got < size) {
    uint64_t want = size - got > (1u << 30) ? (1u << 30) : size - got;
    int read = unzReadCurrentFile(zip, out.data() + got, unsigned(want));
    if (read <= 0) break;
    got += uint64_t(read);
  }
  // Closing checks the checksum once the whole declared size was read.
  int closed = unzCloseCurrentFile(zip);
  if (got != size || closed != UNZ_OK) {
    out.clear();
    out.shrink_to_fit();
    return false;
  }
  return true;
}

ResourceArchive::Extraction ResourceArchive::extractEntry(os::WStringView entryName,
                                                          const std::function<FILE*()>& createTarget) {
  uint64_t size = 0;
  if (!openEntry(entryName, size)) return Extraction::Missing;
  unzFile zip = static_cast<unzFile>(handle_);
  FILE* target = createTarget();
  if (target == nullptr) {
    unzCloseCurrentFile(zip);
    return Extraction::Missing;
  }
  std::vector<uint8_t> chunk(kChunkBytes);
  bool complete = true;
  uint64_t copied = 0;
  for (;;) {
    int read = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
    if (read == 0) break;
    if (read < 0 || std::fwrite(chunk.data(), 1, size_t(read), target) != size_t(read)) {
      complete = false;
      break;
    }
    copied += uint64_t(read);
  }
  if (std::fclose(target) != 0) complete = false;
  if (unzCloseCurrentFile(zip) != UNZ_OK || copied != size) complete = false;
  return complete ? Extraction::Complete : Extraction::Incomplete;
}
