// The generated tree read by the game's own loaders: every template through TemplateFile
// (the same keys the independent reader sees), every picture through Image, every wave
// and module through the sound loaders. Catches content that other decoders accept but
// the game would refuse.
#include <gtest/gtest.h>

#include <set>

#include "TreeHelpers.h"
#include "data/TemplateFile.h"
#include "image/Image.h"
#include "platform/Files.h"
#include "sound/Sound.h"

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(text[text.size() - tail.size() + i]) != tail[i]) return false;
  return true;
}

std::vector<std::string> treeFiles(const std::string& tail) {
  std::vector<std::string> out;
  for (const std::string& relative : listTree(resourcesDir()))
    if (endsWith(relative, tail)) out.push_back(relative);
  return out;
}

os::WString gamePath(const std::string& relative) { return os::gamePathFromHost(resourcesDir() + relative); }

}  // namespace

TEST(GameLoaders, EveryTemplateLoadsWithTheGamesReader) {
  std::vector<std::string> templates = treeFiles(".properties");
  for (const std::string& extra : treeFiles(".txt")) templates.push_back(extra);
  ASSERT_FALSE(templates.empty());
  for (const std::string& relative : templates) {
    SCOPED_TRACE(relative);
    os::WString path = gamePath(relative);
    size_t slash = path.rfind(u'\\');
    TemplateFile file;
    ASSERT_TRUE(file.load(path.substr(0, slash + 1), path.substr(slash + 1)));
    std::set<std::string> expected;
    for (const TemplateLine& line : readTemplate(resourcesDir() + relative)) expected.insert(line.key);
    std::set<std::string> loaded;
    for (const os::WString& key : file.keys()) loaded.insert(os::toUtf8(key));
    EXPECT_EQ(loaded, expected);
  }
}

TEST(GameLoaders, EveryPictureDecodesWithTheGamesLoaders) {
  std::vector<std::string> pictures = treeFiles(".gif");
  for (const std::string& extra : treeFiles(".jpg")) pictures.push_back(extra);
  ASSERT_FALSE(pictures.empty());
  for (const std::string& relative : pictures) {
    SCOPED_TRACE(relative);
    Image image(gamePath(relative), true);
    EXPECT_TRUE(image.valid());
    EXPECT_GT(image.width(), 0);
    EXPECT_GT(image.height(), 0);
  }
}

TEST(GameLoaders, EverySoundLoadsWithTheGamesLoaders) {
  int checked = 0;
  for (const std::string& relative : treeFiles(".wav")) {
    SCOPED_TRACE(relative);
    Bytes bytes;
    ASSERT_TRUE(readBytes(resourcesDir() + relative, bytes));
    WaveSample wave;
    EXPECT_EQ(wave.loadFromMemory(bytes.data(), bytes.size()), kSoundLoaded);
    ++checked;
  }
  for (const std::string& relative : treeFiles(".mod")) {
    SCOPED_TRACE(relative);
    Bytes bytes;
    ASSERT_TRUE(readBytes(resourcesDir() + relative, bytes));
    ModuleMusic music;
    EXPECT_EQ(music.loadFromMemory(bytes.data(), bytes.size()), kSoundLoaded);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// The vehicle handling files and the track pages' lines are read by the race and the
// menus alone: the vehicle list (made from the pictures) stays the eight vehicles, each
// handling file sits beside its vehicle's picture and model, and the track files' new
// keys are ones the page loader skips (no "type" item) and the decoration loop skips
// (no "track.decor."), with a sentence that no ':' splits.
TEST(GameLoaders, VehicleAndTrackFilesStayReadable) {
  std::set<std::string> pictures, handling;
  for (const std::string& relative : treeFiles(".jpg"))
    if (relative.rfind("vehicle/", 0) == 0 && relative.find('/', 8) == std::string::npos)
      pictures.insert(relative.substr(8, relative.size() - 12));
  EXPECT_EQ(pictures, (std::set<std::string>{"Cheetah", "Goshawk", "Oxygen", "Pyrostar", "Rocky", "Snowbird", "Stallion",
                                             "Thunder"}));
  for (const std::string& relative : treeFiles(".properties")) {
    if (relative.rfind("vehicle/", 0) == 0) {
      SCOPED_TRACE(relative);
      const std::string name = relative.substr(8, relative.size() - 19);
      handling.insert(name);
      EXPECT_TRUE(pictures.count(name));
      TemplateFile file;
      os::WString path = gamePath(relative);
      const size_t slash = path.rfind(u'\\');
      ASSERT_TRUE(file.load(path.substr(0, slash + 1), path.substr(slash + 1)));
      for (const char16_t* item : {u"topSpeed", u"acceleration", u"brake", u"grip", u"steering"})
        EXPECT_TRUE(file.getString(u"handling", item)) << os::toUtf8(item);
      EXPECT_FALSE(file.getString(u"about.text").value_or(u"").empty());
    }
    if (relative.rfind("scenes/", 0) == 0 && endsWith(relative, "/track.properties")) {
      SCOPED_TRACE(relative);
      TemplateFile file;
      os::WString path = gamePath(relative);
      const size_t slash = path.rfind(u'\\');
      ASSERT_TRUE(file.load(path.substr(0, slash + 1), path.substr(slash + 1)));
      int about = 0;
      for (const os::WString& key : file.keys()) {
        if (key.rfind(u"about.", 0) != 0) continue;
        ++about;
        EXPECT_EQ(key.find(u"track.decor."), os::WString::npos);
        EXPECT_FALSE(file.getString(key, u"type")) << os::toUtf8(key);
        EXPECT_EQ(file.getString(key).value_or(u"").find(u':'), os::WString::npos) << os::toUtf8(key);
      }
      EXPECT_EQ(about, 2);
      EXPECT_GT(file.getFloat(u"about.lap", 0.0f), 1000.0f);
      // The race's own keys are still there.
      EXPECT_TRUE(file.getString(u"track.border", u"left"));
      EXPECT_TRUE(file.getString(u"scene.bkgColor"));
    }
  }
  EXPECT_EQ(handling, pictures);
}
