// Which behaviour a menu page gets is decided by its whole template name: a page whose
// name merely contains a known page's name (TrackMenuBack, discover, background) is a
// plain page, and so is a page whose template could not be read; neither takes over
// the other page's choice, version line or scrolling, nor rewrites its own file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MenuTestSupport.h"
#include "platform/Text.h"

namespace {

// Everything the chooser, cover and about pages would touch, on one page.
const char kEveryObject[] =
    "sceneSelected=3\n"
    "vehicleSelected=3\n"
    "SceneGUI=type:SceneSprite\n"
    "sptVersion=type:Sprite, container:SceneGUI, x:0, y:300, width:236, height:16\n"
    "txtTrackName=type:Sprite, container:SceneGUI, x:30, y:172, width:180, height:22\n"
    "txtVehicleName=type:Sprite, container:SceneGUI, x:30, y:212, width:180, height:22\n"
    "scenePrompt=type:SceneSprite, x:100, y:200, width:100, height:20\n";

const char kOtherPage[] = "SceneGUI=type:SceneSprite\n";

enum class Kind { Plain, Track, Vehicle, Cover, About };

}  // namespace

TEST_F(MenuTest, APageIsKnownByItsWholeName) {
  struct Case {
    const char16_t* name;
    Kind kind;
  } cases[] = {
      {u"KS.TrackMenu.properties", Kind::Track},    {u"KS.TrackMenuBack.properties", Kind::Plain},
      {u"KS.OldTrackMenu.properties", Kind::Plain}, {u"KS.VehicleMenu.properties", Kind::Vehicle},
      {u"KS.VehicleMenu2.properties", Kind::Plain}, {u"KS.cover.properties", Kind::Cover},
      {u"KS.discover.properties", Kind::Plain},     {u"KS.back.properties", Kind::About},
      {u"KS.background.properties", Kind::Plain},   {u"KS.TrackMenu.properties.bak", Kind::Plain},
      {u"XX.TrackMenu.properties", Kind::Plain},    {u"KS.settings.properties", Kind::Plain},
  };
  write("KS.other.properties", kOtherPage);
  for (const Case& c : cases) {
    const std::string file = os::toUtf8(c.name);
    write(file, kEveryObject);
    app->levelIndex = 0;
    app->racerIndex = 0;
    ASSERT_TRUE(load(c.name)) << file;
    EXPECT_EQ(app->levelIndex, c.kind == Kind::Track ? 3 : 0) << file;
    EXPECT_EQ(sprite(u"txtTrackName")->text(), c.kind == Kind::Track ? u"Newfoundland" : u"") << file;
    EXPECT_EQ(app->racerIndex, c.kind == Kind::Vehicle ? 3 : 0) << file;
    EXPECT_EQ(sprite(u"txtVehicleName")->text(), c.kind == Kind::Vehicle ? u"Pyrostar" : u"") << file;
    EXPECT_EQ(sprite(u"sptVersion")->text(), c.kind == Kind::Cover ? u"Version 1.1 " : u"") << file;
    runFrames(3);
    EXPECT_EQ(canvas->findScene(u"scenePrompt")->x < 100, c.kind == Kind::About) << file;

    // Leaving writes a chooser's choice back into its own file, and touches no other.
    app->levelIndex = 5;
    app->racerIndex = 5;
    ASSERT_TRUE(load(u"KS.other.properties"));
    const std::string saved = guitest::readFile(folder + "GUI/" + file);
    EXPECT_EQ(saved.find("sceneSelected=5") != std::string::npos, c.kind == Kind::Track) << file;
    EXPECT_EQ(saved.find("vehicleSelected=5") != std::string::npos, c.kind == Kind::Vehicle) << file;
    if (c.kind != Kind::Track && c.kind != Kind::Vehicle) {
      EXPECT_EQ(saved, kEveryObject) << file;
    }
  }
}

TEST_F(MenuTest, APageThatCouldNotBeReadIsAPlainPage) {
  // The chooser's template is missing: leaving the failed page must not write its
  // choice anywhere, least of all over the page read before it.
  write("KS.other.properties", kOtherPage);
  ASSERT_TRUE(load(u"KS.other.properties"));
  EXPECT_FALSE(load(u"KS.VehicleMenu.properties"));
  EXPECT_FALSE(load(u"KS.TrackMenu.properties"));
  write("KS.next.properties", kOtherPage);
  ASSERT_TRUE(load(u"KS.next.properties"));
  EXPECT_EQ(guitest::readFile(folder + "GUI/KS.other.properties"), kOtherPage);
  EXPECT_FALSE(std::filesystem::exists(folder + "GUI/KS.VehicleMenu.properties"));
  EXPECT_FALSE(std::filesystem::exists(folder + "GUI/KS.TrackMenu.properties"));
}
