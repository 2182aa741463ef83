// Race page: start-up, frames (clock, input, vehicle, HUD, motor), ticks (countdown,
// texts, camera cycling), the finish, the page's buttons and the default race exit. The
// HUD's own steps (countdown, clock, laps, checkpoints) are in RaceHud.cpp.
#include "race/GameCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>

#include "data/Data.h"
#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "platform/System.h"
#include "race/Race.h"
#include "race/RaceScore.h"
#include "race/RaceTime.h"
#include "shell/Shell.h"
#include "sound/SoundSystem.h"

namespace {

const float kSensitivities[3] = {1.0f, 1.5f, 2.0f};

bool nameHas(const os::WString& name, const char16_t* part) { return name.find(part) != os::WString::npos; }

}  // namespace

int speedometerFrame(float speed) { return truncToInt(double(speed * 0.23240937f)); }

// Near track faces are drawn whole with their texture corrected for perspective along
// every row (the road is level, so a row keeps one depth and the correction is exact
// there): closer than 46 units, where affine texturing visibly bends the road's tyre
// tracks. Splitting them into 4 to 16 affine pieces instead cost more set-up on the
// handheld, left cracks where a split edge met an unsplit one, and was further from
// frames whose track was split four times. Farther faces are small enough to stay affine.
bool TrackFaceHook::correctPerspective() {
  const int m = std::min(vertex0->depth, std::min(vertex1->depth, vertex2->depth));
  return m < 46;
}

bool StripFaceHook::subdivide() { return depth < 2 - ((vertex0->depth + vertex2->depth) >> 6); }

Canvas* makeRaceCanvas(Application& application, bool backBuffer, std::unique_ptr<RacePrompts> prompts) {
  return new GameCanvas(application, backBuffer, std::move(prompts));
}

GameCanvas::GameCanvas(Application& application, bool backBuffer, std::unique_ptr<RacePrompts> prompts)
    : Canvas(u"gameCanvas", backBuffer), app_(application), prompts_(std::move(prompts)) {
  resourceFolder_ = programFolder() + u"..\\resources\\";
  setMouseListener(this);
}

GameCanvas::~GameCanvas() {
  // The page (scenes, caches) goes before the track that its meshes' hooks refer to.
  releaseScenes();
}

void GameCanvas::onCreate() {
  loaded_ = false;
  canvasWidth_ = clientWidth();
  canvasHeight_ = clientHeight();
  setPacing(FramePacing::Race40Fps);
}

void GameCanvas::onDestroy() {
  if (loaded_) {
    closeDirect();
    loaded_ = false;
  }
}

float GameCanvas::raceClock() const { return app_.raceClock; }

void GameCanvas::startSound(VehicleSound sound, int volume, int pitch) {
  Sound* s = sounds_[sound];
  if (s == nullptr) return;
  Mixer& mixer = theMixer();
  if (mixer.isPlaying(s)) return;
  if (volume >= 0) s->setVolume(volume);
  if (pitch >= 0) s->setPitch(pitch);
  mixer.play(s, kPlayAnyVoice);
}

