// The ghost of the best race on a track: the vehicle's placement sampled at a fixed
// interval of race time (0.1 s) into a buffer sized when the race starts, the race clock
// at every checkpoint, and the file "<prefix>ghost-<track>.dat" beside the score list
// that keeps it. Reading trusts nothing: a cut, corrupt, foreign or other-version file
// is refused whole. Recording and sampling never allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/Engine3D.h"
#include "platform/Text.h"

struct GhostFrame {
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows of the 3 x 3 orientation
  int32_t section = 0;                               // wrapped section of the track
};

struct GhostRun {
  static constexpr float kInterval = 0.1f;       // seconds of race time between frames
  static constexpr float kLongestRace = 600.0f;  // seconds; a longer race keeps its first 600 s
  static constexpr int kMaxSplits = 64;          // checkpoints of a race (laps x 5)
  static constexpr uint32_t kMaxFrames = 20000;  // what a file may claim, whatever its interval

  os::WString track;
  os::WString vehicle;
  float interval = kInterval;
  float finishTime = 0;           // seconds
  std::vector<float> splits;      // race clock at each checkpoint passed, in order
  std::vector<GhostFrame> frames; // frame k is the state at k x interval

  // Placement at race time t, interpolated between the two frames around it; false
  // (nothing written) before 0 or after the last frame. section gets the nearer frame's.
  bool sample(float t, Matrix4& placement, int& section) const;
};

// Records a race into a GhostRun whose buffers are reserved once by begin().
class GhostRecorder {
 public:
  // Reserves the frames of the longest race and the splits; clears what was there.
  void begin(os::WStringView track, os::WStringView vehicle);
  // Stores the placement for every interval step up to race clock c that is not stored
  // yet (a long frame repeats the state). Nothing after the buffer is full.
  void tick(float c, const Matrix4& placement, int section);
  // The race clock when checkpoint number index (0-based, in race order) was first passed.
  void checkpoint(int index, float c);
  void finish(float time) { run_.finishTime = time; }
  const GhostRun& run() const { return run_; }
  bool full() const { return run_.frames.size() >= run_.frames.capacity(); }

 private:
  GhostRun run_;
};

// The file's name for a track: prefix + "ghost-" + the track name's letters and digits
// + ".dat" ("KS.ghost-BritishColumbia.dat").
os::WString ghostFileName(os::WStringView filePrefix, os::WStringView track);

// The file's bytes: magic "KSGHOST", version, track, vehicle, interval, finish time,
// split and frame counts, the splits, the frames, and a checksum of all before it.
std::vector<uint8_t> encodeGhost(const GhostRun& run);
// Fills run from bytes; false (run unspecified) unless the bytes are a whole file of
// this version with sane values and a matching checksum.
bool decodeGhost(const uint8_t* bytes, size_t size, GhostRun& run);

// The ghost of track from folder (the score list's folder when empty); false when there
// is none, it is unreadable, or it belongs to another track.
bool loadGhost(os::WStringView filePrefix, os::WStringView track, GhostRun& run, os::WStringView folder = {});
// Writes the run as its track's ghost (a temporary renamed over the old file).
bool saveGhost(os::WStringView filePrefix, const GhostRun& run, os::WStringView folder = {});

// The fastest time on track in the score list; false when the list has none.
bool bestRaceTime(os::WStringView filePrefix, os::WStringView track, float& best, os::WStringView folder = {});

// A split as the HUD shows it: "−1.24" (U+2212) when ahead (negative), "+0.57" when
// behind or level, hundredths rounded. Writes at most capacity - 1 characters and a 0;
// returns how many it wrote.
size_t formatSplit(float difference, char16_t* out, size_t capacity);
