// The race page's start and heads-up display: the countdown (one step a second, or after
// a press during the fly-in a quick one), the running clock in hundredths, the lap
// counter, and at every checkpoint its event, a two-second message and the split against
// the best race. Frames allocate nothing: texts are built on the stack into sprites whose
// room was reserved at the start; events are formatted only when they are logged.
#include <algorithm>
#include <cstdio>

#include "gui/Gui.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "race/RaceTime.h"
#include "shell/Shell.h"
#include "sound/SoundSystem.h"

namespace {

// A press leaves the countdown at these steps: GO follows it within about a second.
constexpr float kQuickStep = 0.35f;
constexpr float kCheckpointSeconds = 2.0f;
// GO stays on its plate for the race's first second.
constexpr float kGoSeconds = 1.0f;
constexpr int kCheckpointsPerLap = 5;
constexpr size_t kHudText = 64;

// The pattern with each "%d" replaced by the next number and "%s" by text, on the stack.
size_t fillPattern(os::WStringView pattern, const int* numbers, int count, os::WStringView text, char16_t* out,
                   size_t cap) {
  size_t n = 0;
  int used = 0;
  auto put = [&](char16_t c) {
    if (n + 1 < cap) out[n++] = c;
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'd' && used < count) {
      char digits[16];
      const int length = std::snprintf(digits, sizeof digits, "%d", numbers[used++]);
      for (int k = 0; k < length; ++k) put(char16_t(digits[k]));
      ++i;
    } else if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
      for (char16_t c : text) put(c);
      ++i;
    } else {
      put(pattern[i]);
    }
  }
  if (cap > 0) out[n] = 0;
  return n;
}

// A race event with its time in seconds and three decimals, like "race finish".
void logRaceEvent(const char16_t* name, int number, float clock) {
  if (!os::eventsEnabled()) return;
  char16_t count[16], time[24];
  char buffer[24];
  const int c = std::snprintf(buffer, sizeof buffer, "%d", number);
  for (int i = 0; i <= c; ++i) count[i] = char16_t(buffer[i]);
  const int t = std::snprintf(buffer, sizeof buffer, "%.3f", double(clock));
  for (int i = 0; i <= t; ++i) time[i] = char16_t(buffer[i]);
  if (number < 0) os::logEvent("race", name, os::WStringView(time, size_t(t)));
  else os::logEvent("race", name, os::WStringView(count, size_t(c)), os::WStringView(time, size_t(t)));
}

}  // namespace

void GameCanvas::skipStart() {
  if (!loaded_ || raceRunning_ || isMessageShowing() || quickStart_) return;
  quickStart_ = true;
  quickClock_ = 0;
  if (view() == -1) {
    chooseView(0);
    raceCamera_.settleBehind();
  }
  if (countdown_ < 1) {
    countdown_ = 0;
    countdownStep();
  }
}

void GameCanvas::countdownStep() {
  ++countdown_;
  if (countdown_ < 1) return;
  // The count stands large on its own plate; a page without one counts in the navigator.
  Sprite* shown = countdownText_ ? countdownText_ : navigator_;
  if (countdown_ <= 3) {
    const char16_t digit[2] = {char16_t(u'0' + 4 - countdown_), 0};
    if (shown) shown->setText(os::WStringView(digit, 1));
    if (Sound* w = findSound(u"whistle0")) theMixer().play(w, kPlayAnyVoice);
  } else if (countdown_ == 4) {
    if (shown) shown->setText(u"GO");
    if (Sound* w = findSound(u"whistle1")) theMixer().play(w, kPlayAnyVoice);
    raceRunning_ = true;
    chooseView(0);
    showLap(1);
    os::logEvent("race", u"go", trackName_, vehicleName_);
  }
  if (countdownText_) countdownText_->visible = 1;
  redrawHud();
}

void GameCanvas::showClock(Sprite* sprite, float clock) {
  if (sprite == nullptr) return;
  char16_t text[32];
  const size_t n = formatRaceTime(clock, text, 32);
  sprite->setText(os::WStringView(text, n));
}