void GameCanvas::start(int racer, int level) {
  replay_ = std::make_unique<ReplayRecorder>(*this, 0.77f, 600.0f);
  readSettings();
  if (ghostOverride_ >= 0) ghostEnabled_ = ghostOverride_ != 0;
  // The application has made this canvas its main window's child already.
  canvasWidth_ = clientWidth();
  canvasHeight_ = clientHeight();
  if (level >= 0 && level < app_.trackCount()) trackName_ = app_.tracks[size_t(level)];
  if (racer >= 0 && racer < app_.vehicleCount()) vehicleName_ = app_.vehicles[size_t(racer)];
  countdown_ = -2;
  quickStart_ = false;
  quickClock_ = 0;
  checkpointLeft_ = 0;
  clockShown_ = -1;
  loadPage(resourceFolder_ + u"GUI\\", u"KS.GameCanvas.properties", true, false);
  showMessage(translate(u"LOAD", u"Loading ..."), u"LOADING", PromptButtons::None);
  findPageObjects();
  layoutHud();
  // The HUD's texts get their room and patterns now: race frames rewrite them in place.
  lapPattern_ = translate(u"HUD_LAP", u"Lap %d/%d");
  checkpointPattern_ = translate(u"HUD_CHECKPOINT", u"CHECKPOINT %d");
  lapLinePattern_ = translate(u"HUD_LAP_LINE", u"LAP %d/%d");
  finishWord_ = translate(u"HUD_FINISH", u"FINISH");
  const os::WString room(64, u' ');
  for (Sprite* s : {progressGauge_, mediaProgress_, lapText_, checkpointText_}) {
    if (s == nullptr) continue;
    s->setText(room);
    s->setText(u"");
  }
  showClock(progressGauge_, 0);
  loadNavigatorPictures();
  if (scene3D_ == nullptr) {
    closeMessage();
    return;
  }
  if (!buildTrack()) {
    os::messageBox(handle(), os::format(u"Can not load the track '%s'.", trackName_.c_str()), u"Error",
                   os::MB_OK | os::MB_ICONERROR);
    closeMessage();
    return;
  }
  scenery_.reset();
  laps_ = 2;
  tickCounter_ = 0;
  raceRunning_ = finished_ = false;
  startVehicle();
  startPipeline();
  // The loading page (art behind the loading message) goes with the message.
  closeMessage();
  if (Scene* loading = findScene(u"sceneLoading")) {
    loading->visible = false;
    // Its full-screen picture is not shown again this race: its memory goes back now.
    if (imageCache().release(loading->backgroundTexture)) loading->backgroundTexture = nullptr;
  }
  if (speedometer_) speedometer_->visible = 1;
  startMotor();
  scene3D_->visible = true;
  loaded_ = true;
  reportLayout();
}

void GameCanvas::readSettings() {
  TemplateFile settings(u'=', u',', u':');
  // The one settings file the options page of every screen shape saves.
  const os::WString folder = resourceFolder_ + u"GUI\\";
  settings.load(folder, u"KS.gsetting.properties");
  const int index = settings.getInt(u"strSensitivity", u"selected", 1);
  // An index outside the table (a corrupt settings file) takes the middle value.
  sensitivity_ = index >= 0 && index < 3 ? kSensitivities[index] : 1.5f;
  openDirect(handle(), settings.getInt(u"chkGAPIVideo", u"status", -1) != 0, deviceFacts().hasTouch);
  ghostEnabled_ = settings.getInt(u"chkGhost", u"status", 1) != 0;
}

void GameCanvas::findPageObjects() {
  motor_ = findSound(u"motor");
  sounds_[kVehicleBang] = findSound(u"bang");
  sounds_[kVehicleBrake] = findSound(u"brake");
  sounds_[kVehicleScreech] = findSound(u"screech");
  Scene* s3 = findScene(u"scene3D");
  scene3D_ = s3 && s3->kind == kSceneKind3D ? static_cast<Scene3DPage*>(s3) : nullptr;
  Scene* sg = findScene(u"sceneGUI");
  sceneGUI_ = sg && sg->kind == kSceneKindSprite ? static_cast<SpriteScene*>(sg) : nullptr;
  mediaProgress_ = findSprite(u"sptMediaProgress");
  progressBar_ = findSprite(u"sptProgressBar");
  progressGauge_ = findSprite(u"sptProgressGauge");
  navigator_ = findSprite(u"sptNavigator");
  speedometerCover_ = findSprite(u"sptSpeedometerCover");
  speedometer_ = findSprite(u"sptSpeedometer");
  fpsButton_ = findSprite(u"fpsButton");
  split_ = findSprite(u"txtSplit");
  rescueHint_ = findSprite(u"btnRescue");
  countdownText_ = findSprite(u"txtCountdown");
  lapText_ = findSprite(u"txtLap");
  checkpointText_ = findSprite(u"txtCheckpoint");
}

