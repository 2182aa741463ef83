// The race page: builds the track and the vehicle, runs the countdown, the race clock,
// laps and the finish, moves the chase camera and the drawn window of track sections,
// draws the sky and the heads-up display, plays motor, music and whistles, records the
// replay and answers the page's buttons. The end of a race (prompts, replay, scores,
// relaunch) goes through the race exit operations: the prompts through the RacePrompts its
// maker gave (the menus' message box page in the game), the rest overridable by tests.
// The race folder's own class: other folders make it with makeRaceCanvas (race/Race.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/Engine3D.h"
#include "race/GhostRun.h"
#include "race/RaceCamera.h"
#include "race/RacePrompts.h"
#include "race/RaceTrack.h"
#include "race/ReplayRecorder.h"
#include "race/SceneryWindow.h"
#include "race/Vehicle.h"
#include "shell/Shell.h"

class Application;
class Group3D;
class Scene;
class Scene3DPage;
class Sound;
class Sprite;
class SpriteScene;
class Texture;

// Corrects near track triangles for perspective (software renderer only); splits none.
class TrackFaceHook : public FaceHook {
 public:
  int maxDepth() override { return 0; }
  bool subdivide() override { return false; }
  bool correctPerspective() override;
};
// Subdivides near strip triangles.
class StripFaceHook : public FaceHook {
 public:
  int maxDepth() override { return 100; }
  bool subdivide() override;
};

// The speedometer frame of a speed (-1 at full reverse; the sprite clamps it).
int speedometerFrame(float speed);

class GameCanvas : public Canvas, public VehicleHost, public ReplayHost, public MouseListener {
 public:
  // prompts: where the race's prompts show (null: system message boxes).
  GameCanvas(Application& application, bool backBuffer, std::unique_ptr<RacePrompts> prompts = nullptr);
  ~GameCanvas() override;

  // Canvas slots.
  void onCreate() override;
  void onDestroy() override;
  void drawScenes() override;
  void update(float frameTime) override;
  void afterDraw(float frameTime) override;
  void onTick(float periodSeconds) override;
  // Desktop keys, each a press of the button a tap would press: Esc or Start the exit
  // button (in a message box its No, or OK), Space and the action key the box's
  // focused button like Enter, Esc, Enter, Space or Start the replay's Exit; C changes
  // the camera view of a running race, R or a gamepad's Y (APP2) rescues the car. Before
  // GO, Enter, Space or the action key skip the fly-in to a quick countdown (as a tap on
  // the 3D view does).
  void onKey(uint32_t message, uint32_t virtualKey) override;
  void onPageLoaded() override {}
  void onPageUnload() override {}
  void start(int racer, int level) override;
  // The race follows the screen at once: back buffer, 3D view and projection, HUD.
  void onScreenResized(int width, int height) override;

  // The vehicle's last lap completed.
  void stageFinished() override;
  // Camera views -1..6 (see RaceCamera).
  void chooseView(int view) { raceCamera_.chooseView(view); }

  // The end of a race. The prompts go to the page's RacePrompts; without them a system
  // message box is answered at once (the loading message, which has no buttons, is drawn
  // on the progress bar and only its id remembered). finishRace / prepareReplay /
  // leaveRace are the race exit rules (score of a finished race, relaunch on the score
  // board or intro).
  void showMessage(os::WStringView text, os::WStringView id, PromptButtons buttons);
  void closeMessage();
  bool isMessageShowing() const;
  os::WString messageId() const;
  virtual void askQuit();
  // "No" to the quit question: sound and frames go on where they stopped.
  void resumeRace();
  virtual void finishRace(int result);
  virtual void prepareReplay();
  virtual void leaveRace();

  // VehicleHost
  float steeringSensitivity() const override { return sensitivity_; }
  float raceClock() const override;
  bool raceRunning() const override { return raceRunning_; }
  bool replayPlaying() const override { return replay_ && replay_->playing; }
  void setStartSection(int section) override { startSection_ = section; }
  void startSound(VehicleSound sound, int volume, int pitch) override;
  // ReplayHost
  Vehicle* replayVehicle() override { return vehicle_.get(); }
  void restartPlayback(float time) override;
  // MouseListener: the page's buttons.
  void onMouseMessage(Window* window, uint32_t message, uint32_t keyState, int x, int y) override;

  // What the race exit needs of the page: rewind the replay and play it against the
  // application's race clock.
  void startReplay();
  float raceTime() const { return vehicle_ ? vehicle_->finishTime : 0.0f; }

