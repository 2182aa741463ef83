// The race page's ghost: loads the track's best race while the score list still names
// it as the best, for its splits (shown at every checkpoint) and, when the "Ghost"
// setting is on, to drive a see-through copy of its vehicle along the recorded line in
// step with the race clock (no shadow, smoke, sound or collisions; only inside the drawn
// window); keeps this race as the new ghost when it beats the best time. Frames allocate
// nothing.
#include <algorithm>
#include <cmath>

#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "shell/Shell.h"

namespace {

// Blend weight of what lies behind the ghost (0 opaque .. 255 invisible).
constexpr int kGhostTransparency = 130;
constexpr uint32_t kAheadColour = 0x5CE66E;   // green: faster than the ghost
constexpr uint32_t kBehindColour = 0xFF6A4D;  // red: slower
constexpr float kSplitSeconds = 2.0f;
// The score list keeps times to the millisecond.
constexpr float kSameTime = 0.001f;

}  // namespace

os::WStringView GameCanvas::scoreFolder() const { return scoreFolder_; }

void GameCanvas::startGhost(bool enabled) {
  ghost_ = GhostRun{};
  ghostModel_ = nullptr;
  checkpointsPassed_ = 0;
  splitLeft_ = 0;
  lastSplit_ = 0;
  ghostRecorder_.begin(trackName_, vehicleName_);
  hadBest_ = bestRaceTime(app_.filePrefix(), trackName_, previousBest_, scoreFolder());
  if (split_) {
    // Room for any split once, now, so that showing one never allocates.
    split_->setText(u"\u2212+0123456789.");
    // Drawn once now with every character a split uses, then hidden: its font and glyphs
    // are made here rather than at the first checkpoint.
    split_->visible = 1;
    redrawHud();
    split_->setText(u"");
    split_->visible = 0;
    redrawHud();
  }
  if (!hadBest_) return;
  GhostRun loaded;
  if (!loadGhost(app_.filePrefix(), trackName_, loaded, scoreFolder())) return;
  // A ghost belongs to the best time of the score list: once the list no longer has it
  // (cleared, or the file replaced), the ghost is stale and the next best race makes a
  // new one. Its vehicle must be one of the game's, since it names a model file.
  if (std::fabs(loaded.finishTime - previousBest_) > kSameTime) return;
  if (std::find(app_.vehicles.begin(), app_.vehicles.end(), loaded.vehicle) == app_.vehicles.end()) return;
  ghost_ = std::move(loaded);
  if (!enabled) {
    // The splits stay; the car is not built and its frames go back now.
    ghost_.frames.clear();
    ghost_.frames.shrink_to_fit();
    return;
  }
  buildGhostModel();
  // Observable for automation: the ghost car is in the scene (its vehicle and time).
  if (ghostModel_ != nullptr && os::eventsEnabled())
    os::logEvent("race", u"ghost", ghost_.vehicle, os::format(u"%.3f", double(ghost_.finishTime)));
}

void GameCanvas::buildGhostModel() {
  if (scene3D_ == nullptr) return;
  const os::WString folder = resourceFolder_ + u"vehicle\\";
  // The cache hands a clone (own materials) when the player drives the same vehicle.
  Group3D* g = pageModelCache(*this).getModel(folder, ghost_.vehicle + u".3ds", 3.2f);
  if (g == nullptr) return;
  g->removeMesh(u"dummy");
  // Level 2 (textured, unlit) is the cheapest level that blends by transparency.
  g->setDetailLevel(2);
  if (Material* body = g->findMaterial(u"body"); body && body->texture == nullptr)
    body->texture =
        track_.adapt(imageCache().get(folder, (ghost_.vehicle + u".jpg").c_str(), TextureSizing::NearestPowerOfTwo));
  if (Material* wheel = g->findMaterial(u"wheel"); wheel && wheel->texture == nullptr)
    wheel->texture = track_.adapt(imageCache().get(folder, u"common\\wheel0.gif", TextureSizing::NearestPowerOfTwo));
  for (auto& material : g->materials) material->transparency = kGhostTransparency;
  for (auto& mesh : g->meshes) mesh->prepared = 0;
  g->prepare(true);
  g->type = kObjectTypeGroup3D;
  g->visible = 0;
  scene3D_->add3DObject(u"grpGhost", g, false);
  ghostModel_ = g;
}

void GameCanvas::recordGhostStep() {
  // The checkpoints (the recorder's splits among them) are counted by the HUD's step.
  raceProgressStep();
  if (!vehicle_ || !raceRunning_ || replayPlaying() || ghostRecorder_.run().finishTime != 0) return;
  ghostRecorder_.tick(app_.raceClock, vehicle_->body.orientation, vehicle_->section);
  if (finished_) ghostRecorder_.finish(vehicle_->finishTime);
}

void GameCanvas::ghostFrame(float dt) {
  if (!vehicle_) return;
  recordGhostStep();
  const bool replaying = replayPlaying();
  const float clock = app_.raceClock;
  if (splitLeft_ > 0) {
    splitLeft_ -= dt;
    if (splitLeft_ <= 0 && split_) {
      split_->visible = 0;
      redrawHud();
    }
  }
  if (ghostModel_ == nullptr) return;
  Matrix4 placement;
  int section = 0;
  bool show = !replaying && ghost_.sample(clock, placement, section);
  if (show) {
    // Only inside the drawn window of sections, like the scenery around it.
    show = scenery_.window().holds(section);
  }
  if (show) ghostModel_->placement = placement;
  // Observable for automation: each time the ghost car comes into the drawn window (a
  // handful of times a race; the clock is formatted only when events are logged).
  if (show && !ghostModel_->visible && os::eventsEnabled())
    os::logEvent("race", u"ghost-shown", os::format(u"%.3f", double(clock)));
  ghostModel_->visible = show ? 1 : 0;
}

void GameCanvas::showSplit(float difference) {
  lastSplit_ = difference;
  if (split_ == nullptr) return;
  char16_t text[16];
  const size_t n = formatSplit(difference, text, 16);
  split_->setText(os::WStringView(text, n));
  // Observable for automation: the split as the HUD shows it (from the stack, no allocation).
  os::logEvent("race", u"split", os::WStringView(text, n));
  split_->textColour = difference < 0 && text[0] != u'+' ? kAheadColour : kBehindColour;
  split_->visible = 1;
  splitLeft_ = kSplitSeconds;
  redrawHud();
}

void GameCanvas::keepGhost(float time) {
  // The finish is passed inside the vehicle's step, before this frame's ghost step.
  recordGhostStep();
  const GhostRun& run = ghostRecorder_.run();
  if (run.frames.size() < 2 || run.splits.empty()) return;
  // Only the fastest race on the track (any vehicle) becomes its ghost; a tie keeps the
  // one already there.
  if (hadBest_ && !(time < previousBest_ - kSameTime * 0.5f)) return;
  if (run.finishTime == 0) ghostRecorder_.finish(time);
  saveGhost(app_.filePrefix(), ghostRecorder_.run(), scoreFolder());
}

os::WString GameCanvas::bestTimeLine(float time) const {
  if (!hadBest_) return {};
  // After the total time on its own line: the box has room for three lines, and a long
  // track name already takes two.
  char16_t difference[16];
  formatSplit(time - previousBest_, difference, 16);
  const os::WString pattern = translate(u"BEST_TIME", u"(%s)");
  return u" " + os::format(pattern.c_str(), difference);
}