void GameCanvas::loadNavigatorPictures() {
  // One picture for each turn value -2..2; straight ahead shows "wrong way" when needed.
  for (int v = -2; v <= 2; ++v) {
    os::WString name = v == 0 ? os::WString(u"wrongway.gif") : os::format(u"arrow%c%d.gif", v < 0 ? 'L' : 'R', std::abs(v));
    Texture* t = imageCache().get(resourceFolder_ + u"GUI", name.c_str(), TextureSizing::AsLoaded);
    if (t && t->valid() && navigator_ && navigator_->width > 0 && navigator_->height > 0)
      t->resize(navigator_->width, navigator_->height, false);
    navigatorPictures_[v + 2] = t && t->valid() ? t : nullptr;
  }
}

bool GameCanvas::buildTrack() {
  // The track template joins the page (the objects it declares, its music among them,
  // become the page's); the track takes the template, the caches and the 3D scene.
  const os::WString folder = resourceFolder_ + u"scenes\\" + trackName_ + u"\\";
  loadPage(folder, u"track.properties", false, false);
  TemplateFile& properties = pageTemplate();
  if (auto name = properties.getString(u"track.music")) music_ = findSound(*name);
  const TrackSources sources{folder, properties, pageModelCache(*this), imageCache(), *scene3D_,
                             [this](os::WStringView text, int percent) { drawProgressBar(this, text, percent); }};
  if (!track_.build(sources)) return false;
  if (track_.model) {
    track_.model->type = kObjectTypeGroup3D;
    scene3D_->add3DObject(u"grpTrack", track_.model, false);
  }
  return true;
}

void GameCanvas::startVehicle() {
  vehicle_ = std::make_unique<Vehicle>(*this, track_, laps_, app_.exercise());
  vehicle_->setHandling(readVehicleHandling(resourceFolder_ + u"vehicle\\", vehicleName_));
  vehicle_->buildModel(*this, *scene3D_, resourceFolder_ + u"vehicle\\", vehicleName_, track_.ambientColour,
                       track_.smokeColour);
  vehicle_->placeAtSection(track_.n - 1);
  startGhost(ghostEnabled_);
  app_.raceClock = 0;
  speedFrame_ = 0;
}

void GameCanvas::startPipeline() {
  scene3D_->visible = false;
  scene3D_->start(0);
  // The sky replaces the scene's own background.
  scene3D_->backgroundColour = -1;
  scene3D_->backgroundTexture = nullptr;
  if (track_.trackMesh) track_.trackMesh->faceHook = &trackHook_;
  if (track_.woodsMesh) track_.woodsMesh->faceHook = &stripHook_;
  if (track_.railMesh) track_.railMesh->faceHook = &stripHook_;
  Camera* camera = scene3D_->camera.get();
  if (camera) camera->setProjection(55.0f, 1.0f, 400.0f);
  raceCamera_.attach(camera, &track_, vehicle_.get());
  raceCamera_.chooseView(-1);
}

void GameCanvas::startMotor() {
  // The motor loops on its own voice; its pitch follows the speed by playing one tenth
  // of the sample's length for each speedometer band.
  motorVoice_ = -1;
  motorBand_ = 0;
  motorLoopBand_ = -1;
  if (motor_ == nullptr) return;
  const int id = theMixer().playLooped(motor_, kPlayAnyVoice);
  if (id < 0 || id < theMixer().musicVoiceCount()) return;
  if (Voice* voice = theMixer().voice(id)) {
    motorVoice_ = id;
    motorBand_ = voice->getLength() * 100 / 102;
  }
}

