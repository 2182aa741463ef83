// The race page on the generated content: start builds track, vehicle, arch, shadow and
// smoke into the 3D scene; the countdown runs 3, 2, 1, GO, quickly after a press during
// the fly-in; the camera views look ahead or back and the decoration window follows;
// frames draw a lit picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "engine3d/Group3D.h"
#include "gui/Page3D.h"
#include "gui/Sprite.h"
#include "image/Image.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "race/RaceTime.h"
#include "RaceApp.h"
#include "shell/Display.h"
#include "shell/SystemServices.h"

namespace {

class RacePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
      GTEST_FAIL() << "the generated content is missing (build the content target)";
    app = &sharedRaceApp();
    canvas = new GameCanvas(*app, true);
    app->addChildAt(canvas, 0, 0, 240, 320);
    canvas->start(0, 0);
    canvas->resume();  // as the application does: frames time from here
  }
  void TearDown() override {
    app->removeChild(canvas);
    delete canvas;
  }
  // A fresh race page, as a new race process would have.
  void restart() {
    TearDown();
    SetUp();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      os::sleep(25);
      canvas->runFrame();
    }
  }
  RaceApp* app = nullptr;
  GameCanvas* canvas = nullptr;
};

TEST_F(RacePage, StartBuildsTheRaceIntoTheScene) {
  ASSERT_TRUE(canvas->loaded());
  RaceTrack& track = canvas->track();
  EXPECT_GT(track.n, 100);
  EXPECT_EQ(canvas->trackName(), u"Alberta");
  EXPECT_EQ(canvas->vehicleName(), u"Cheetah");
  auto* scene = static_cast<Scene3DPage*>(canvas->findScene(u"scene3D"));
  ASSERT_NE(scene, nullptr);
  for (const char16_t* name : {u"grpTrack", u"checkpoint", u"shadow", u"fume", u"Cheetah"})
    EXPECT_NE(scene->findObject(name), nullptr) << os::toUtf8(name);
  ASSERT_NE(canvas->vehicle(), nullptr);
  // Placed half-way between sections n - 1 and 0 on the start straight: the settling
  // update may already count it at section 0 (the two centres are equally far).
  EXPECT_TRUE(canvas->vehicle()->section == track.n - 1 || canvas->vehicle()->section == 0);
  EXPECT_EQ(canvas->vehicle()->lapsRemaining, 2);
  EXPECT_EQ(canvas->view(), -1);
  EXPECT_NE(scene->renderer, nullptr);
  EXPECT_EQ(track.checkpoint[4], 0);
  EXPECT_FALSE(track.decorations.empty());
  // The track template's strips narrowed the borders it declares (-3..3 or inside).
  EXPECT_GE(track.borderLeft, -3);
  EXPECT_LE(track.borderRight, 3);
  // Settings: the default sensitivity entry is the middle one.
  EXPECT_FLOAT_EQ(canvas->sensitivity(), 1.5f);
}

TEST_F(RacePage, CountdownShowsThreeTwoOneThenGoAndStartsTheRace) {
  // Without a press the six one-second ticks run as ever: two silent, 3, 2, 1, GO, large
  // on their plate; the navigator stays empty.
  Sprite* count = canvas->findSprite(u"txtCountdown");
  Sprite* navigator = canvas->findSprite(u"sptNavigator");
  ASSERT_NE(count, nullptr);
  ASSERT_NE(navigator, nullptr);
  const char16_t* expected[] = {u"", u"", u"3", u"2", u"1", u"GO"};
  for (int tick = 0; tick < 6; ++tick) {
    EXPECT_FALSE(canvas->raceRunning()) << tick;
    EXPECT_EQ(canvas->view(), -1) << tick;  // the fly-in stays
    canvas->onTick(1.0f);
    EXPECT_EQ(count->text(), os::WString(expected[tick])) << tick;
    EXPECT_EQ(bool(count->visible), tick >= 2) << tick;
    EXPECT_EQ(navigator->text(), u"") << tick;
  }
  EXPECT_FALSE(canvas->quickStart());
  EXPECT_TRUE(canvas->raceRunning());
  EXPECT_EQ(canvas->view(), 0);
  EXPECT_FLOAT_EQ(app->raceClock, 0.0f);
  EXPECT_EQ(canvas->findSprite(u"txtLap")->text(), u"Lap 1/2");
  frames(8);
  EXPECT_GT(app->raceClock, 0.0f);
  EXPECT_TRUE(count->visible);  // GO stays for the race's first second
  while (app->raceClock < 1.05f) frames(1);
  EXPECT_FALSE(count->visible);
  // The clock follows the race to the hundredth, frame by frame.
  EXPECT_EQ(canvas->findSprite(u"sptProgressGauge")->text(), raceTimeText(app->raceClock));
  // The plate sits centred in the upper part of the view, clear of the clock, the lap
  // counter and the exit button.
  Sprite* gauge = canvas->findSprite(u"sptProgressGauge");
  auto* gui = canvas->findScene(u"sceneGUI");
  EXPECT_NEAR(count->x + count->width / 2, gui->width / 2, 1);
  EXPECT_LT(count->y + count->height, gauge->y);
  EXPECT_GT(count->y, canvas->findSprite(u"txtLap")->y + canvas->findSprite(u"txtLap")->height);
}

