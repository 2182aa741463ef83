// Races against the ghost on the race page, with the score list and ghosts in a folder
// of the test's own: a first finished race leaves its ghost; the next race on the track
// shows a see-through ghost car in the drawn window and a split at every checkpoint,
// ahead or behind by the seconds that separate the runs; a slower race leaves the ghost
// file as it was, a faster one replaces it; a corrupt or cut ghost file gives a normal
// race without a ghost; frames with the ghost on screen allocate nothing.
//
// The vehicle drives on the autopilot, the only steady driver today's tracks have; the
// runs differ by how long the player waits after GO before letting it drive, which the
// race clock counts like any other lost time. The page's race exit is the test's own:
// it notes the finish box instead of showing one and never relaunches the process.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "TestFolder.h"
#include "engine3d/Group3D.h"
#include "gui/Page3D.h"
#include "gui/Sprite.h"
#include "image/Image.h"
#include "platform/PngWriter.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "race/GhostRun.h"
#include "race/RaceScore.h"
#include "RaceApp.h"

namespace {

// Prompts that are noted, never shown.
class NotedPrompts : public RacePrompts {
 public:
  void showMessage(Canvas&, os::WStringView text, os::WStringView id, PromptButtons) override {
    lastText = os::WString(text);
    lastId = os::WString(id);
  }
  void closeMessage(Canvas&) override {}
  bool isMessageShowing(const Canvas&) const override { return false; }
  os::WString messageId(const Canvas&) const override { return lastId; }
  os::WString lastText, lastId;
};

// The race page with the test's own race exit: prompts are noted, and the race is never
// left (no relaunch).
class NotedRace : public GameCanvas {
 public:
  NotedRace(Application& app, bool backBuffer) : NotedRace(app, backBuffer, new NotedPrompts) {}
  void finishRace(int) override {}
  void leaveRace() override {}
  const os::WString& lastText() const { return noted_->lastText; }
  const os::WString& lastId() const { return noted_->lastId; }

 private:
  NotedRace(Application& app, bool backBuffer, NotedPrompts* noted)
      : GameCanvas(app, backBuffer, std::unique_ptr<RacePrompts>(noted)), noted_(noted) {}
  NotedPrompts* noted_;  // the page owns it
};

constexpr int kTrack = 2;    // New Brunswick
constexpr int kVehicle = 4;  // Rocky

class GhostRace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
      GTEST_FAIL() << "the generated content is missing (build the content target)";
    ASSERT_TRUE(scratch.valid());
    folder = os::fromUtf8(scratch.path());
    app = &sharedRaceApp();
  }
  void TearDown() override { endRace(); }

  void startRace(int vehicle = kVehicle) {
    endRace();
    canvas = new NotedRace(*app, true);
    canvas->setScoreFolder(folder);
    app->addChildAt(canvas, 0, 0, 240, 320);
    canvas->start(vehicle, kTrack);
    // Every vehicle drives as the common sled here, so that the ghost of one and the
    // race of another keep the same pace.
    canvas->vehicle()->setHandling(VehicleHandling{});
    canvas->resume();
    ASSERT_TRUE(canvas->loaded());
  }
  void endRace() {
    if (canvas == nullptr) return;
    app->removeChild(canvas);
    delete canvas;
    canvas = nullptr;
  }
  // One race frame of 25 ms of race time; drawn frames go through the whole canvas frame,
  // the others skip the drawing (the race itself runs the same either way).
  // True when the frame closed a one-second period (its HUD texts may allocate).
  bool frame(bool drawn) {
    if (drawn) {
      os::sleep(25);
      canvas->runFrame();
    } else {
      canvas->update(0.025f);
      canvas->afterDraw(0.025f);
    }
    tickClock += 0.025f;
    if (tickClock < 1.0f) return false;
    tickClock -= 1.0f;
    canvas->onTick(1.0f);
    return true;
  }
  void countdown() {
    for (int i = 0; i < 6 && !canvas->raceRunning(); ++i) canvas->onTick(1.0f);
  }
  // Waits wait seconds after GO, then lets the autopilot drive until the finish (or the
  // first checkpoint when untilCheckpoint is set). False when it never got there.
  bool drive(float wait, bool untilCheckpoint = false) {
    countdown();
    Vehicle* v = canvas->vehicle();
    for (int i = 0; i < int(wait / 0.025f + 0.5f); ++i) frame(false);
    v->autopilot = true;
    for (int i = 0; i < 40 * 400; ++i) {
      frame(false);
      if (canvas->finished()) return true;
      if (untilCheckpoint && canvas->checkpointsPassed() > 0) return true;
    }
    return false;
  }
  std::string ghostPath() const {
    return scratch.path() + os::toUtf8(ghostFileName(u"KS.", app->tracks[kTrack]));
  }
  std::string fileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testfolder::TestFolder scratch;
  os::WString folder;
  RaceApp* app = nullptr;
  NotedRace* canvas = nullptr;
  float tickClock = 0;
};

