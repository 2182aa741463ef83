// A page with no window: the page code works through PageHost alone. Loading reports to
// the host, the page falls back to the layout's size, a hyperlink asks the host for its
// target page and a redraw, a hot key says it pressed a widget, and the input pad takes
// the stylus from the host and gives it back when the page goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "data/ScreenLayout.h"
#include "gui/GuiState.h"
#include "gui/InputPad.h"
#include "gui/PageContent.h"
#include "gui/Scene.h"
#include "gui/Sprite.h"
#include "platform/NativeWindows.h"

namespace {

struct RecordingHost : PageHost {
  os::HWND pageWindow() const override { return 0; }
  int pageWidth() const override { return 0; }
  int pageHeight() const override { return 0; }
  Image* pageSurface() const override { return nullptr; }
  void createCustomObject(TemplateFile&, const os::WString& key) override { customObjects.push_back(key); }
  void onPageLoaded() override { ++loaded; }
  void onPageUnload() override { ++unloaded; }
  void gotoPage(const os::WString& pageName) override { wanted.push_back(pageName); }
  void redrawPage() override { ++redraws; }
  void giveStylusToPad() override { padStylus = true; }
  bool padHasStylus() const override { return padStylus; }
  void returnStylusFromPad(Sprite* editBox, bool accepted, int, int) override {
    padStylus = false;
    returned.push_back(editBox);
    lastAccepted = accepted;
  }

  std::vector<os::WString> customObjects, wanted;
  std::vector<Sprite*> returned;
  int loaded = 0, unloaded = 0, redraws = 0;
  bool padStylus = false, lastAccepted = false;
};

class PageHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = guitest::makePageFolder();
    GuiState& state = guiState();
    state.labelSet = 0;
    state.lastKey = 0;
    state.tipShown = false;
    ASSERT_TRUE(page.loadPage(guitest::gameFolder(folder), u"demo.properties", false, true));
  }
  // Presses the widget's centre with the stylus, down then up, as the canvas would.
  void press(const char16_t* name) {
    Scene* scene = page.findSceneOfObject(name);
    Sprite* sprite = page.findSprite(name);
    ASSERT_NE(sprite, nullptr);
    int x = scene->x + sprite->x + sprite->width / 2, y = scene->y + sprite->y + sprite->height / 2;
    for (uint32_t message : {uint32_t(os::WM_LBUTTONDOWN), uint32_t(os::WM_LBUTTONUP)}) {
      page.stylusPhase0(message, x, y);
      page.stylusPhase1(message);
    }
  }

  std::string folder;
  RecordingHost host;
  PageContent page{host};
};

TEST_F(PageHostTest, LoadingReportsToTheHostAndSizesFallBackToTheLayout) {
  EXPECT_EQ(host.loaded, 1);
  EXPECT_EQ(host.customObjects, std::vector<os::WString>{u"gridThing"});
  EXPECT_EQ(page.width(), displayLayout().pageWidth);
  EXPECT_EQ(page.height(), displayLayout().pageHeight);
  Scene* centred = page.findScene(u"sceneCentred");
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(centred->page, &page);
  EXPECT_EQ(centred->width, displayLayout().pageWidth / 2);

  const int unloads = host.unloaded;  // a load with reset clears the page first
  page.clearPage();
  EXPECT_EQ(host.unloaded, unloads + 1);
  EXPECT_TRUE(page.scenes().empty());
}

TEST_F(PageHostTest, AHyperlinkAsksTheHostForItsPageAndARedraw) {
  press(u"lnkNext");
  EXPECT_EQ(host.wanted, std::vector<os::WString>{u"link.properties"});
  EXPECT_GE(host.redraws, 1);
  // The host decides: this one went nowhere, so the page is still the same.
  EXPECT_NE(page.findScene(u"sceneMain"), nullptr);
}

TEST_F(PageHostTest, OnlyAHotKeyThatPressesAWidgetSaysSo) {
  EXPECT_TRUE(page.dispatchKey(os::WM_KEYDOWN, '5'));    // btnHot's key
  EXPECT_FALSE(page.dispatchKey(os::WM_KEYDOWN, '5'));   // the repeat is filtered
  EXPECT_TRUE(page.dispatchKey(os::WM_KEYUP, '5'));
  EXPECT_FALSE(page.dispatchKey(os::WM_KEYDOWN, '9'));   // no widget has it
  EXPECT_FALSE(page.dispatchKey(os::WM_KEYUP, '9'));
}

TEST_F(PageHostTest, TheInputPadHoldsTheStylusUntilItClosesOrThePageGoes) {
  page.setInputPad(std::make_unique<InputPad>(page, 0x000000, u"", nullptr, nullptr, nullptr));
  InputPad* pad = page.inputPad();
  Sprite* box = page.findSprite(u"btnLower");
  ASSERT_NE(box, nullptr);

  pad->open(box, u"abc", u"Name", 8, true);
  EXPECT_TRUE(host.padStylus);
  EXPECT_TRUE(pad->isOpen());
  pad->close(true);
  EXPECT_FALSE(pad->isOpen());
  ASSERT_EQ(host.returned.size(), 1u);
  EXPECT_EQ(host.returned[0], box);
  EXPECT_TRUE(host.lastAccepted);
  EXPECT_EQ(box->text(), u"abc");

  // A page that goes while the pad is open takes the pad's hold with it, telling no
  // edit box (it went with the page).
  pad->open(page.findSprite(u"btnUpper"), u"", u"Name", 8, true);
  EXPECT_TRUE(host.padStylus);
  page.clearPage();
  EXPECT_FALSE(host.padStylus);
  ASSERT_EQ(host.returned.size(), 2u);
  EXPECT_EQ(host.returned[1], nullptr);
}

}  // namespace
