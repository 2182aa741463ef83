// What of the track is drawn around the vehicle, frame by frame: the window of sections
// (its draw ranges, which the collision grid follows), the fixed pool of decorations
// re-placed as the window moves, the navigator's turn value and the checkpoint gates'
// visibility; and the sky picture that scrolls with the camera heading. The window step
// returns early while neither the vehicle's section nor the viewing direction changed.
#pragma once

#include <cstdint>

#include "engine3d/Engine3D.h"
#include "race/SectionWindow.h"

class Image;
class RaceTrack;
class Vehicle;
struct Decoration;

class SceneryWindow {
 public:
  // A new race: the next update draws the window afresh and spreads the decorations.
  void reset();
  // The next update recomputes the window even where the vehicle has not moved (a
  // replay that starts over).
  void invalidate() { lastSectionSeen_ = -1; }

  // forward: the camera's flattened heading; roadside: the roadside camera (it keeps a
  // section more behind the car).
  void update(RaceTrack& track, const Vehicle& vehicle, const Vector3& forward, bool roadside);

  const SectionWindow& window() const { return window_; }
  bool lookingForward() const { return lookingForward_; }
  int turnValue() const { return turn_; }

 private:
  void moveDecorations(RaceTrack& track, bool forward);
  void spreadDecorations(RaceTrack& track, int newLow, int newHigh);
  void placeDecoration(RaceTrack& track, Decoration& d, int section);

  SectionWindow window_;
  bool lookingForward_ = true;  // the camera looks along the driving direction
  int lastSectionSeen_ = -1;    // unwrapped
  int decoLow_ = 0, decoHigh_ = 0;
  bool decoPending_ = true;     // the first placement spreads the whole pool
  int turn_ = 0;
};

// The sky picture in the viewport (vx, vy, vw, vh) of target for the camera heading
// forward and pitch, the background colour below it; it wraps twice per turn.
void drawSky(Image& target, const Image& sky, uint32_t background, const Vector3& forward, float pitch, int vx,
             int vy, int vw, int vh);
