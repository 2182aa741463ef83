// The welcome note of the main menu: once per start of the game, after the curtain has
// opened, until "Don't show again" is ticked. A start spans several page runs (menus,
// race, menus again), which hand "already shown" on to each other; a key pressed while
// the curtain opens goes to the note, not to the page beneath it.
#include <gtest/gtest.h>

#include <string>

#include "MenuTestSupport.h"
#include "platform/Handover.h"

namespace {

std::string introPage(bool ticked) {
  return std::string(
             "SceneGUI=type:SceneSprite, navigationMode:1\n"
             "btnRace=type:Sprite, container:SceneGUI, GUIType:hyperlink, href:KS.other.properties, x:45, y:180, "
             "width:150, height:26, defaultFocus:1\n"
             "sptCover1=type:Sprite, container:SceneGUI, x:0, y:0, width:120, height:320\n"
             "sptCover2=type:Sprite, container:SceneGUI, x:120, y:0, width:120, height:320\n"
             "sceneGAPI=type:SceneSprite, x:20, y:100, width:200, height:116, navigationMode:1\n"
             "chkNoMore=type:Sprite, container:sceneGAPI, GUIType:checkbox, status:") +
         (ticked ? "1" : "0") +
         ", x:8, y:90, width:118, height:18\n"
         "btnCloseGAPIMsg=type:Sprite, container:sceneGAPI, GUIType:button, x:132, y:88, width:60, height:24, "
         "defaultFocus:1\n";
}

const char kOtherPage[] = "SceneGUI=type:SceneSprite\n";

// How the menu run showing the intro was reached.
enum class Reached {
  NewStart,      // the player started the game
  SameRun,       // back to the main menu within the same menu run
  AfterARace,    // menus, a race run, menus again, all of one start
};

}  // namespace

class WelcomeNoteTest : public MenuTest {
 protected:
  // The next page run of the same process (one-process hosts) or a relaunched process:
  // what this run handed over is what the next one takes over.
  void nextRun() {
    os::detail::passHandoverInProcess();
    TearDown();
    SetUp();
  }
  // Nothing handed over: the game as the player starts it.
  void newStart() {
    os::detail::passHandoverInProcess();
    os::detail::passHandoverInProcess();
    TearDown();
    SetUp();
  }
  // Shows the intro page and lets its curtain open; whether the note is up then.
  bool visitIntro(bool ticked) {
    write("KS.intro.properties", introPage(ticked));
    write("KS.other.properties", kOtherPage);
    EXPECT_TRUE(load(u"KS.other.properties"));
    EXPECT_TRUE(load(u"KS.intro.properties"));
    EXPECT_FALSE(canvas->findScene(u"sceneGAPI")->visible) << "never over the opening curtain";
    runFrames(12);
    EXPECT_TRUE(canvas->curtainOpen());
    return canvas->findScene(u"sceneGAPI")->visible;
  }
};

TEST_F(WelcomeNoteTest, OncePerStartOfTheGameUntilTicked) {
  struct Visit {
    Reached reached;
    bool ticked;
    bool noteShown;
  } visits[] = {
      {Reached::NewStart, false, true},    {Reached::SameRun, false, false}, {Reached::AfterARace, false, false},
      {Reached::SameRun, false, false},    {Reached::NewStart, false, true}, {Reached::AfterARace, false, false},
      {Reached::NewStart, true, false},    {Reached::NewStart, false, true},
  };
  int i = 0;
  for (const Visit& v : visits) {
    SCOPED_TRACE(i++);
    if (v.reached == Reached::NewStart) newStart();
    if (v.reached == Reached::AfterARace) {
      nextRun();
      MenuCanvas::carryWelcomeNote();  // the race run passes it on
      nextRun();
    }
    EXPECT_EQ(visitIntro(v.ticked), v.noteShown);
    if (v.noteShown) {
      EXPECT_NE(os::detail::handoverEnvironmentEntry().find("welcome=shown"), std::string::npos);
      tapSprite(u"btnCloseGAPIMsg");
      EXPECT_FALSE(canvas->findScene(u"sceneGAPI")->visible);
    }
  }
  newStart();
}

TEST_F(WelcomeNoteTest, AKeyWhileTheCurtainOpensAnswersTheNote) {
  newStart();
  write("KS.intro.properties", introPage(false));
  write("KS.other.properties", kOtherPage);
  ASSERT_TRUE(load(u"KS.intro.properties"));
  runFrames(1);
  ASSERT_FALSE(canvas->curtainOpen());
  guitest::press(os::VK_RETURN);  // meant for the note: its OK, not the page's Race
  guitest::pump();
  EXPECT_TRUE(canvas->curtainOpen());
  EXPECT_FALSE(canvas->findScene(u"sceneGAPI")->visible);
  runFrames(12);
  EXPECT_EQ(canvas->pageName(), u"KS.intro.properties");
  EXPECT_EQ(canvas->pendingPage(), nullptr);
  EXPECT_FALSE(canvas->findScene(u"sceneGAPI")->visible);
  newStart();
}
