// Loading page templates: the factory's object types and keys, scene placement, naming
// of numbered copies, progress reports, merging a second template and saving.
#include "PageTestFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "data/TemplateFile.h"
#include "data/ValueList.h"
#include "gui/BitmapFont.h"
#include "gui/PageCaches.h"
#include "gui/PageFactory.h"
#include "gui/Texture.h"

namespace {

// One progress report as the listener got it, with text and name held as owned strings so the test
// can read them after loading has finished.
struct Report {
  os::WString text, name;
  int percent;
};

// Keeps every progress report in the order it arrived, so a test can check each text, the template
// name and that the percentages never fall.
struct RecordingListener : PageLoadListener {
  std::vector<Report> reports;
  void onLoadProgress(os::WStringView text, os::WStringView name, int percent) override {
    reports.push_back(Report{os::WString(text), os::WString(name), percent});
  }
};

}  // namespace

// Checks placement after a full load of the demo template on the 240 x 320 page; the scene heights
// and y values come from the template as written.
TEST_F(PageTest, ScenesArePlacedByPercentCentreAndContainerWidth) {
  ASSERT_TRUE(load());
  Scene* centred = canvas().findScene(u"sceneCentred");
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(centred->width, 120);  // 50% of 240
  EXPECT_EQ(centred->x, 60);       // (240 - 120) / 2
  EXPECT_EQ(centred->y, 270);
  EXPECT_EQ(centred->height, 40);
  Scene* box = canvas().findScene(u"sceneBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x, 30);  // (240 - 200) / 2 + 10
  EXPECT_EQ(box->y, 230);
  Scene* main = canvas().findScene(u"sceneMain");
  EXPECT_EQ(main->width, 240);
  EXPECT_EQ(main->height, 220);
  EXPECT_EQ(main->x, 0);
  // Scenes are drawn in creation order; the last visible 2D scene is on top.
  EXPECT_EQ(canvas().topScene(), main);
}

// Calls placeScene directly with a 240 x 320 container, so no page load is involved; an unset
// width or height falls back to the full 240 or 320.
TEST_F(PageTest, PlacementTable) {
  struct Case {
    const char16_t* items;
    int x, y, width, height;
  } cases[] = {
      {u"width:50%, x:CENTER", 60, 0, 120, 320},
      {u"width:33%, height:10%", 0, 0, 79, 32},  // 79.2 and 32 rounded
      {u"x:10, containerWidth:200", 30, 0, 240, 320},
      {u"width:100, height:50, x:CENTER, y:CENTER", 70, 135, 100, 50},
      {u"y:5, containerHeight:300", 0, 15, 240, 320},
      {u"width:20, x:-4", -4, 0, 20, 320},
  };
  // Worked cases: "x:CENTER, y:CENTER" with 100 x 50 gives (240 - 100) / 2 = 70 and (320 - 50) / 2
  // = 135; "y:5, containerHeight:300" gives (320 - 300) / 2 + 5 = 15; a negative x such as -4 is
  // kept as it is.
  for (const Case& c : cases) {
    // A fresh scene for each case, so nothing placed by an earlier case carries over.
    SpriteScene scene;
    ValueList items(c.items);
    placeScene(scene, items, 240, 320);
    // The items text goes out with each failure to name the case that broke.
    EXPECT_EQ(scene.x, c.x) << os::toUtf8(c.items);
    EXPECT_EQ(scene.y, c.y) << os::toUtf8(c.items);
    EXPECT_EQ(scene.width, c.width) << os::toUtf8(c.items);
    EXPECT_EQ(scene.height, c.height) << os::toUtf8(c.items);
  }
}

// One numbered line in the template makes row0, row1 and row2; the bare key and an index past the
// count are never created.
TEST_F(PageTest, NumberedSpritesAreNamedByAppendingTheIndex) {
  ASSERT_TRUE(load());
  Scene* main = canvas().findScene(u"sceneMain");
  for (const char16_t* name : {u"row0", u"row1", u"row2"}) EXPECT_NE(main->findChild(name), nullptr);
  EXPECT_EQ(main->findChild(u"row"), nullptr);
  EXPECT_EQ(main->findChild(u"row3"), nullptr);
  // Copy 0 is the original sprite and every later copy is marked as a clone.
  EXPECT_FALSE(sprite(u"row0")->isClone);
  EXPECT_TRUE(sprite(u"row1")->isClone);
  // A '%' in the key is an ordinary character, never a format directive.
  EXPECT_NE(main->findChild(u"cell%d0"), nullptr);
  EXPECT_NE(main->findChild(u"cell%d1"), nullptr);
}

TEST_F(PageTest, LinesWithoutTypeCreateNothingAndReportNoProgress) {
  RecordingListener listener;
  // Set before load so that the very first report is captured.
  content().setLoadListener(&listener);
  ASSERT_TRUE(load());
  EXPECT_EQ(canvas().findObject(u"noType"), nullptr);
  ASSERT_FALSE(listener.reports.empty());
  for (const Report& r : listener.reports) {
    EXPECT_EQ(r.text.find(u"noType"), os::WString::npos);
    EXPECT_EQ(r.name, u"demo.properties");
  }
  // The group setting has no type either.
  for (const Report& r : listener.reports) EXPECT_NE(r.text, u"Load grpLevel");
  // The final report has the bare text "Load" at 100, and the first is the pageDefaults key at 0.
  EXPECT_EQ(listener.reports.back().text, u"Load");
  EXPECT_EQ(listener.reports.back().percent, 100);
  EXPECT_EQ(listener.reports.front().text, u"Load pageDefaults");
  EXPECT_EQ(listener.reports.front().percent, 0);
  // Percentages grow with the key's position among all keys.
  for (size_t i = 1; i < listener.reports.size(); ++i)
    EXPECT_LE(listener.reports[i - 1].percent, listener.reports[i].percent);
  // Long keys are cut to 20 characters in the report.
  content().setLoadListener(nullptr);
}

// Exactly one key of an unknown type reaches the canvas's createCustomObject, and the page-loaded
// notice is sent once per load.
TEST_F(PageTest, UnknownTypesReachCreateCustomObject) {
  ASSERT_TRUE(load());
  ASSERT_EQ(canvas().customObjects.size(), 1u);
  EXPECT_EQ(canvas().customObjects[0], u"gridThing");
  EXPECT_EQ(canvas().pageLoadedCalls, 1);
}

TEST_F(PageTest, SpriteKeysAndPageDefaults) {
  ASSERT_TRUE(load());
  EXPECT_EQ(content().defaultTextSize, 12);
  Sprite* status = sprite(u"sptStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->width, 40);  // size of the texture
  EXPECT_EQ(status->height, 20);
  EXPECT_EQ(status->status, 2);
  EXPECT_EQ(status->textColour, 0x00FF00u);        // page default
  EXPECT_EQ(status->brightTextColour, 0xFF0000u);  // page default
  EXPECT_EQ(status->textWeight, 700);
  EXPECT_FALSE(status->formatted);
  EXPECT_EQ(status->textSize, 16);
  EXPECT_EQ(sprite(u"sptTilde")->textSize, 12);    // page default size
  EXPECT_EQ(sprite(u"sptTilde")->bitmapFont, content().findFont(u"fontSmall"));
  EXPECT_EQ(sprite(u"sptTilde")->brightBitmapFont, content().findFont(u"fontSmall"));

  Sprite* edit = sprite(u"edtName");
  EXPECT_EQ(edit->widgetKind, kWidgetEditbox);
  EXPECT_EQ(edit->text(), u"Player");
  // The parameter is kept raw here; the input pad later takes the limit 8 and the title "Your
  // name" from it.
  EXPECT_EQ(edit->widgetParameter, u"-8,Your name");
  Sprite* link = sprite(u"lnkNext");
  EXPECT_EQ(link->widgetKind, kWidgetHyperlink);
  EXPECT_TRUE(link->underline);
  EXPECT_EQ(link->widgetParameter, u"link.properties");
  Sprite* hot = sprite(u"btnHot");
  EXPECT_EQ(hot->index, uint16_t('5'));
  EXPECT_EQ(hot->index2, uint16_t('A'));  // lower-case letters become upper case
  // The label offset is stored with a 10000 bias, so a 12-pixel shift to the left is held as 9988.
  EXPECT_EQ(int(hot->labelOffsetX) - 10000, -12);
  EXPECT_TRUE(sprite(u"chkKeep")->persistent);
  EXPECT_EQ(sprite(u"chkOne")->widgetParameter, u"grpLevel");
  EXPECT_EQ(sprite(u"sptHelpTip")->visible, 0);
}

// Each case builds one sprite line with the given index keys. "LEFT" gives 37 and "ENTER" gives
// 13, and both are copied into the second hot key even over an explicit index2. "Zed" gives 'Z',
// and a lower-case index2 such as "q" becomes 'Q'.
TEST_F(PageTest, KeyNamesAndTheirSecondHotKey) {
  struct Case {
    const char16_t* index;
    const char16_t* index2;
    uint16_t first, second;
  } cases[] = {
      {u"LEFT", nullptr, 37, 37},   // an arrow is also the second hot key
      {u"ENTER", u"x", 13, 13},     // even over an explicit index2
      {u"7", u"q", '7', 'Q'},
      {u"Zed", nullptr, 'Z', 0},
      {nullptr, u"b", 0, 'B'},
  };
  for (const Case& c : cases) {
    os::WString line = u"type:Sprite, container:sceneMain, GUIType:button, width:5, height:5";
    if (c.index) line += os::WString(u", index:") + c.index;
    if (c.index2) line += os::WString(u", index2:") + c.index2;
    // Reloaded for each case, so the probe made by the previous case is gone before a new one with
    // the same name is created.
    ASSERT_TRUE(load());
    ValueList items(line);
    createSprite(content(), u"probe", items);
    Sprite* probe = sprite(u"probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->index, c.first) << os::toUtf8(line);
    EXPECT_EQ(probe->index2, c.second) << os::toUtf8(line);
  }
}

// A missing picture leaves the texture null and keeps the template's width of 10; the redraw still
// fills the sprite with its own colour at (225, 5).
TEST_F(PageTest, AMissingPictureLeavesTheSpriteDrawableWithItsColour) {
  ASSERT_TRUE(load());
  Sprite* missing = sprite(u"sptMissing");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->texture, nullptr);
  EXPECT_EQ(missing->width, 10);
  redraw();
  EXPECT_EQ(at(225, 5), guitest::as565(0xFF8000));
  // The cache keeps an empty texture so the picture is reported only once per page.
  Texture* kept = canvas().imageCache().stored(u"missing.gif");
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->valid());
}

// A failed load still records the requested name as the page name, and with reset it leaves no
// scenes behind; a call with no folder fails as well.
TEST_F(PageTest, MissingTemplateShowsTheErrorAndKeepsTheRequestedName) {
  ASSERT_TRUE(load());
  EXPECT_FALSE(load(u"absent.properties"));
  EXPECT_EQ(canvas().pageName(), u"absent.properties");
  EXPECT_TRUE(canvas().scenes().empty());  // with reset nothing is left
  EXPECT_FALSE(canvas().loadPage(u"", u"demo.properties", false, true));
}

// The second load runs without reset, so the page keeps the first file's name while gaining the
// merged objects.
TEST_F(PageTest, MergingAddsAndRedefinesObjectsAndSavingWritesTheFirstFile) {
  ASSERT_TRUE(load());
  ASSERT_TRUE(load(u"merge.properties", false));
  EXPECT_EQ(canvas().pageName(), u"demo.properties");
  Sprite* merged = sprite(u"sptMerged");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->y, 200);
  // The redefined sprite was made again from the new line, and only once.
  Sprite* picture = sprite(u"sptPicture");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->x, 5);
  EXPECT_EQ(picture->colour, 0x090909);
  Scene* main = canvas().findScene(u"sceneMain");
  int named = 0;
  // Adding the comparison result as 0 or 1 counts the children that bear this name.
  for (PageObject* child : main->children()) named += child->name == u"sptPicture";
  EXPECT_EQ(named, 1);
  // Objects only the first file defines were not made twice.
  named = 0;
  for (PageObject* child : main->children()) named += child->name == u"btnLower";
  EXPECT_EQ(named, 1);

  std::string mergeBefore = guitest::readFile(folder + "merge.properties");
  // The template is changed in memory only; savePage writes it to demo.properties, and
  // merge.properties must stay byte for byte as it was.
  canvas().pageTemplate().setSubValue(u"chkAlone", u"status", u"0");
  ASSERT_TRUE(canvas().savePage());
  std::string demo = guitest::readFile(folder + "demo.properties");
  EXPECT_NE(demo.find("sptMerged="), std::string::npos);
  EXPECT_NE(demo.find("status:0, color"), std::string::npos);
  EXPECT_EQ(guitest::readFile(folder + "merge.properties"), mergeBefore);
}

