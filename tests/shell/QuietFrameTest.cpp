// Quiet frames: a running page that would show nothing new draws and presents nothing,
// every change to what it shows makes the next frame draw, animations keep their own
// pace through the frames that draw nothing, and the screen after idle frames is the
// page's picture.
#include <functional>
#include <set>

#include "PageTestFixture.h"

#include "gui/PageCaches.h"
#include "gui/Texture.h"
#include "platform/Screen.h"
#include "platform/System.h"

namespace {

std::vector<uint8_t> screen() {
  std::vector<uint8_t> rgb;
  int32_t width = 0, height = 0;
  os::captureScreen(rgb, width, height);
  return rgb;
}

class QuietFrameTest : public PageTest {
 protected:
  // The demonstration page running as the menus run, its two animated sprites hidden
  // unless asked for.
  void start(bool animated = false) {
    canvas().suspend();
    ASSERT_TRUE(load());
    sprite(u"sptAnimA")->visible = animated;
    sprite(u"sptAnimB")->visible = animated;
    redraw();  // as a page shows once it is loaded
    canvas().setQuietFrames(true);
    pace(FramePacing::Menu10Fps, 100);
    canvas().resume();
  }
  // The canvas's pacing and the frame interval (ms) it aims at, which frame() waits.
  void pace(FramePacing pacing, uint32_t intervalMs) {
    canvas().setPacing(pacing);
    intervalMs_ = intervalMs;
  }
  // One frame of the main loop, a frame interval after the last; whether it drew.
  bool frame() {
    os::sleep(intervalMs_);
    canvas().run(os::MSG{}, page->main);
    return canvas().frameDrawn();
  }

  uint32_t intervalMs_ = 100;
};

}  // namespace

TEST_F(QuietFrameTest, AnIdlePageNeitherDrawsNorPresents) {
  start();
  EXPECT_TRUE(frame());  // the first frame shows the page
  const std::vector<uint8_t> shown = screen();
  // Scribbles on the back buffer stay there: no frame draws over them, and none
  // presents them.
  canvas().backBuffer()->fill(0xFFFFFF, 0, 0, 240, 220);  // the page's main scene
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(frame()) << "frame " << i;
  EXPECT_EQ(guitest::pixel(canvas(), 120, 160), guitest::as565(0xFFFFFF));
  EXPECT_EQ(screen(), shown);
  // An expose draws the page again and presents it.
  canvas().invalidate(false, nullptr);
  guitest::pump();
  EXPECT_NE(guitest::pixel(canvas(), 120, 160), guitest::as565(0xFFFFFF));
  EXPECT_EQ(screen(), shown);
}

TEST_F(QuietFrameTest, EveryChangeToWhatIsShownDrawsTheNextFrame) {
  start();
  frame();
  Texture* yellow = canvas().imageCache().stored(u"yellow.gif");
  Texture* anim = canvas().imageCache().stored(u"anim.gif");
  ASSERT_NE(yellow, nullptr);
  ASSERT_NE(anim, nullptr);
  anim->animated = false;  // stepped by hand below
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"text", [&] { sprite(u"sptTilde")->setText(u"!~"); }},
      {"position", [&] { sprite(u"sptPicture")->x += 3; }},
      {"size", [&] { sprite(u"sptPicture")->height -= 1; }},
      {"hidden", [&] { sprite(u"sptPicture")->visible = false; }},
      {"shown", [&] { sprite(u"sptPicture")->visible = true; }},
      {"pressed", [&] { sprite(u"btnLower")->status = 1; }},
      {"colour", [&] { sprite(u"btnUpper")->colour = 0x123456; }},
      {"text colour", [&] { sprite(u"sptStatus")->textColour = 0x00FFFF; }},
      {"texture swapped", [&] { sprite(u"sptPicture")->texture = yellow; }},
      {"animation shown", [&] { sprite(u"sptPicture")->texture = anim; }},
      {"its picture changed", [&] { anim->setFrame(2); }},
      {"scene shown", [&] { canvas().findScene(u"sceneOverlay")->visible = true; }},
      {"scene moved", [&] { canvas().findScene(u"sceneOverlay")->y -= 10; }},
      {"scene colour", [&] { canvas().findScene(u"sceneOverlay")->backgroundColour = 0x402000; }},
      {"focus", [&] { static_cast<SpriteScene*>(canvas().findScene(u"sceneMain"))->focusedSprite = sprite(u"btnHot"); }},
      {"tip held", [&] { guiState().tipShown = true; }},
      {"labels switched", [&] { guiState().labelSet = 1; }},
      {"invalidated", [&] { content().invalidate(); }},
      {"page loaded", [&] { ASSERT_TRUE(load()); }},
  };
  for (const Change& change : changes) {
    EXPECT_FALSE(frame()) << "before " << change.what;
    change.make();
    EXPECT_TRUE(frame()) << change.what;
  }
  guiState().tipShown = false;
}

TEST_F(QuietFrameTest, TheScreenAfterIdleFramesIsThePagesPicture) {
  start();
  frame();
  sprite(u"sptTilde")->setText(u"~~~");
  sprite(u"btnLower")->status = 1;
  for (int i = 0; i < 6; ++i) frame();
  const std::vector<uint8_t> afterIdle = screen();
  // The same page drawn whole and presented by a redraw of the suspended canvas.
  canvas().suspend();
  canvas().backBuffer()->fill(0xFFFFFF, 0, 0, 240, 220);  // the page's main scene
  canvas().refresh();
  EXPECT_EQ(screen(), afterIdle);
}

TEST_F(QuietFrameTest, AnAnimationKeepsItsPaceAndTheScreenShowsWhatDrawingEveryFrameShows) {
  // The same frames with every frame drawn, then quiet: the animation shows the same
  // pictures at the same frames and the screen is the same after every frame, while the
  // quiet run skips the frames between the animation's steps (a tenth of a second each,
  // at 40 frames per second) and draws only the rows of its steps.
  struct Run {
    std::vector<int> pictures;
    std::vector<std::vector<uint8_t>> screens;
    int drawn = 0, partly = 0;
  };
  auto play = [&](bool quiet) {
    Run run;
    start(true);
    canvas().setQuietFrames(quiet);
    pace(FramePacing::Race40Fps, 25);  // frames four times as often as the animation steps
    Texture* anim = canvas().imageCache().stored(u"anim.gif");
    EXPECT_NE(anim, nullptr);
    for (int i = 0; i < 12 && anim; ++i) {
      run.drawn += frame();
      run.partly += canvas().frameDrawn() && canvas().framePartial();
      run.pictures.push_back(anim->currentFrame);
      run.screens.push_back(screen());
    }
    return run;
  };
  const Run everyFrame = play(false), quiet = play(true);
  EXPECT_EQ(quiet.pictures, everyFrame.pictures);
  EXPECT_EQ(std::set<int>(quiet.pictures.begin(), quiet.pictures.end()).size(), 3u);  // it went round
  for (size_t i = 0; i < quiet.screens.size(); ++i) EXPECT_TRUE(quiet.screens[i] == everyFrame.screens[i]) << i;
  // A step draws twice (the sprite drawn after the first one that shares its picture
  // shows the step a frame early); the frames between steps drew nothing.
  EXPECT_LE(quiet.drawn, 8);
  EXPECT_GE(quiet.partly, 2);       // and its steps drew only their rows
}
