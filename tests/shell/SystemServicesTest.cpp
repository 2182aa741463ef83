// Shell services: wrapping and the sorted listing of real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "image/Image.h"
#include "platform/Files.h"
#include "TestFolder.h"
#include "shell/Display.h"
#include "shell/SystemServices.h"
#include "shell/Window.h"

TEST(SystemServices, WrapBringsValuesIntoRange) {
  EXPECT_EQ(wrap(12, 0, 10), 2);
  EXPECT_EQ(wrap(-3, 0, 10), 7);
  EXPECT_EQ(wrap(5, 0, 10), 5);
  EXPECT_EQ(wrap(10, 0, 10), 0);
  EXPECT_EQ(wrap(2000000001, 0, 10), 1);  // far-off values wrap without looping
}

TEST(SystemServices, ListFilesSortsByCodeUnitsAndSkipsFolders) {
  namespace fs = std::filesystem;
  testfolder::TestFolder scratch;
  ASSERT_TRUE(scratch.valid());
  fs::path folder = scratch.path();
  fs::create_directories(folder / "d_icon.gif");  // a folder: skipped
  for (const char* name : {"b_icon.gif", "C_icon.gif", "a_icon.gif", "other.txt"})
    std::fclose(std::fopen((folder / name).c_str(), "w"));

  std::vector<os::WString> list;
  listFiles(list, os::gamePathFromHost(folder.string()) + u"\\*_icon.gif", true);
  EXPECT_EQ(list, (std::vector<os::WString>{u"C_icon", u"a_icon", u"b_icon"}));

  listFiles(list, os::gamePathFromHost((folder / "missing").string()) + u"\\*.gif", true);
  EXPECT_TRUE(list.empty());
}

namespace {

struct BarWindow : Window {
  explicit BarWindow(const char16_t* title) : Window(title, 0, true) {}
};

bool samePicture(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.getPixel(x, y) != b.getPixel(x, y)) return false;
  return true;
}

}  // namespace

// The bar draws only what changed between updates; whatever the road to a state, the
// picture is the one a single update to that state draws on a fresh page.
TEST(SystemServices, ProgressBarLooksTheSameHoweverItGotThere) {
  DeviceFacts f;
  f.screenWidth = 240;
  f.screenHeight = 320;
  setDeviceFacts(f);
  computeLayout();
  auto* stepped = new BarWindow(u"progress-bar-stepped");
  auto* fresh = new BarWindow(u"progress-bar-fresh");
  ASSERT_TRUE(stepped->create(0, 0, 240, 320));
  ASSERT_TRUE(fresh->create(0, 0, 240, 320));
  ASSERT_NE(stepped->backBuffer(), nullptr);
  ASSERT_NE(fresh->backBuffer(), nullptr);

  struct Step {
    const char16_t* text;
    int from, to, by;  // updates from..to (inclusive) in steps of by
  };
  const Step roads[] = {
      {u"Set up Track", 0, 100, 1},       // one pixel or none per update
      {u"Set up guard rail", 0, 57, 7},   // a new text starts the panel again
      {u"Set up guard rail", 20, 20, 1},  // a bar that goes back
      {u"Set up guard rail", 20, 130, 11},  // past 100 stays full
  };
  for (const Step& road : roads) {
    int last = road.from;
    for (int p = road.from; p <= road.to; p += road.by) {
      drawProgressBar(stepped, road.text, p);
      last = p;
    }
    drawProgressBar(fresh, u"", 0);  // the other window in between: the next one is drawn whole
    drawProgressBar(fresh, road.text, last);
    EXPECT_TRUE(samePicture(*stepped->backBuffer(), *fresh->backBuffer())) << "after " << last << " %";
  }
  delete stepped;
  delete fresh;
}