void GameCanvas::layoutHud() {
  if (sceneGUI_ == nullptr) return;
  placeHud();
  // The bars grow as the race (or the replay) runs: their scaled pictures get the room
  // of their full widths now, so no race frame allocates for them.
  if (mediaProgress_) {
    mediaProgressWidth_ = mediaProgress_->width;
    mediaProgress_->reserveScaledPicture(mediaProgressWidth_, mediaProgress_->height);
    mediaProgress_->width = 0;
  }
  if (progressBar_) {
    progressBarWidth_ = progressBar_->width;
    progressBar_->reserveScaledPicture(progressBarWidth_, progressBar_->height);
    progressBar_->width = 0;
  }
  redrawHud();
  redrawPage();
}

void GameCanvas::anchorHud(int width, int height) {
  // First time: where the page put each HUD object on the HUD's own (design) size.
  if (hudHome_.empty()) {
    hudHomeWidth_ = sceneGUI_->width;
    hudHomeHeight_ = sceneGUI_->height;
    for (PageObject* child : sceneGUI_->children())
      if (child->type == kPageObjectSprite) {
        auto* sprite = static_cast<Sprite*>(child);
        hudHome_.push_back(HudHome{sprite, sprite->x, sprite->y});
      }
  }
  sceneGUI_->x = 0;
  sceneGUI_->y = 0;
  sceneGUI_->width = width;
  sceneGUI_->height = height;
  // Each object keeps to the side of the screen it was drawn near: the left or right
  // third stays that far from its edge, the middle stays in the middle; likewise top
  // and bottom.
  const int extraX = width - hudHomeWidth_, extraY = height - hudHomeHeight_;
  auto shift = [](int home, int size, int room, int extra) {
    const int centre = home + size / 2;
    return centre < room / 3 ? 0 : centre > 2 * room / 3 ? extra : extra / 2;
  };
  for (const HudHome& home : hudHome_) {
    home.sprite->x = home.x + shift(home.x, home.sprite->width, hudHomeWidth_, extraX);
    home.sprite->y = home.y + shift(home.y, home.sprite->height, hudHomeHeight_, extraY);
  }
}

void GameCanvas::placeHud() {
  const int cw = canvasWidth_ > 0 ? canvasWidth_ : sceneGUI_->width;
  const int ch = canvasHeight_ > 0 ? canvasHeight_ : sceneGUI_->height;
  if (fillsScreen()) {
    // Over the whole screen: the HUD spans it, its objects held to its corners and edges.
    anchorHud(cw, ch);
  } else {
    sceneGUI_->x = (cw - sceneGUI_->width) / 2;
    sceneGUI_->y = ch - sceneGUI_->height;
  }
  const int gw = sceneGUI_->width, gh = sceneGUI_->height;
  if (progressBar_) {
    progressBar_->x = scaleToScreen(14);
    progressBar_->y = gh - scaleToScreen(28);
    if (progressGauge_) {
      progressGauge_->x = progressBar_->x - scaleToScreen(4);
      progressGauge_->y = progressBar_->y - scaleToScreen(4);
    }
  }
  if (navigator_) {
    navigator_->x = (gw - navigator_->width) / 2;
    navigator_->y = scaleToScreen(15);
  }
  Sprite* speed[2] = {speedometer_, speedometerCover_};
  for (Sprite* s : speed) {
    if (!s) continue;
    s->x = gw - scaleToScreen(72);
    s->y = gh - scaleToScreen(64);
  }
  if (fpsButton_ && speedometerCover_) {
    fpsButton_->x = speedometerCover_->x + scaleToScreen(28);
    fpsButton_->y = speedometerCover_->y + scaleToScreen(28);
  }
  if (countdownText_) {
    // Large and centred in the upper third of the view, on a plate that hides what lies
    // behind it.
    countdownText_->x = (gw - countdownText_->width) / 2;
    countdownText_->y = int(0.30f * float(gh)) - countdownText_->height / 2;
  }
}

