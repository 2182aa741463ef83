// The race time texts: milliseconds rounded once from the float clock, hundredths cut
// from them, minutes unbounded. Used by the HUD every frame, so the text is built on the
// stack; the score file field keeps the "%8.3f" look of its records.
#include "race/RaceTime.h"

#include <cmath>
#include <cstdio>

int64_t raceMilliseconds(float seconds) {
  const int64_t ms = std::llround(double(seconds) * 1000.0);
  return ms > 0 ? ms : 0;
}

size_t formatRaceTime(float seconds, char16_t* out, size_t cap) {
  if (cap == 0) return 0;
  const int64_t ms = raceMilliseconds(seconds);
  const int64_t hundredths = ms / 10;
  const int64_t minutes = hundredths / 6000;
  const int secs = int(hundredths / 100 % 60), rest = int(hundredths % 100);
  char16_t text[32];
  size_t n = 0;
  // Minutes: at least two digits, more when a race ever runs that long.
  char16_t digits[20];
  size_t d = 0;
  int64_t m = minutes;
  do {
    digits[d++] = char16_t(u'0' + m % 10);
    m /= 10;
  } while (m > 0 && d < 20);
  if (d < 2) digits[d++] = u'0';
  while (d > 0) text[n++] = digits[--d];
  text[n++] = u':';
  text[n++] = char16_t(u'0' + secs / 10);
  text[n++] = char16_t(u'0' + secs % 10);
  text[n++] = u'.';
  text[n++] = char16_t(u'0' + rest / 10);
  text[n++] = char16_t(u'0' + rest % 10);
  const size_t count = n < cap - 1 ? n : cap - 1;
  for (size_t i = 0; i < count; ++i) out[i] = text[i];
  out[count] = 0;
  return count;
}

os::WString raceTimeText(float seconds) {
  char16_t text[32];
  const size_t n = formatRaceTime(seconds, text, 32);
  return os::WString(text, n);
}

void formatScoreFileTime(float seconds, char* out) {
  std::snprintf(out, 24, "%8.3f", double(raceMilliseconds(seconds)) / 1000.0);
}