os::WString splitText(float difference) {
  char16_t text[16];
  const size_t n = formatSplit(difference, text, 16);
  return os::WString(text, n);
}

TEST_F(GhostRace, FirstRaceLeavesAGhostNextRacesSplitAndKeepOnlyTheBest) {
  // 1. No score list, no ghost: a plain race whose finish is kept as the ghost.
  startRace();
  EXPECT_TRUE(canvas->ghostEnabled());  // the options' default
  EXPECT_FALSE(canvas->hasGhost());
  ASSERT_TRUE(drive(4.0f));
  const float first = canvas->raceTime();
  EXPECT_EQ(canvas->lastId(), u"FINISH_RACE");
  EXPECT_EQ(canvas->lastText().find(u"("), os::WString::npos);  // nothing to compare with
  const std::string ghostAfterFirst = fileBytes(ghostPath());
  ASSERT_FALSE(ghostAfterFirst.empty());
  GhostRun kept;
  ASSERT_TRUE(loadGhost(u"KS.", app->tracks[kTrack], kept, folder));
  EXPECT_FLOAT_EQ(kept.finishTime, first);
  EXPECT_EQ(kept.vehicle, app->vehicles[kVehicle]);
  EXPECT_EQ(int(kept.splits.size()), canvas->laps() * 5);
  EXPECT_FLOAT_EQ(kept.splits.back(), first);
  EXPECT_GT(kept.splits.front(), 4.0f);
  EXPECT_NEAR(float(kept.frames.size()), first / 0.1f + 1, 1.5f);

  // 2. Six more seconds of waiting after GO: the ghost is on the track, the split at the
  // first checkpoint is this run's time there minus the ghost's, shown as "+s.hh" for two
  // seconds, and the slower finish leaves the ghost file as it was.
  startRace();
  ASSERT_TRUE(canvas->hasGhost());
  ASSERT_NE(canvas->ghostModel(), nullptr);
  Sprite* split = canvas->findSprite(u"txtSplit");
  ASSERT_NE(split, nullptr);
  EXPECT_FALSE(split->visible);
  ASSERT_TRUE(drive(10.0f, true));
  const float behind = canvas->ghostRecorder().run().splits.at(0) - kept.splits[0];
  EXPECT_GT(behind, 3.0f);
  EXPECT_FLOAT_EQ(canvas->lastSplit(), behind);
  EXPECT_TRUE(split->visible);
  EXPECT_EQ(split->text(), splitText(behind));
  EXPECT_EQ(split->text()[0], u'+');
  const uint32_t behindColour = split->textColour;
  for (int i = 0; i < 78; ++i) frame(false);
  EXPECT_TRUE(split->visible);
  for (int i = 0; i < 4; ++i) frame(false);
  EXPECT_FALSE(split->visible);  // two seconds on the HUD
  ASSERT_TRUE(drive(0.0f));
  const float second = canvas->raceTime();
  EXPECT_GT(second, first);
  EXPECT_NE(canvas->lastText().find(u"(" + splitText(second - first) + u")"), os::WString::npos)
      << os::toUtf8(canvas->lastText());
  EXPECT_EQ(fileBytes(ghostPath()), ghostAfterFirst);

  // 3. No waiting: ahead at the first checkpoint, "−s.hh" in the other colour, and the
  // faster finish replaces the ghost.
  startRace();
  ASSERT_TRUE(canvas->hasGhost());
  split = canvas->findSprite(u"txtSplit");
  ASSERT_TRUE(drive(0.0f, true));
  const float ahead = canvas->ghostRecorder().run().splits.at(0) - kept.splits[0];
  EXPECT_LT(ahead, -2.0f);
  EXPECT_FLOAT_EQ(canvas->lastSplit(), ahead);
  EXPECT_EQ(split->text(), splitText(ahead));
  EXPECT_EQ(split->text()[0], u'\u2212');
  EXPECT_NE(split->textColour, behindColour);
  ASSERT_TRUE(drive(0.0f));
  const float third = canvas->raceTime();
  EXPECT_LT(third, first);
  EXPECT_NE(canvas->lastText().find(u"(" + splitText(third - first) + u")"), os::WString::npos)
      << os::toUtf8(canvas->lastText());
  ASSERT_TRUE(loadGhost(u"KS.", app->tracks[kTrack], kept, folder));
  EXPECT_FLOAT_EQ(kept.finishTime, third);
  EXPECT_NE(fileBytes(ghostPath()), ghostAfterFirst);
}

