// The menus' song position carried between page runs through the platform's hand-over
// values (key "music", a decimal order * 64 + row). A malformed value is ignored: the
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
constexpr int32_t kMaxPosition = 128 * 64;  // the order table's size times the rows
}  // namespace

SongHandover& songHandover() {
  static SongHandover handover;
  return handover;
}

int32_t SongHandover::parse(const char* text) {
  if (!text || !*text) return -1;
  int32_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
    if (value >= kMaxPosition) return -1;
  }
  return value;
}

void SongHandover::takeOver() {
  const std::optional<std::string> given = os::takeOver(kKey);
  taken_ = given ? parse(given->c_str()) : -1;
  followed_ = nullptr;
}

void SongHandover::handOver() {
  int32_t position = followed_ ? theMixer().songPosition(followed_) : -1;
  if (position < 0) position = taken_;
  if (position < 0) return;
  os::handOver(kKey, std::to_string(position));
  os::logEvent("music", u"handover", os::format(u"%d", int(position)));
}
