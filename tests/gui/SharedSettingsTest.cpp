// One settings file for every screen shape: the options page of each shape shows what
// another shape's page saved and saves into the same file (its own variant untouched),
// and what an older game saved in one shape's variant is taken into that file once.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "PageTestFixture.h"
#include "data/Data.h"
#include "gui/SharedSettings.h"

namespace {

// The plain page is the settings file; each variant is drawn elsewhere and names it.
// sound: the group's choice (0 on, 1 off); ghost: the box's status.
std::string optionsPage(const char* settingsFile, int x, int sound = 0, int ghost = 1) {
  std::string setting = settingsFile ? std::string(", settingsFile:") + settingsFile : std::string();
  const std::string at = std::to_string(x);
  const auto box = [&](const char* name, int y, const char* group, int status) {
    return std::string(name) + "=type:Sprite, container:sceneMain, x:" + at + ", y:" + std::to_string(y) +
           ", width:12, height:12, GUIType:checkbox, " + group + "persistent:1, status:" + std::to_string(status) +
           ", color:(50;50;50)\n";
  };
  return "# Options\n"
         "page=type:PageSetting, defaultTextSize:12" + setting + "\n"
         "sceneMain=type:SceneSprite, width:240, height:220, bkgColor:(0;0;64)\n"
         "grpSound=GUIType:checkboxGroup, selected:" + std::to_string(sound) + "\n" +
         box("chkOn", 20, "group:grpSound, ", sound == 0) + box("chkOff", 40, "group:grpSound, ", sound == 1) +
         box("chkGhost", 60, "", ghost);
}

void age(const std::string& path, time_t secondsAgo) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - secondsAgo;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class SharedSettingsTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_TRUE(guitest::writeFile(folder + "opts.properties", optionsPage(nullptr, 10)));
    ASSERT_TRUE(guitest::writeFile(folder + "opts_L.properties", optionsPage("opts.properties", 100)));
    ASSERT_TRUE(guitest::writeFile(folder + "opts_S.properties", optionsPage("opts.properties", 60)));
  }
  void TearDown() override {
    setScreenLayout(ScreenLayout::Portrait);
    PageTest::TearDown();
  }
  void loadAs(ScreenLayout layout) {
    setScreenLayout(layout);
    ASSERT_TRUE(canvas().loadPage(guitest::gameFolder(folder), u"opts.properties", true, true));
  }
  // The sound group's choice and the ghost box as the page shows them.
  std::string shown() {
    return std::to_string(content().groupSelection(u"grpSound")) + " " + std::to_string(sprite(u"chkOn")->status) +
           std::to_string(sprite(u"chkOff")->status) + " " + std::to_string(sprite(u"chkGhost")->status);
  }
};

}  // namespace

TEST_F(SharedSettingsTest, EveryShapesPageShowsAndSavesTheSameSettings) {
  const std::string landscape = guitest::readFile(folder + "opts_L.properties");
  loadAs(ScreenLayout::Landscape);
  EXPECT_EQ(sprite(u"chkOn")->x, 100) << "the landscape page is drawn from its own variant";
  tapSprite(u"chkOff");
  tapSprite(u"chkGhost");
  EXPECT_EQ(shown(), "1 01 0");
  EXPECT_EQ(guitest::readFile(folder + "opts_L.properties"), landscape) << "the variant is never written";
  TemplateFile saved;
  saved.load(guitest::gameFolder(folder), u"opts.properties");
  EXPECT_EQ(saved.getInt(u"grpSound", u"selected", -1), 1);
  EXPECT_EQ(saved.getInt(u"chkGhost", u"status", -1), 0);
  EXPECT_EQ(saved.getInt(u"chkOn", u"x", -1), 10) << "the shared file keeps its own layout";

  for (ScreenLayout layout : {ScreenLayout::Portrait, ScreenLayout::Square}) {
    SCOPED_TRACE(layoutSuffix(layout));
    loadAs(layout);
    EXPECT_EQ(shown(), "1 01 0");
  }
  // A choice made on the square page is what the landscape page shows next.
  tapSprite(u"chkOn");
  loadAs(ScreenLayout::Landscape);
  EXPECT_EQ(shown(), "0 10 0");
}

TEST_F(SharedSettingsTest, WhatOneShapeSavedBeforeIsTakenIntoTheSharedFileOnce) {
  const os::WString gameFolder = guitest::gameFolder(folder);
  // An older game saved sound off on the square page, then the ghost off on the
  // landscape page, after the plain file was last written.
  const std::string square = optionsPage("opts.properties", 60, 1, 1);
  const std::string landscape = optionsPage("opts.properties", 100, 1, 0);
  ASSERT_TRUE(guitest::writeFile(folder + "opts_S.properties", square));
  ASSERT_TRUE(guitest::writeFile(folder + "opts_L.properties", landscape));
  age(folder + "opts.properties", 300);
  age(folder + "opts_S.properties", 200);
  age(folder + "opts_L.properties", 100);

  EXPECT_TRUE(adoptShapeSettings(gameFolder, u"opts.properties"));
  TemplateFile shared;
  shared.load(gameFolder, u"opts.properties");
  EXPECT_EQ(shared.getInt(u"grpSound", u"selected", -1), 1);
  EXPECT_EQ(shared.getInt(u"chkGhost", u"status", -1), 0) << "the newest variant wins";
  // Once taken over, the shared file is the newest: nothing happens again.
  EXPECT_FALSE(adoptShapeSettings(gameFolder, u"opts.properties"));

  // A variant newer but holding the same values (the files as installed) changes nothing.
  const std::string now = guitest::readFile(folder + "opts.properties");
  age(folder + "opts.properties", 400);
  ASSERT_TRUE(guitest::writeFile(folder + "opts_P.properties", now));
  EXPECT_FALSE(adoptShapeSettings(gameFolder, u"opts.properties"));

  loadAs(ScreenLayout::Landscape);
  EXPECT_EQ(shown(), "1 01 0");
}