void GameCanvas::showLap(int lap) {
  if (lapText_ == nullptr) return;
  const int numbers[2] = {std::clamp(lap, 1, laps_), laps_};
  char16_t text[kHudText];
  const size_t n = fillPattern(lapPattern_, numbers, 2, {}, text, kHudText);
  lapText_->setText(os::WStringView(text, n));
  lapText_->visible = 1;
}

void GameCanvas::showCheckpointMessage(int k, float clock) {
  if (checkpointText_ == nullptr) return;
  char16_t time[32];
  const size_t t = formatRaceTime(clock, time, 32);
  char16_t first[kHudText];
  size_t n = 0;
  if (k >= laps_ * kCheckpointsPerLap) {
    n = fillPattern(finishWord_, nullptr, 0, {}, first, kHudText);
  } else if (k % kCheckpointsPerLap == 0) {
    const int numbers[2] = {k / kCheckpointsPerLap + 1, laps_};
    n = fillPattern(lapLinePattern_, numbers, 2, {}, first, kHudText);
  } else {
    const int number = k % kCheckpointsPerLap;
    n = fillPattern(checkpointPattern_, &number, 1, {}, first, kHudText);
  }
  // Two lines: what was passed, then the race time there ("\n" as the templates write it).
  char16_t text[kHudText + 40];
  size_t m = 0;
  for (size_t i = 0; i < n; ++i) text[m++] = first[i];
  text[m++] = u'\\';
  text[m++] = u'n';
  for (size_t i = 0; i < t; ++i) text[m++] = time[i];
  checkpointText_->setText(os::WStringView(text, m));
  checkpointText_->visible = 1;
  checkpointLeft_ = kCheckpointSeconds;
}

void GameCanvas::raceProgressStep() {
  if (!vehicle_ || !raceRunning_ || replayPlaying()) return;
  // Checkpoints in race order, five a lap: going the wrong way through one and back again
  // counts it once.
  const int passed = (laps_ - vehicle_->lapsRemaining) * kCheckpointsPerLap + vehicle_->nextCheckpoint;
  if (passed <= checkpointsPassed_) return;
  const float clock = app_.raceClock;
  const int last = laps_ * kCheckpointsPerLap;
  for (int k = checkpointsPassed_ + 1; k <= passed; ++k) {
    ghostRecorder_.checkpoint(k - 1, clock);
    logRaceEvent(u"checkpoint", k, clock);
    if (k % kCheckpointsPerLap == 0 && k < last) {
      logRaceEvent(u"lap", k / kCheckpointsPerLap + 1, clock);
      showLap(k / kCheckpointsPerLap + 1);
    }
  }
  checkpointsPassed_ = passed;
  showCheckpointMessage(passed, clock);
  // The split against the best race: at every checkpoint from its ghost file (read even
  // with the ghost car off), else at the finish against the score list's best.
  if (!ghost_.splits.empty()) {
    if (size_t(passed) <= ghost_.splits.size()) showSplit(clock - ghost_.splits[size_t(passed - 1)]);
  } else if (passed >= last && hadBest_) {
    showSplit(clock - previousBest_);
  }
  redrawHud();
}

void GameCanvas::hudFrame(float dt) {
  if (quickStart_ && !raceRunning_) {
    quickClock_ += dt;
    if (quickClock_ >= kQuickStep) {
      quickClock_ -= kQuickStep;
      countdownStep();
    }
  }
  if (!raceRunning_) return;
  if (countdownText_ && countdownText_->visible && (app_.raceClock >= kGoSeconds || replayPlaying())) {
    countdownText_->visible = 0;
    redrawHud();
  }
  if (checkpointLeft_ > 0) {
    checkpointLeft_ -= dt;
    if (checkpointLeft_ <= 0 && checkpointText_) {
      checkpointText_->visible = 0;
      redrawHud();
    }
  }
  // The clock the player reads follows the race to the hundredth (the finish writes its
  // own, final text).
  if (!finished_) {
    const int64_t hundredths = raceMilliseconds(app_.raceClock) / 10;
    if (hundredths != clockShown_) {
      clockShown_ = hundredths;
      showClock(replayPlaying() ? mediaProgress_ : progressGauge_, app_.raceClock);
    }
  }
}
