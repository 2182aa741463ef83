// The race camera: the seven views that the countdown, the exercise race, the replay and
// the player switch between, the chase camera kept above the ground and pulled back when
// it strays past the track borders, and the roadside camera of the finish (view 6). It
// moves the 3D scene's camera after the vehicle and keeps the flattened heading and the
// pitch that the scenery window and the sky follow. Does nothing until attached.
#pragma once

#include "engine3d/Engine3D.h"

class RaceTrack;
class Vehicle;

class RaceCamera : public CameraCallback {
 public:
  // The scene camera it moves, the track it keeps the camera on and the vehicle it
  // follows; while any is null (or the track has no sections) it leaves all alone.
  void attach(Camera* camera, RaceTrack* track, const Vehicle* vehicle);

  // Views -1..6; view 6 installs this object as the camera's callback, which stays
  // installed under later views (their follow mode never asks it).
  void chooseView(int view);
  // One frame: the camera's own update, then (while the race runs and the chase view is
  // on) the chase distance, the ground clearance and the border pull-back; last the
  // heading and pitch. False (nothing moved) while not attached.
  bool step(float dt, bool raceRunning);
  // Puts the camera at once where the current view comes to rest behind the car (the
  // view's own distance before GO, the chase's 10 units while the race runs), clear of
  // the car and above the ground, without the flight there: after a skipped fly-in or a
  // car put back on the road. The roadside camera takes its next roadside place.
  void settleBehind();

  // CameraCallback: the roadside camera waits until the car is past it, then stands a
  // little ahead of the car along the direction it looks.
  void reposition() override;
  bool needsReposition() override;

  int view() const { return view_; }
  // The roadside camera (loose follow) rather than a chase view.
  bool roadside() const;
  const Vector3& forward() const { return forward_; }  // horizontal, unit
  float pitch() const { return pitch_; }               // y of the unflattened forward

 private:
  bool attached() const;
  // The level heading and the pitch the camera looks along now.
  void rememberHeading();
  // Keeps the chase camera above the road and, past a border, pulls it back toward where
  // it was; position is the camera's new place, adjusted in place.
  void keepOnTrack(Vector3& position);
  // Keeps the camera out of the car's box (and 2 units) in every chase view, so a view
  // change never flies through the car; during the fly-in also a unit off every face of
  // the shown gates and model decorations: under a hanging part when there is room
  // above the road, else over the object.
  void keepClear(Vector3& position) const;
  // Every chase view but the fly-in: a camera nearer than its near plane to a face of a
  // shown gate or model decoration moves toward the car until it is clear.
  void keepOffFaces(Vector3& position) const;

  Camera* camera_ = nullptr;
  RaceTrack* track_ = nullptr;
  const Vehicle* vehicle_ = nullptr;
  int view_ = 0;
  Vector3 forward_{0, 0, 1};
  float pitch_ = 0;
  Vector3 previousPosition_;          // the camera's place before this frame's update
  float rememberedDistance_ = 1e10f;  // squared, of the roadside camera to the car
  float viewStiffness_ = 80;          // and stiffness
  bool running_ = false;              // the race ran at the last step
  Vector3 direction_;                 // the view's follow direction and offset, kept
  Vector3 offset_;                    // here because the camera holds their addresses
};