TEST_F(RacePage, APressDuringTheFlyInSkipsToAQuickCountdown) {
  enum class Press { Key, Tap };
  struct Case {
    const char* what;
    Press press;
    uint32_t key;
  } cases[] = {{"Enter", Press::Key, os::VK_RETURN},
               {"Space", Press::Key, os::VK_SPACE},
               {"action", Press::Key, os::VK_ACTION},
               {"tap", Press::Tap, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Sprite* count = canvas->findSprite(u"txtCountdown");
    canvas->onTick(1.0f);  // one silent tick of the fly-in has gone by
    ASSERT_EQ(canvas->view(), -1);
    if (c.press == Press::Key) {
      canvas->onKey(os::WM_KEYDOWN, c.key);
      canvas->onKey(os::WM_KEYUP, c.key);
    } else {
      canvas->onMouseMessage(canvas, os::WM_LBUTTONUP, 0, 120, 160);
    }
    EXPECT_TRUE(canvas->quickStart());
    EXPECT_EQ(canvas->view(), 0);  // straight behind the car, no flight there
    EXPECT_EQ(count->text(), u"3");
    std::vector<os::WString> shown{count->text()};
    int frame = 0;
    for (; frame < 60 && !canvas->raceRunning(); ++frame) {
      frames(1);
      canvas->onTick(1.0f);  // the once-a-second ticks leave the quick count alone
      if (count->text() != shown.back()) shown.push_back(count->text());
    }
    EXPECT_TRUE(canvas->raceRunning());
    EXPECT_LE(frame, 48);  // GO within 1.2 s of the press
    EXPECT_EQ(shown, (std::vector<os::WString>{u"3", u"2", u"1", u"GO"}));
    EXPECT_EQ(canvas->view(), 0);
  }
}

TEST_F(RacePage, KeyUpsAndPressesAfterGoDoNothing) {
  // The menu's Enter let go on the race page is no press.
  canvas->onKey(os::WM_KEYUP, os::VK_RETURN);
  canvas->onMouseMessage(canvas, os::WM_LBUTTONDOWN, 0, 120, 160);
  EXPECT_FALSE(canvas->quickStart());
  EXPECT_EQ(canvas->view(), -1);
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);
  ASSERT_TRUE(canvas->raceRunning());
  canvas->chooseView(3);
  const int countdown = canvas->countdown();
  for (uint32_t key : {os::VK_RETURN, os::VK_SPACE, os::VK_ACTION}) {
    canvas->onKey(os::WM_KEYDOWN, key);
    canvas->onKey(os::WM_KEYUP, key);
  }
  canvas->onMouseMessage(canvas, os::WM_LBUTTONUP, 0, 120, 160);
  EXPECT_FALSE(canvas->quickStart());
  EXPECT_EQ(canvas->view(), 3);
  EXPECT_EQ(canvas->countdown(), countdown);
}

TEST_F(RacePage, CCyclesTheSevenCameraViewsOfARunningRace) {
  canvas->onKey(os::WM_KEYDOWN, 'C');  // the countdown keeps its view
  canvas->onKey(os::WM_KEYUP, 'C');
  EXPECT_EQ(canvas->view(), -1);
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);
  ASSERT_EQ(canvas->view(), 0);
  const int expected[] = {1, 2, 3, 4, 5, 6, 0, 1};
  for (int want : expected) {
    canvas->onKey(os::WM_KEYDOWN, 'C');
    canvas->onKey(os::WM_KEYDOWN, 'C');  // a held key's repeat changes nothing
    canvas->onKey(os::WM_KEYUP, 'C');
    EXPECT_EQ(canvas->view(), want);
    frames(2);  // every view draws
  }
  // The key leaves the steering alone: C is no arrow.
  EXPECT_EQ(canvas->keyMask(), 0u);
}