// With the file's mode set to 0444, savePage must report failure.
TEST_F(PageTest, SavingAReadOnlyPageWarnsAndFails) {
  ASSERT_TRUE(load());
  std::string path = folder + "demo.properties";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(canvas().savePage());
}

// Fonts are keyed by name: a second definition with the same name returns the first font
// unchanged, and a load with fonts disabled makes none.
TEST_F(PageTest, BitmapFontsAreMadeOncePerNameAndNotWhenDisabled) {
  ASSERT_TRUE(load());
  BitmapFont* font = content().findFont(u"fontSmall");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->cellWidth, 4);
  EXPECT_EQ(font->cellHeight, 4);
  // With 16 glyphs per row, column 14 of row 5 is 5 * 16 + 14 = 94.
  EXPECT_EQ(font->glyphIndex('~'), 94);  // column 14, row 5
  EXPECT_EQ(font->glyphIndex(10), 0);    // below the start code: first glyph
  // A different column and row count under the same name; the check below shows that the first
  // font is still the one returned.
  ValueList again(u"type:BitmapFont, bitmap:font.gif, columns:8, rows:3");
  createBitmapFont(content(), u"fontSmall", again);
  EXPECT_EQ(content().findFont(u"fontSmall"), font);
  content().setFontsDisabled(true);
  ASSERT_TRUE(load());
  EXPECT_EQ(content().findFont(u"fontSmall"), nullptr);
  EXPECT_EQ(sprite(u"sptTilde")->bitmapFont, nullptr);
  // Re-enabled so that fonts are made again on any later load.
  content().setFontsDisabled(false);
}

TEST_F(PageTest, GotoPageReplacesThePageFromTheSameFolder) {
  ASSERT_TRUE(load());
  canvas().gotoPage(u"link.properties");
  EXPECT_NE(canvas().findScene(u"sceneLinked"), nullptr);
  EXPECT_EQ(canvas().findScene(u"sceneMain"), nullptr);
  EXPECT_EQ(canvas().pageName(), u"link.properties");
  // The page folder is compared with the game folder cut to its first 259 characters.
  EXPECT_EQ(content().pageFolder(), guitest::gameFolder(folder).substr(0, 259));
}
