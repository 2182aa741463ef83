// The race page's rescue: a car stuck at the border, stranded off the road or turned
// round is put back on the middle of the road at the section it last passed, facing the
// race direction and at rest, for a penalty on the race clock. The HUD suggests it after
// a few seconds in trouble. The replay and the ghost keep the jump as it happened. Only
// the player's running race has it; frames allocate nothing for it.
#include <cmath>

#include "gui/Gui.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "shell/Shell.h"

namespace {

// In trouble this long, the player is offered the rescue. It matches the penalty: after
// three seconds of crawling a rescue has cost no more than waiting did.
constexpr float kTroubleSeconds = 3.0f;
// The hint stays at least this long once shown, so it does not flicker on and off while
// the car scrapes along the border.
constexpr float kHintSeconds = 1.0f;
// Below this speed (units a second, about 72 km/h) a car off the centre strip or at the
// border is crawling: a car sliding wide through a bend holds more.
constexpr float kCrawlSpeed = 17.0f;
constexpr uint32_t kPenaltyColour = 0xFF6A4D;  // the split's red: time lost
constexpr float kPenaltyShownSeconds = 2.0f;

}  // namespace

bool GameCanvas::rescueAllowed() const {
  return loaded_ && raceRunning_ && !finished_ && vehicle_ && !vehicle_->autopilot && !vehicle_->finished &&
         !app_.exercise() && !replayPlaying() && !isMessageShowing();
}

bool GameCanvas::rescueHintShown() const { return rescueHint_ != nullptr && rescueHint_->visible != 0; }

bool GameCanvas::rescue() {
  if (!rescueAllowed()) return false;
  const float c = app_.raceClock;
  // The ghost and the replay keep the car where the rescue found it at c ...
  recordGhostStep();
  if (replay_) replay_->recordNow(c, false);
  vehicle_->rescueAt(vehicle_->section);
  // ... and where it was put, once the penalty has run: the ghost's next step repeats the
  // new place for the skipped time (the ghost waits there), the replay jumps.
  app_.raceClock = c + kRescuePenalty;
  if (replay_) replay_->recordNow(app_.raceClock, true);
  raceCamera_.settleBehind();
  ++rescues_;
  os::logEvent("race", u"rescue", os::format(u"%.3f", double(c)));
  troubleTime_ = 0;
  showRescueHint(false);
  // The penalty where the splits show; the reserved text holds it without allocating.
  if (split_) {
    split_->setText(u"+3.00");
    split_->textColour = kPenaltyColour;
    split_->visible = 1;
    splitLeft_ = kPenaltyShownSeconds;
  }
  redrawHud();
  return true;
}

void GameCanvas::watchTrouble(float dt) {
  if (rescueHint_ == nullptr || vehicle_ == nullptr) return;
  if (!hintPrepared_) {
    // Drawn once with its text while nothing races, then hidden: its font is made here
    // rather than in the frame that first shows it.
    hintPrepared_ = true;
    showRescueHint(true);
    showRescueHint(false);
  }
  const Vehicle& v = *vehicle_;
  const bool watching = rescueAllowed();
  const bool trouble =
      watching && (v.wrongWay || (std::fabs(v.body.speed) < kCrawlSpeed && (v.offCentre || v.atBorder)));
  troubleTime_ = trouble ? troubleTime_ + dt : 0;
  if (rescueHintShown()) {
    hintShownFor_ += dt;
    if (!watching || (!trouble && hintShownFor_ >= kHintSeconds)) showRescueHint(false);
  } else if (troubleTime_ >= kTroubleSeconds) {
    hintShownFor_ = 0;
    showRescueHint(true);
  }
}

void GameCanvas::showRescueHint(bool show) {
  if (rescueHint_ == nullptr || (rescueHint_->visible != 0) == show) return;
  rescueHint_->visible = show ? 1 : 0;
  redrawHud();
}