void GameCanvas::onScreenResized(int width, int height) {
  Canvas::onScreenResized(width, height);
  canvasWidth_ = clientWidth();
  canvasHeight_ = clientHeight();
  // The 3D view and its projection take the new size at once; the renderer follows the
  // scene's size with its depth buffer on the next frame.
  if (scene3D_) {
    scene3D_->width = canvasWidth_;
    scene3D_->height = canvasHeight_;
    if (Camera* camera = scene3D_->camera.get()) camera->setViewport(canvasWidth_, canvasHeight_);
  }
  if (sceneGUI_) placeHud();
  if (Scene* box = findScene(u"sceneMessageBox")) {
    box->x = (canvasWidth_ - box->width) / 2;
    box->y = (canvasHeight_ - box->height) / 2;
  }
  redrawHud();
  if (!isRunning()) refresh();
  if (loaded_) reportLayout();
}

void GameCanvas::redrawHud() {
  if (sceneGUI_) sceneGUI_->rerender();
}

void GameCanvas::update(float dt) {
  if (!loaded_) return;
  cameraStep(dt);
}

void GameCanvas::cameraStep(float dt) {
  if (!raceCamera_.step(dt, raceRunning_) || !vehicle_) return;
  scenery_.update(track_, *vehicle_, raceCamera_.forward(), raceCamera_.roadside());
}

void GameCanvas::drawScenes() {
  if (loaded_ && backBuffer_ && track_.sky && scene3D_)
    drawSky(*backBuffer_, *track_.sky, track_.bkgColour, raceCamera_.forward(), raceCamera_.pitch(), scene3D_->x,
            scene3D_->y, scene3D_->width, scene3D_->height);
  Canvas::drawScenes();
}

void GameCanvas::afterDraw(float dt) {
  if (!loaded_) return;
  smoothed_ = 0.8f * smoothed_ + 0.2f * dt;
  const float s = smoothed_;
  if (showFrameRate_ && backBuffer_ && sceneGUI_) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%2.1f", double(measuredFrameRate()));
    char16_t wide[16];
    size_t i = 0;
    for (; buffer[i] && i < std::size(wide) - 1; ++i) wide[i] = char16_t(buffer[i]);
    os::HDC dc = backBuffer_->dc();
    os::setTextColor(dc, os::rgb(255, 255, 255));
    os::setBkMode(dc, os::TRANSPARENT);
    dcops::textOut(dc, sceneGUI_->x + scaleToScreen(30), sceneGUI_->y + 1, os::WStringView(wide, i));
  }
  if (!finished_ && raceRunning_) {
    app_.raceClock += s;
    if (replay_ && replay_->playing) {
      replay_->playbackStep(app_.raceClock);
      if (mediaProgress_ && replay_->writeIndex > 0)
        mediaProgress_->width = replay_->current * mediaProgressWidth_ / replay_->writeIndex;
    } else if (replay_) {
      replay_->recordTick(app_.raceClock);
    }
    if (vehicle_ && !vehicle_->autopilot && !vehicle_->body.airborne && !replayPlaying())
      vehicle_->playerInput(keyMask_, s);
  }
  if (vehicle_) vehicle_->update(s);
  raceProgressStep();
  hudFrame(dt);
  ghostFrame(s);
  watchTrouble(s);
  if (vehicle_) {
    const int frame = speedometerFrame(vehicle_->body.speed);
    if (frame != speedFrame_) {
      speedFrame_ = frame;
      if (speedometer_ && speedometer_->texture) speedometer_->texture->setFrame(frame);
    }
  }
  if (motorVoice_ >= 0 && motorBand_ > 0) {
    if (Voice* voice = theMixer().voice(motorVoice_)) {
      const int b = std::clamp(speedFrame_, 0, 9);
      const int lo = motorBand_ * b / 10, hi = motorBand_ * (b + 1) / 10;
      // The voice itself loops the band, to the sample: waiting for a frame to notice the
      // end would add a piece of the next band to every turn, a hum and an offset.
      if (b != motorLoopBand_) {
        voice->setLoopRange(lo, hi);
        motorLoopBand_ = b;
      }
      const int position = voice->getPosition();
      if (position < lo || position > hi) voice->setPosition(lo);
    }
  }
}