TEST_F(RacePage, LookingBackFlipsTheWindowAndMovesDecorationsBehind) {
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);
  frames(40);
  EXPECT_TRUE(canvas->lookingForward());
  const int n = canvas->track().n;
  auto ahead = [&](int section) {
    const int T = canvas->vehicle()->travelled;
    int d = ((section - T) % n + n) % n;
    return d < n / 2;
  };
  int aheadCount = 0;
  for (auto& d : canvas->track().decorations) aheadCount += ahead(d.placement.section);
  EXPECT_GT(aheadCount, int(canvas->track().decorations.size()) * 3 / 4);
  canvas->chooseView(4);  // in front of the vehicle, looking back at it
  frames(60);
  EXPECT_FALSE(canvas->lookingForward());
  aheadCount = 0;
  for (auto& d : canvas->track().decorations) aheadCount += ahead(d.placement.section);
  EXPECT_LT(aheadCount, int(canvas->track().decorations.size()) / 4);
  canvas->chooseView(0);
  frames(60);
  EXPECT_TRUE(canvas->lookingForward());
}

TEST_F(RacePage, PortraitChaseViewHasNoOffsetAndFramesDrawALitScene) {
  auto* scene = static_cast<Scene3DPage*>(canvas->findScene(u"scene3D"));
  ASSERT_NE(scene->camera, nullptr);
  canvas->chooseView(0);
  ASSERT_EQ(deviceFacts().layout, ScreenLayout::Portrait);
  EXPECT_EQ(scene->camera->offset(), (Vector3{0, 0, 0}));
  EXPECT_EQ(scene->camera->followMode(), Camera::kFollowChase);
  canvas->chooseView(6);
  EXPECT_EQ(scene->camera->followMode(), Camera::kFollowLoose);
  EXPECT_EQ(scene->camera->callback(), static_cast<CameraCallback*>(&canvas->raceCamera()));
  canvas->chooseView(0);
  frames(10);
  Image* picture = canvas->backBuffer();
  ASSERT_NE(picture, nullptr);
  std::set<uint32_t> colours;
  for (int y = 0; y < 240; y += 2)
    for (int x = 0; x < 240; x += 2) colours.insert(picture->getPixel(x, y));
  EXPECT_GT(colours.size(), 200u);
}

TEST_F(RacePage, TheReplayBeginsOnBlack) {
  // Whatever the race showed (the views look at sky, snow, trees or the car), the fade
  // before the replay ends on one colour, black, over the whole picture.
  struct Case {
    int view;
    int framesBefore;
  } cases[] = {{0, 10}, {3, 40}, {6, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    canvas->chooseView(c.view);
    frames(c.framesBefore);
    Image* picture = canvas->backBuffer();
    ASSERT_NE(picture, nullptr);
    std::set<uint32_t> before, after;
    for (int y = 0; y < picture->height(); y += 3)
      for (int x = 0; x < picture->width(); x += 3) before.insert(picture->getPixel(x, y));
    ASSERT_GT(before.size(), 50u) << "a race picture to fade";
    const uint32_t start = os::getTickCount();
    canvas->restartPlayback(0);
    EXPECT_GE(os::getTickCount() - start, 2000u);  // a fade the player sees, not a cut
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) after.insert(picture->getPixel(x, y));
    EXPECT_EQ(after, std::set<uint32_t>{0x000000u});
    EXPECT_EQ(GameCanvas::kReplayFadeColour, 0x000000u);
  }
}

}  // namespace

namespace {

TEST_F(RacePage, FrameRateButtonTogglesTheUnlimitedTimer) {
  Sprite* fps = canvas->findSprite(u"fpsButton");
  ASSERT_NE(fps, nullptr);
  EXPECT_EQ(canvas->pacing(), FramePacing::Race40Fps);
  canvas->page().setFocusedWidget(fps);
  canvas->onMouseMessage(canvas, os::WM_LBUTTONDOWN, 0, 0, 0);  // only the release acts
  EXPECT_EQ(canvas->pacing(), FramePacing::Race40Fps);
  canvas->onMouseMessage(canvas, os::WM_LBUTTONUP, 0, 0, 0);
  EXPECT_EQ(canvas->pacing(), FramePacing::RaceUnpaced);
  canvas->onMouseMessage(canvas, os::WM_LBUTTONUP, 0, 0, 0);
  EXPECT_EQ(canvas->pacing(), FramePacing::Race40Fps);
  canvas->page().setFocusedWidget(nullptr);  // no focused widget: nothing happens
  canvas->onMouseMessage(canvas, os::WM_LBUTTONUP, 0, 0, 0);
  EXPECT_EQ(canvas->pacing(), FramePacing::Race40Fps);
}

}  // namespace
