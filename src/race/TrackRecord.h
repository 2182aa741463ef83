// What the track page tells about the player's best on a track: the fastest kept time
// and who drove it, from the score list, and whether a ghost of exactly that race waits
// in the ghost file. Read from the score list's folder, or from another (tests).
#pragma once

#include "platform/Text.h"

struct TrackRecord {
  bool hasBest = false;
  float best = 0;      // seconds
  os::WString racer;   // who drove the best
  bool ghost = false;  // a readable ghost of the best race is kept
};

TrackRecord trackRecord(os::WStringView filePrefix, os::WStringView track, os::WStringView folder = {});