void GameCanvas::onTick(float /*period*/) {
  if (!loaded_) return;
  if (raceRunning_) {
    ++tickCounter_;
    if ((app_.exercise() || replayPlaying()) && tickCounter_ % 5 == 0) chooseView((view() + 1) % 7);
    if (!finished_) {
      if (!replayPlaying() && progressBar_ && vehicle_ && track_.n > 0) {
        const int w = (vehicle_->travelled - startSection_) * progressBarWidth_ / (track_.n * laps_);
        progressBar_->width = std::clamp(w, 0, progressBarWidth_);
      }
      if (!musicStarted_) {
        if (navigator_) navigator_->setText(u"");
        if (music_) theMixer().playLooped(music_, kPlayAnyVoice);
        musicStarted_ = true;
      }
    }
    if (navigator_ && vehicle_) {
      const int turn = scenery_.turnValue();
      Texture* picture = vehicle_->wrongWay ? navigatorPictures_[2] : (turn != 0 ? navigatorPictures_[turn + 2] : nullptr);
      navigator_->texture = picture;
    }
    redrawHud();
    return;
  }
  // After a press the countdown runs at its own quick steps (RaceHud.cpp).
  if (!quickStart_) countdownStep();
}

void GameCanvas::stageFinished() {
  // The last checkpoint's step (event, message, split) before the finish's own.
  raceProgressStep();
  finished_ = true;
  chooseView(6);
  theMixer().stopAll();
  const float t = vehicle_ ? vehicle_->finishTime : 0;
  // The clock stops on the finish time itself, as the box, the board and the file show it.
  const os::WString shown = raceTimeText(t);
  if (progressGauge_) progressGauge_->setText(shown);
  clockShown_ = raceMilliseconds(t) / 10;
  redrawHud();
  const os::WString pattern = translate(u"STAGE_FINISHED", u"Stage %s finished.\nTotal time: %s");
  const os::WString text = os::format(pattern.c_str(), trackName_.c_str(), shown.c_str());
  os::logEvent("race", u"clock", progressGauge_ ? os::WStringView(progressGauge_->text()) : os::WStringView(shown));
  os::logEvent("race", u"finish", os::format(u"%.3f", double(t)), text);
  // The score is on disk before the finish box shows: closing the window there or
  // during the replay must not lose a finished race.
  if (!app_.exercise()) recordScore();
  showMessage(text + bestTimeLine(t), app_.exercise() ? u"FINISH_DEMO" : u"FINISH_RACE", PromptButtons::Ok);
}

void GameCanvas::restartPlayback(float time) {
  FadeTransition fade(2.0f, 10, kReplayFadeColour);
  runTransition(&fade, false, false);
  scenery_.invalidate();
  chooseView(0);
  tickCounter_ = 0;
  finished_ = false;
  app_.raceClock = time;
}

// The page's buttons ----------------------------------------------------------------