TEST_F(GhostRace, BadGhostFilesGiveANormalRaceAndTheNextBestReplacesThem) {
  struct Case {
    const char* what;
    void (*spoil)(std::string& bytes);
  } cases[] = {
      {"corrupt", [](std::string& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x55); }},
      {"cut", [](std::string& b) { b.resize(b.size() / 2); }},
      {"empty", [](std::string& b) { b.clear(); }},
      {"another version", [](std::string& b) { b[8] = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(scratch.path() + "KS.racescore.txt");
    std::filesystem::remove(ghostPath());
    startRace();
    ASSERT_TRUE(drive(6.0f));
    const float slow = canvas->raceTime();
    std::string bytes = fileBytes(ghostPath());
    ASSERT_FALSE(bytes.empty());
    c.spoil(bytes);
    std::ofstream(ghostPath(), std::ios::binary | std::ios::trunc) << bytes;

    startRace();
    EXPECT_FALSE(canvas->hasGhost());
    EXPECT_EQ(canvas->ghostModel(), nullptr);
    auto* scene = static_cast<Scene3DPage*>(canvas->findScene(u"scene3D"));
    EXPECT_EQ(scene->findObject(u"grpGhost"), nullptr);
    ASSERT_TRUE(drive(0.0f, true));
    EXPECT_FALSE(canvas->findSprite(u"txtSplit")->visible);
    EXPECT_EQ(canvas->lastId(), u"LOADING");  // no other message on the way
    ASSERT_TRUE(drive(0.0f));
    EXPECT_LT(canvas->raceTime(), slow);
    GhostRun kept;
    ASSERT_TRUE(loadGhost(u"KS.", app->tracks[kTrack], kept, folder));
    EXPECT_FLOAT_EQ(kept.finishTime, canvas->raceTime());
  }
}

TEST_F(GhostRace, AGhostWhoseTimeTheScoreListNoLongerHoldsIsNotShown) {
  startRace();
  ASSERT_TRUE(drive(0.0f));
  // The score list cleared: the ghost is stale.
  std::filesystem::remove(scratch.path() + "KS.racescore.txt");
  startRace();
  EXPECT_FALSE(canvas->hasGhost());
  // Another list whose best on the track is some other race.
  addRaceScore(*makeRaceScore(app->tracks[kTrack], u"Ann", u"Rocky", u"2026/12/13", 30.0f, 0), 6, u"KS.", folder);
  startRace();
  EXPECT_FALSE(canvas->hasGhost());
}

std::vector<uint8_t> toRgb(const Image& image) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t c = image.getPixel(x, y);
      rgb.push_back(uint8_t(c >> 16));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c));
    }
  return rgb;
}

