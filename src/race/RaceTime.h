// One way to show a race time everywhere: the HUD clock, the finish box, the score board
// and the score file all start from the same whole milliseconds of the race clock, and
// show hundredths cut from them ("mm:ss.hh", minutes past 99 allowed), so a clock never
// shows a hundredth not yet reached and no two places disagree. Negative times show 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Text.h"

// The race clock in whole milliseconds (rounded; a float second read back from the
// score file gives the same milliseconds it was written from).
int64_t raceMilliseconds(float seconds);
// "mm:ss.hh" into out without allocating; returns the characters written (at most
// cap - 1, terminated when cap > 0).
size_t formatRaceTime(float seconds, char16_t* out, size_t cap);
os::WString raceTimeText(float seconds);
// The score file's "%8.3f" field of the same milliseconds; out holds at least 24 chars.
void formatScoreFileTime(float seconds, char* out);