void GameCanvas::onMouseMessage(Window* /*window*/, uint32_t message, uint32_t /*keyState*/, int /*x*/, int /*y*/) {
  if (message != os::WM_LBUTTONUP) return;
  Sprite* widget = focusedWidget();
  // A tap on the view before GO skips the fly-in; the exit and frame-rate buttons keep
  // their own answers.
  if (loaded_ && !raceRunning_ && !isMessageShowing() &&
      (widget == nullptr || !(nameHas(widget->name, u"exitButton") || nameHas(widget->name, u"fps"))))
    skipStart();
  if (widget == nullptr) return;
  const os::WString& name = widget->name;
  if (!isMessageShowing()) {
    if (nameHas(name, u"exitButton")) askQuit();
    else if (nameHas(name, u"btnMediaExit")) leaveRace();
    else if (nameHas(name, u"btnRescue")) rescue();
    else if (nameHas(name, u"fps")) {
      showFrameRate_ = !showFrameRate_;
      setPacing(showFrameRate_ ? FramePacing::RaceUnpaced : FramePacing::Race40Fps);
    }
    return;
  }
  Scene* box = findScene(u"sceneMessageBox");
  if (box && hitScene() == box) closeMessage();
  const os::WString id = messageId();
  if (nameHas(name, u"btnYes") && id == u"QUIT") finishRace(0);
  else if (nameHas(name, u"btnYes") && id == u"REPLAY") prepareReplay();
  else if (nameHas(name, u"btnNo") && id == u"QUIT") {
    resumeRace();
  } else if (nameHas(name, u"btnNo") && id == u"REPLAY") leaveRace();
  else if (nameHas(name, u"btnOk") && id == u"FINISH_RACE") finishRace(1);
  else if (nameHas(name, u"btnOk") && id == u"FINISH_DEMO") finishRace(2);
}

bool GameCanvas::pressButton(Scene* scene, const char16_t* name, bool down) {
  if (!scene || !scene->visible || scene->kind != kSceneKindSprite) return false;
  PageObject* object = scene->findChild(name);
  if (!object || object->type != kPageObjectSprite || !object->visible) return false;
  pressSprite(static_cast<SpriteScene*>(scene), static_cast<Sprite*>(object), down);
  return true;
}

void GameCanvas::onKey(uint32_t message, uint32_t virtualKey) {
  if (message != os::WM_KEYDOWN && message != os::WM_KEYUP) {
    Canvas::onKey(message, virtualKey);
    return;
  }
  const bool down = message == os::WM_KEYDOWN;
  const bool repeat = down && virtualKey == heldKey_;
  if (down) heldKey_ = virtualKey;
  else if (virtualKey == heldKey_) heldKey_ = 0;
  const bool quitKey = virtualKey == os::VK_ESCAPE || virtualKey == os::VK_APP4;  // APP4: Start
  const bool pickKey = virtualKey == os::VK_RETURN || virtualKey == os::VK_SPACE || virtualKey == os::VK_ACTION;

  if (loaded_ && isMessageShowing()) {
    if (quitKey) {
      // No for a question, OK for a notice; the loading note has no answer.
      if (!repeat) {
        Scene* box = findScene(u"sceneMessageBox");
        if (!pressButton(box, u"btnNo", down)) pressButton(box, u"btnOk", down);
      }
      return;
    }
    // Space and the action key press the focused answer, as Enter does.
    if (pickKey) virtualKey = os::VK_RETURN;
  } else if (loaded_ && replayPlaying()) {
    if (quitKey || pickKey) {
      if (!repeat) pressButton(sceneGUI_, u"btnMediaExit", down);
      return;
    }
  } else if (loaded_) {
    if (pickKey && !raceRunning_) {
      // Before GO a press skips the fly-in; key-ups (the menu's Enter let go here) never do.
      if (down && !repeat) skipStart();
      return;
    }
    if (quitKey) {
      if (!repeat) pressButton(sceneGUI_, u"exitButton", down);
      return;
    }
    if (virtualKey == 'C') {
      // The player's own choice among the seven chase views; the countdown and the
      // finish keep theirs.
      if (down && !repeat && raceRunning_ && !finished_) chooseView((view() + 1) % 7);
      return;
    }
    if (virtualKey == 'R' || virtualKey == os::VK_APP2) {  // APP2: a gamepad's Y
      if (down && !repeat) rescue();
      return;
    }
  }
  Canvas::onKey(message, virtualKey);
}