TEST_F(GhostRace, TheGhostCarDrivesSeeThroughInsideTheDrawnWindowWithoutAllocating) {
  startRace();
  ASSERT_TRUE(drive(0.0f));
  startRace(7);  // another vehicle than the ghost's
  ASSERT_NE(canvas->ghostModel(), nullptr);
  auto* scene = static_cast<Scene3DPage*>(canvas->findScene(u"scene3D"));
  EXPECT_EQ(scene->findObject(u"grpGhost"), canvas->ghostModel());
  int shadows = 0;
  for (size_t i = 0; i < scene->objectCount(); ++i)
    if (SceneObject* o = scene->objectAt(i); o && o->name == u"shadow") ++shadows;
  EXPECT_EQ(shadows, 1);  // the player's only
  for (auto& material : canvas->ghostModel()->materials) EXPECT_GT(material->transparency, 0);
  // Held at the start, the player sees the ghost leave the drawn window: then it is not
  // drawn at all.
  countdown();
  for (int i = 0; i < 40 * 20; ++i) frame(false);
  EXPECT_FALSE(canvas->ghostModel()->visible);

  // A quarter of a second behind the ghost, the camera sees it ahead.
  startRace(7);
  countdown();
  for (int i = 0; i < 10; ++i) frame(true);
  canvas->vehicle()->autopilot = true;
  for (int i = 0; i < 100; ++i) frame(true);
  canvas->chooseView(2);  // beside and behind: the road ahead shows past the vehicle
  for (int i = 0; i < 60; ++i) frame(true);
  int drawnWithGhost = 0, allocatingFrames = 0;
  for (int i = 0; i < 80; ++i) {
    allocations::startCounting();
    frame(true);
    allocations::stopCounting();
    if (canvas->tickFlag()) continue;
    drawnWithGhost += canvas->ghostModel()->visible ? 1 : 0;
    if (allocations::counted() != 0) ++allocatingFrames;
  }
  EXPECT_EQ(allocatingFrames, 0);
  EXPECT_GT(drawnWithGhost, 70);
  const Vector3 ghostAt = getTranslation(canvas->ghostModel()->placement);
  const Vector3 playerAt = canvas->vehicle()->body.position;
  EXPECT_GT(length(ghostAt - playerAt), 5.0f);
  Image* picture = canvas->backBuffer();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(os::writePng(std::string(KS_BUILD_DIR) + "/ghost_race.png", toRgb(*picture), picture->width(),
                           picture->height()));
  // The same frame without the ghost differs where the ghost is, and only there.
  canvas->drawScenes();
  const std::vector<uint8_t> with = toRgb(*picture);
  canvas->ghostModel()->visible = 0;
  canvas->drawScenes();
  const std::vector<uint8_t> without = toRgb(*picture);
  int changed = 0;
  for (size_t i = 0; i < with.size(); i += 3)
    changed += with[i] != without[i] || with[i + 1] != without[i + 1] || with[i + 2] != without[i + 2];
  EXPECT_GT(changed, 30);
  EXPECT_LT(changed, 240 * 320 / 10);

  // The frame that passes a checkpoint puts the split on the HUD without allocating.
  canvas->ghostModel()->visible = 1;
  int checkpointFrameAllocations = -1;
  bool ticked = false;
  for (int i = 0; i < 40 * 60 && canvas->checkpointsPassed() == 0; ++i) {
    allocations::startCounting();
    ticked = frame(false);
    allocations::stopCounting();
    checkpointFrameAllocations = allocations::counted();
  }
  ASSERT_GT(canvas->checkpointsPassed(), 0);
  EXPECT_TRUE(canvas->findSprite(u"txtSplit")->visible);
  if (!ticked) {
    EXPECT_EQ(checkpointFrameAllocations, 0);
  }
  frame(true);
  ASSERT_TRUE(os::writePng(std::string(KS_BUILD_DIR) + "/ghost_split.png", toRgb(*picture), picture->width(),
                           picture->height()));
}

}  // namespace