  // State the tests and the exit code read.
  bool loaded() const { return loaded_; }
  bool finished() const { return finished_; }
  int countdown() const { return countdown_; }
  int view() const { return raceCamera_.view(); }
  bool lookingForward() const { return scenery_.lookingForward(); }
  RaceTrack& track() { return track_; }
  RaceCamera& raceCamera() { return raceCamera_; }
  Vehicle* vehicle() { return vehicle_.get(); }
  ReplayRecorder* replay() { return replay_.get(); }
  const os::WString& trackName() const { return trackName_; }
  const os::WString& vehicleName() const { return vehicleName_; }
  int laps() const { return laps_; }
  float sensitivity() const { return sensitivity_; }

  // The ghost of the track's best race and the split times against it.
  // The folder of the score list and the ghosts (the game's own by default); set before
  // start, e.g. by tests that keep their files apart.
  void setScoreFolder(os::WStringView folder) { scoreFolder_ = os::WString(folder); }
  bool ghostEnabled() const { return ghostEnabled_; }
  // The "Ghost" option for the coming starts instead of the options page's (tests).
  void overrideGhostSetting(bool on) { ghostOverride_ = on ? 1 : 0; }
  bool hasGhost() const { return !ghost_.frames.empty(); }
  Group3D* ghostModel() { return ghostModel_; }
  const GhostRecorder& ghostRecorder() const { return ghostRecorder_; }
  // Checkpoints passed so far (laps x 5 at the finish).
  int checkpointsPassed() const { return checkpointsPassed_; }
  // The last split shown against the ghost (seconds, negative when ahead).
  float lastSplit() const { return lastSplit_; }
  // The best race's clock at each checkpoint (from its ghost file, read even with the
  // ghost car off); empty without one.
  const std::vector<float>& bestSplits() const { return ghost_.splits; }

  // Start and HUD: a press before GO skips the fly-in to 3, 2, 1, GO at short steps.
  bool quickStart() const { return quickStart_; }
  void skipStart();

  // The camera and scenery window step (public for tests that drive a page without frames).
  void cameraStep(float dt);

  // The replay begins (and begins again) after the race picture has faded to black: the
  // film cut every player knows for "that was live, now the recording", with no tint the
  // winter tracks do not have, and the same black as the pause between pages.
  static constexpr uint32_t kReplayFadeColour = 0x000000;

  // Rescue: the car put back on the middle of the road at the section it last passed,
  // facing the race direction, at rest, with kRescuePenalty seconds on the race clock. R,
  // a gamepad's Y or a tap on the hint; only while the player's race runs (no countdown,
  // finish, exercise race, replay or box). False when not allowed now.
  static constexpr float kRescuePenalty = 3.0f;
  bool rescue();
  bool rescueAllowed() const;
  // Seconds the car has been in trouble (off the road or at the border and slow, or
  // facing backwards); the hint "Stuck? Press R" shows from kTroubleSeconds.
  float troubleTime() const { return troubleTime_; }
  bool rescueHintShown() const;
  int rescueCount() const { return rescues_; }

 private:
  // The start's steps: the player's settings, the page's objects by name, the navigator
  // arrows, the track (false when it cannot be built), the vehicle and ghost, the 3D
  // pipeline with the race camera, the motor sound.
  void readSettings();
  void findPageObjects();
  void loadNavigatorPictures();
  bool buildTrack();
  void startVehicle();
  void startPipeline();
  void startMotor();
  void layoutHud();
  // Places the HUD on the canvas (at start and after every resize of the screen).
  void placeHud();
  // Spreads the HUD over width x height, each object held to its nearest edges.
  void anchorHud(int width, int height);
  void redrawHud();
  // Presses (down or up) the named visible button of the scene; false without one.
  bool pressButton(Scene* scene, const char16_t* name, bool down);
  // Writes a finished race's score once, as soon as the race is finished, so that no
  // way of ending the process afterwards loses it.
  void recordScore();
  // Ghost: set up after the vehicle (loads the ghost file when the setting is on), the
  // per-frame step after the vehicle's (records, splits, moves the ghost car), the file
  // kept after a finished race's score, and the finish box's difference to the best time.
  void startGhost(bool enabled);
  void ghostFrame(float dt);
  void recordGhostStep();
  void buildGhostModel();
  void showSplit(float difference);
  void keepGhost(float time);
  os::WString bestTimeLine(float time) const;
  os::WStringView scoreFolder() const;

