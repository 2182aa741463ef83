// Ghost recording, sampling and its file. The file is little-endian throughout and ends
// in an FNV-1a checksum; the decoder checks every count against the bytes really there
// and every value against what a race can produce before it believes any of it.
#include "race/GhostRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "data/Data.h"
#include "platform/Files.h"
#include "race/RaceScore.h"

namespace {

// The first eight bytes of every ghost file; decodeGhost refuses any file whose first eight bytes
// differ from these.
const char kMagic[8] = {'K', 'S', 'G', 'H', 'O', 'S', 'T', 0};
// Written after the magic; decodeGhost accepts only this exact value, so a changed layout needs a
// new number.
constexpr uint16_t kVersion = 1;
constexpr size_t kMaxName = 256;                      // bytes of UTF-8
constexpr size_t kFrameBytes = 13 * 4;                // 12 floats and a section
// The largest file decodeGhost accepts, and the most bytes loadGhost reads. With 256 splits' bytes
// and 20000 frames of 52 bytes it sums to 1,040,800 bytes.
constexpr size_t kMaxFileBytes = 8 + 2 + 2 + 2 * kMaxName + 4 * 4 + GhostRun::kMaxSplits * 4 +
                                 size_t(GhostRun::kMaxFrames) * kFrameBytes + 4;

// Hashes every byte in order. encodeGhost appends the result over everything before it, and
// decodeGhost recomputes it before reading any field.
uint32_t fnv1a(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

// Appends values to the caller's vector least significant byte first, by shifts, so the file's
// byte order does not depend on the host.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void u16(uint16_t v) {
    out_.push_back(uint8_t(v));
    out_.push_back(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(v >> (8 * i)));
  }
  // Stores the float's raw bit pattern, so reading the same bits back gives the identical value.
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  // The length goes out as 16 bits. encodeGhost cuts both names to kMaxName bytes first, so the
  // cast cannot wrap.
  void text(const std::string& s) {
    u16(uint16_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }

 private:
  std::vector<uint8_t>& out_;
};

// Reads from a span that excludes the magic and checksum. Every read checks has() first, so at_
// never passes n_.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // Written as a subtraction rather than at_ + k <= n_, so a huge k cannot overflow the sum.
  bool has(size_t k) const { return n_ - at_ >= k; }
  bool u16(uint16_t& v) {
    if (!has(2)) return false;
    v = uint16_t(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (!has(4)) return false;
    v = uint32_t(p_[at_]) | uint32_t(p_[at_ + 1]) << 8 | uint32_t(p_[at_ + 2]) << 16 | uint32_t(p_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  // Finite values only: a NaN or infinity is never something a race recorded.
  bool f32(float& v) {
    uint32_t bits;
    if (!u32(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return std::isfinite(v);
  }
  bool text(os::WString& s) {
    uint16_t length;
    // A length over kMaxName, or longer than the bytes left, fails before any string is built.
    if (!u16(length) || length > kMaxName || !has(length)) return false;
    s = os::fromUtf8(std::string(reinterpret_cast<const char*>(p_ + at_), length));
    at_ += length;
    return true;
  }
  size_t at() const { return at_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

os::WString folderOr(os::WStringView folder) {
  return folder.empty() ? raceScoreFolder() : os::WString(folder);
}

}  // namespace

bool GhostRun::sample(float t, Matrix4& placement, int& section) const {
  // !(t >= 0) also rejects a NaN time, and interval <= 0 would divide by zero below.
  if (frames.empty() || !(t >= 0) || interval <= 0) return false;
  const float at = t / interval;
  const size_t last = frames.size() - 1;
  // Times past the last frame return false rather than holding the final pose.
  if (at > float(last)) return false;
  size_t i = size_t(at);
  // Keeps i + 1 in range. With interval 0.1, five frames and t 0.4: at is 4, i becomes 3 and f is
  // 1, so the result is exactly frame 4.
  if (i >= last) i = last > 0 ? last - 1 : 0;
  const GhostFrame& a = frames[i];
  // With a single frame both ends are frame 0 and f is 0. Only t 0 gets here, because any larger t
  // failed the check above.
  const GhostFrame& b = frames[last > 0 ? i + 1 : 0];
  const float f = last > 0 ? at - float(i) : 0.0f;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      placement.at(r, c) = a.rotation[3 * r + c] + (b.rotation[3 * r + c] - a.rotation[3 * r + c]) * f;
    placement.at(r, 3) = a.position[r] + (b.position[r] - a.position[r]) * f;
    placement.at(3, r) = 0;
  }
  placement.at(3, 3) = 1;
  // With t 0.25 on a 0.1 interval, i is 2 and f is 0.5, so the section comes from frame 3.
  section = f < 0.5f ? a.section : b.section;
  return true;
}

void GhostRecorder::begin(os::WStringView track, os::WStringView vehicle) {
  run_.track = os::WString(track);
  run_.vehicle = os::WString(vehicle);
  run_.interval = GhostRun::kInterval;
  run_.finishTime = 0;
  run_.splits.clear();
  run_.splits.reserve(size_t(GhostRun::kMaxSplits));
  run_.frames.clear();
  // Reserves at least lround(600 / 0.1) + 1 = 6001 frames. full() compares against capacity, so
  // tick stops there and push_back never reallocates.
  run_.frames.reserve(size_t(std::lround(GhostRun::kLongestRace / GhostRun::kInterval)) + 1);
}

void GhostRecorder::tick(float c, const Matrix4& placement, int section) {
  // Catches up on every step due by clock c. With three frames stored, c 0.35 stores frame 3 only;
  // a jump to 0.55 then stores frames 4 and 5 with the same placement.
  while (!full() && float(run_.frames.size()) * run_.interval <= c) {
    GhostFrame f;
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) f.rotation[3 * r + k] = placement.at(r, k);
      f.position[r] = placement.at(r, 3);
    }
    f.section = section;
    run_.frames.push_back(f);  // within the reserved capacity: no allocation
  }
}

void GhostRecorder::checkpoint(int index, float c) {
  if (index < 0 || index >= GhostRun::kMaxSplits) return;
  while (int(run_.splits.size()) <= index) run_.splits.push_back(c);
}

os::WString ghostFileName(os::WStringView filePrefix, os::WStringView track) {
  os::WString name(filePrefix);
  name += u"ghost-";
  // Only ASCII letters and digits survive, so "British Columbia" and "British-Columbia" share one
  // file. loadGhost tells them apart by the track name stored inside.
  for (char16_t ch : track)
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')) name += ch;
  name += u".dat";
  return name;
}

std::vector<uint8_t> encodeGhost(const GhostRun& run) {
  std::vector<uint8_t> out(kMagic, kMagic + 8);
  out.reserve(64 + run.splits.size() * 4 + run.frames.size() * kFrameBytes);
  Writer w(out);
  w.u16(kVersion);
  std::string track = os::toUtf8(run.track), vehicle = os::toUtf8(run.vehicle);
  if (track.size() > kMaxName) track.resize(kMaxName);
  if (vehicle.size() > kMaxName) vehicle.resize(kMaxName);
  w.text(track);
  w.text(vehicle);
  w.f32(run.interval);
  w.f32(run.finishTime);
  // The counts are clamped to the decoder's limits, so a written run never exceeds what
  // decodeGhost accepts.
  const size_t splits = std::min(run.splits.size(), size_t(GhostRun::kMaxSplits));
  const size_t frames = std::min(run.frames.size(), size_t(GhostRun::kMaxFrames));
  w.u32(uint32_t(splits));
  w.u32(uint32_t(frames));
  for (size_t i = 0; i < splits; ++i) w.f32(run.splits[i]);
  for (size_t i = 0; i < frames; ++i) {
    const GhostFrame& f = run.frames[i];
    // Each frame is written as position, then rotation, then section. decodeGhost reads the same
    // order.
    for (float v : f.position) w.f32(v);
    for (float v : f.rotation) w.f32(v);
    w.u32(uint32_t(f.section));
  }
  // The checksum covers the magic as well, since out already holds it.
  w.u32(fnv1a(out.data(), out.size()));
  return out;
}

bool decodeGhost(const uint8_t* bytes, size_t size, GhostRun& run) {
  if (bytes == nullptr || size < 8 + 4 || size > kMaxFileBytes) return false;
  if (std::memcmp(bytes, kMagic, 8) != 0) return false;
  uint32_t sum = uint32_t(bytes[size - 4]) | uint32_t(bytes[size - 3]) << 8 | uint32_t(bytes[size - 2]) << 16 |
                 uint32_t(bytes[size - 1]) << 24;
  // The checksum is verified before any field is parsed.
  if (fnv1a(bytes, size - 4) != sum) return false;
  // The Reader sees only the bytes between the magic and the checksum.
  Reader r(bytes + 8, size - 8 - 4);
  uint16_t version;
  if (!r.u16(version) || version != kVersion) return false;
  if (!r.text(run.track) || !r.text(run.vehicle) || run.track.empty() || run.vehicle.empty()) return false;
  uint32_t splits, frames;
  if (!r.f32(run.interval) || !r.f32(run.finishTime) || !r.u32(splits) || !r.u32(frames)) return false;
  // The interval of a ghost is a tenth of a second; other versions of the game may pick
  // another, but never so fine that a long race would not fit the frame limit.
  if (run.interval < 0.02f || run.interval > 1.0f) return false;
  if (run.finishTime <= 0 || run.finishTime > GhostRun::kLongestRace + 60.0f) return false;
  if (splits == 0 || splits > uint32_t(GhostRun::kMaxSplits) || frames < 2 || frames > GhostRun::kMaxFrames)
    return false;
  // All split and frame bytes must be present before the vectors are sized, so a false count
  // cannot cause a large allocation.
  if (!r.has(size_t(splits) * 4 + size_t(frames) * kFrameBytes)) return false;
  run.splits.assign(splits, 0.0f);
  float previous = 0;
  for (uint32_t i = 0; i < splits; ++i) {
    float& s = run.splits[i];
    // Splits must not decrease and must not exceed the finish time.
    if (!r.f32(s) || s < previous || s > run.finishTime) return false;
    previous = s;
  }
  run.frames.assign(frames, GhostFrame{});
  for (uint32_t i = 0; i < frames; ++i) {
    GhostFrame& f = run.frames[i];
    for (float& v : f.position)
      if (!r.f32(v) || std::fabs(v) > 1e6f) return false;
    for (float& v : f.rotation)
      if (!r.f32(v) || std::fabs(v) > 2.0f) return false;
    uint32_t section;
    if (!r.u32(section) || section > 1000000u) return false;
    f.section = int32_t(section);
  }
  // Every byte accounted for: a longer file is another format, not this one with extras.
  return r.at() == size - 8 - 4;
}

bool loadGhost(os::WStringView filePrefix, os::WStringView track, GhostRun& run, os::WStringView folder) {
  const os::WString path = collapseParentFolders(folderOr(folder) + ghostFileName(filePrefix, track));
  FILE* file = os::openFile(path, "rb");
  if (file == nullptr) return false;
  // Read at most one byte more than any valid file: a huge file is refused unread.
  std::vector<uint8_t> bytes(kMaxFileBytes + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  // The run is decoded into a local and moved out only on full success, so a failed load leaves
  // the caller's run unchanged.
  GhostRun loaded;
  if (!decodeGhost(bytes.data(), got, loaded) || loaded.track != track) return false;
  run = std::move(loaded);
  return true;
}

bool saveGhost(os::WStringView filePrefix, const GhostRun& run, os::WStringView folder) {
  const os::WString path = collapseParentFolders(folderOr(folder) + ghostFileName(filePrefix, run.track));
  const std::vector<uint8_t> bytes = encodeGhost(run);
  return writeFileAtomically(path, bytes.data(), bytes.size());
}

bool bestRaceTime(os::WStringView filePrefix, os::WStringView track, float& best, os::WStringView folder) {
  RaceScoreList list;
  readRaceScores(list, nullptr, filePrefix, folderOr(folder));
  bool found = false;
  for (const auto& record : list) {
    if (record->track != track) continue;
    // best is written only for records on this track and ends as their minimum. It stays untouched
    // when the function returns false.
    if (!found || record->time < best) best = record->time;
    found = true;
  }
  return found;
}

size_t formatSplit(float difference, char16_t* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  char16_t text[24];
  size_t n = 0;
  const double magnitude = std::fabs(double(difference));
  // Beyond what a 600 s race can give; keeps the digits within the buffer.
  const long hundredths = magnitude < 99999.0 ? std::lround(magnitude * 100.0) : 9999900L;
  // A value that rounds to zero hundredths, such as -0.004, shows as "+0.00", never a minus zero.
  // For -1.236, hundredths is 124 and the text is "−1.24".
  text[n++] = difference < 0 && hundredths > 0 ? u'\u2212' : u'+';
  char digits[32];
  std::snprintf(digits, sizeof digits, "%ld.%02ld", hundredths / 100, hundredths % 100);
  for (const char* p = digits; *p && n < std::size(text) - 1; ++p) text[n++] = char16_t(*p);
  // The text is cut to fit capacity, keeping room for the terminating 0.
  if (n > capacity - 1) n = capacity - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return n;
}
