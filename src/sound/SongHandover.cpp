// The menus' song position carried between page runs through the platform's hand-over
// values (key "music", "order:row"). A malformed value is ignored: the
// song then starts from its beginning, which is all a lost value can cost. What is
// handed on is logged ("music", "handover", place).
#include "sound/SongHandover.h"

#include <string>

#include "platform/Handover.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "sound/Mixer.h"

namespace {
constexpr const char* kKey = "music";
constexpr int32_t kOrders = 128;  // entries of a module's order table
constexpr int32_t kRows = 64;     // rows of a pattern
}  // namespace

SongHandover& songHandover() {
  static SongHandover handover;
  return handover;
}

int32_t SongHandover::parse(const char* text) {
  // "order:row", both decimal: the order below the order table's 128 entries, the row
  // below 64.
  if (!text) return -1;
  int32_t parts[2] = {0, 0};
  int part = 0, digits = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == ':' && part == 0 && digits > 0) {
      part = 1;
      digits = 0;
      continue;
    }
    if (*c < '0' || *c > '9' || ++digits > 3) return -1;
    parts[part] = parts[part] * 10 + (*c - '0');
  }
  if (part != 1 || digits == 0 || parts[0] >= kOrders || parts[1] >= kRows) return -1;
  return parts[0] * kRows + parts[1];
}

void SongHandover::takeOver() {
  const std::optional<std::string> given = os::takeOver(kKey);
  taken_ = given ? parse(given->c_str()) : -1;
  followed_ = nullptr;
}

void SongHandover::hold() {
  const int32_t position = followed_ ? theMixer().songPosition(followed_) : -1;
  if (position >= 0) taken_ = position;
  followed_ = nullptr;
}

void SongHandover::handOver() {
  int32_t position = followed_ ? theMixer().songPosition(followed_) : -1;
  if (position < 0) position = taken_;
  if (position < 0) return;
  const std::string text = std::to_string(position / kRows) + ":" + std::to_string(position % kRows);
  os::handOver(kKey, text);
  os::logEvent("music", u"handover", os::fromUtf8(text));
}