// Race exit -----------------------------------------------------------------------------
// Without prompts from the page's maker the prompts are system boxes whose answer is
// handled at once, as the page's buttons would.

void GameCanvas::showMessage(os::WStringView text, os::WStringView id, PromptButtons buttons) {
  if (prompts_) {
    prompts_->showMessage(*this, text, id, buttons);
    return;
  }
  messageId_ = os::WString(id);
  if (buttons == PromptButtons::None) {
    messageShowing_ = true;
    drawProgressBar(this, text, 0);
    return;
  }
  messageShowing_ = false;
  const uint32_t style = buttons == PromptButtons::NoYes   ? os::MB_YESNO | os::MB_DEFBUTTON2
                         : buttons == PromptButtons::YesNo ? os::MB_YESNO
                                                           : os::MB_OK;
  const int answer = os::messageBox(handle(), text, u"Kestrune", style);
  if (id == u"QUIT") {
    if (answer == os::IDYES) finishRace(0);
    else resumeRace();
  } else if (id == u"REPLAY") {
    if (answer == os::IDYES) prepareReplay();
    else leaveRace();
  } else if (id == u"FINISH_RACE") {
    finishRace(1);
  } else if (id == u"FINISH_DEMO") {
    finishRace(2);
  }
}

void GameCanvas::closeMessage() {
  if (prompts_) prompts_->closeMessage(*this);
  else messageShowing_ = false;
}

bool GameCanvas::isMessageShowing() const {
  return prompts_ ? prompts_->isMessageShowing(*this) : messageShowing_;
}

os::WString GameCanvas::messageId() const { return prompts_ ? prompts_->messageId(*this) : messageId_; }

void GameCanvas::askQuit() {
  if (isMessageShowing()) return;
  theMixer().pauseAll();
  suspend();
  os::logEvent("race", u"paused", os::format(u"%.3f", double(app_.raceClock)));
  // No focused: Enter (or Esc) keeps the race; Yes takes a deliberate choice.
  showMessage(translate(u"QUIT_NOW", u"Quit Now ?"), u"QUIT", PromptButtons::NoYes);
}

void GameCanvas::resumeRace() {
  theMixer().resumeAll();
  resume();
  os::logEvent("race", u"resumed", os::format(u"%.3f", double(app_.raceClock)));
}

void GameCanvas::finishRace(int result) {
  app_.raceResult = result;
  closeMessage();
  if (replay_ && replay_->duration() >= 5.0f) {
    showMessage(translate(u"WATCH_REPLAY", u"Watch Video Replay?"), u"REPLAY", PromptButtons::YesNo);
  } else {
    leaveRace();
  }
}

void GameCanvas::prepareReplay() {
  if (sceneGUI_) {
    for (PageObject* child : sceneGUI_->children()) child->visible = nameHas(child->name, u"Media") ? 1 : 0;
  }
  startReplay();
  redrawHud();
  resume();
}

void GameCanvas::startReplay() {
  if (replay_) replay_->startPlayback(app_.raceClock);
  raceRunning_ = true;
}

void GameCanvas::recordScore() {
  if (scoreWritten_) return;
  scoreWritten_ = true;
  os::WString vehicle = vehicleName_;
  std::replace(vehicle.begin(), vehicle.end(), u'_', u' ');
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  const os::WString date =
      local ? os::format(u"%04d/%02d/%02d", local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) : os::WString();
  auto record = makeRaceScore(trackName_, app_.playerName(), vehicle, date, vehicle_ ? vehicle_->finishTime : 0, 0);
  addRaceScore(*record, 6, app_.filePrefix(), scoreFolder());
  keepGhost(record->time);
}

void GameCanvas::leaveRace() {
  suspend();
  loaded_ = false;
  if (app_.raceResult == 1) {
    recordScore();
    app_.relaunch(app_.handle(), u"ARG:scoreboard");
  } else {
    app_.relaunch(app_.handle(), u"ARG:intro");
  }
}