  Application& app_;
  std::unique_ptr<RacePrompts> prompts_;  // null: system message boxes
  os::WString resourceFolder_;
  os::WString trackName_, vehicleName_;
  Scene3DPage* scene3D_ = nullptr;
  SpriteScene* sceneGUI_ = nullptr;
  Sprite* mediaProgress_ = nullptr;
  Sprite* progressBar_ = nullptr;
  Sprite* progressGauge_ = nullptr;
  Sprite* navigator_ = nullptr;
  Sprite* speedometerCover_ = nullptr;
  Sprite* speedometer_ = nullptr;
  Sprite* fpsButton_ = nullptr;
  int mediaProgressWidth_ = 0, progressBarWidth_ = 0;
  Texture* navigatorPictures_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  Sound* motor_ = nullptr;
  Sound* music_ = nullptr;  // the track's, named by its template
  Sound* sounds_[3] = {nullptr, nullptr, nullptr};  // bang, brake, screech
  float sensitivity_ = 1.0f;
  int laps_ = 2;
  int tickCounter_ = 0;
  bool loaded_ = false, raceRunning_ = false, finished_ = false, showFrameRate_ = false, musicStarted_ = false;
  int countdown_ = -2;
  int startSection_ = 0;
  int speedFrame_ = 0;
  int motorVoice_ = -1;
  int motorBand_ = 0;
  int motorLoopBand_ = -1;  // the band the motor's voice loops, -1 before the first
  float smoothed_ = 0;
  int canvasWidth_ = 0, canvasHeight_ = 0;
  // Where the page put each HUD object, on the HUD's size as loaded (design pixels).
  struct HudHome {
    Sprite* sprite;
    int x, y;
  };
  std::vector<HudHome> hudHome_;
  int hudHomeWidth_ = 0, hudHomeHeight_ = 0;
  os::WString messageId_;
  bool messageShowing_ = false;
  uint32_t heldKey_ = 0;       // the key last pressed and not yet released (repeat filter)
  bool scoreWritten_ = false;

  // Start and HUD (RaceHud.cpp): one countdown step (3, 2, 1, GO; the race starts at
  // GO), the clock text of a sprite, the checkpoints, laps and finish passed since the
  // last frame (events, lap counter, checkpoint message, split), the lap counter, the
  // checkpoint message of race checkpoint k (1-based) and its timer.
  void countdownStep();
  void showClock(Sprite* sprite, float clock);
  void raceProgressStep();
  void showLap(int lap);
  void showCheckpointMessage(int k, float clock);
  void hudFrame(float dt);
  bool quickStart_ = false;
  float quickClock_ = 0;           // seconds since the last quick countdown step
  Sprite* countdownText_ = nullptr;  // "txtCountdown": 3, 2, 1, GO on its plate
  Sprite* lapText_ = nullptr;        // "txtLap"
  Sprite* checkpointText_ = nullptr; // "txtCheckpoint"
  float checkpointLeft_ = 0;        // seconds the checkpoint message stays
  int64_t clockShown_ = -1;         // hundredths the running clock shows
  int ghostOverride_ = -1;          // -1: the options page's "Ghost"; else 0 off, 1 on
  // The HUD's translated patterns, looked up once at the start (frames allocate nothing).
  os::WString lapPattern_, checkpointPattern_, lapLinePattern_, finishWord_;

  // Ghost and splits.
  os::WString scoreFolder_;       // empty: the game's score folder
  bool ghostEnabled_ = true;
  GhostRun ghost_;                // the loaded ghost (empty without one)
  Group3D* ghostModel_ = nullptr; // drawn see-through; the page's model cache owns it
  GhostRecorder ghostRecorder_;   // this race, kept as the ghost when it is the best
  int checkpointsPassed_ = 0;
  Sprite* split_ = nullptr;       // "txtSplit" of the HUD
  float splitLeft_ = 0;           // seconds the split stays on the HUD
  float lastSplit_ = 0;
  bool hadBest_ = false;          // the score list's best on this track before this race
  float previousBest_ = 0;

  // Rescue.
  void watchTrouble(float dt);  // per frame, after the vehicle's step
  void showRescueHint(bool show);
  Sprite* rescueHint_ = nullptr;  // "btnRescue" of the HUD
  float troubleTime_ = 0;
  float hintShownFor_ = 0;
  bool hintPrepared_ = false;
  int rescues_ = 0;

  RaceTrack track_;
  std::unique_ptr<Vehicle> vehicle_;
  std::unique_ptr<ReplayRecorder> replay_;
  TrackFaceHook trackHook_;
  StripFaceHook stripHook_;
  RaceCamera raceCamera_;
  SceneryWindow scenery_;
};
