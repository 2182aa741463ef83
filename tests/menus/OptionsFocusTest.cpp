// The arrows on the game's own options page, portrait and landscape: each moves the
// focus to the nearest choice in its direction, Down keeps to the column (never across
// to the other column's lower row), Left and Right keep to the row and wrap past its end.
#include <gtest/gtest.h>

#include <vector>

#include "MenuTestSupport.h"
#include "platform/Text.h"

namespace {

struct Move {
  const char16_t* from;
  uint32_t key;
  const char16_t* to;
};

void walk(MenuCanvas& canvas, const char16_t* page, const std::vector<Move>& moves) {
  const os::WString gui = guitest::gameFolder(std::string(KS_BUILD_DIR) + "/resources/GUI/");
  ASSERT_TRUE(canvas.loadPage(gui, page, false, true)) << "the options page of the built resources";
  auto* scene = static_cast<SpriteScene*>(canvas.findScene(u"SceneGUI"));
  ASSERT_NE(scene, nullptr);
  for (const Move& m : moves) {
    Sprite* from = canvas.findSprite(m.from);
    ASSERT_NE(from, nullptr) << os::toUtf8(m.from);
    scene->setFocus(from, false);
    guitest::press(m.key);
    guitest::pump();
    ASSERT_NE(scene->focusedSprite, nullptr);
    EXPECT_EQ(scene->focusedSprite->name, m.to) << os::toUtf8(page) << ": " << os::toUtf8(m.from) << " key " << m.key;
  }
}

}  // namespace

TEST_F(MenuTest, ArrowsOnThePortraitOptionsReachTheNearestChoice) {
  walk(*canvas, u"KS.gsetting.properties",
       {
           {u"rdoSoundOn", os::VK_RIGHT, u"rdoSoundOff"},
           {u"rdoSoundOff", os::VK_LEFT, u"rdoSoundOn"},
           {u"rdoSoundOff", os::VK_DOWN, u"rdoQualityDesktop"},
           {u"rdoSoundOff", os::VK_RIGHT, u"rdoQualityDesktop"},  // past the row's end: the next row
           {u"rdoQualityDesktop", os::VK_LEFT, u"rdoSens0"},
           {u"rdoQualityHandheld", os::VK_DOWN, u"chkGhost"},  // not across to Sharp
           {u"rdoSens2", os::VK_DOWN, u"chkGAPIVideo"},
           {u"chkGAPIVideo", os::VK_RIGHT, u"chkGhost"},
           {u"chkGAPIVideo", os::VK_UP, u"rdoSens2"},
           {u"chkGhost", os::VK_UP, u"rdoQualityHandheld"},
           {u"chkGhost", os::VK_DOWN, u"btnBack"},
           {u"btnBack", os::VK_UP, u"chkGAPIVideo"},
           {u"rdoSoundOn", os::VK_UP, u"rdoSoundOn"},  // nothing above: it stays
       });
}

TEST_F(MenuTest, ArrowsOnTheLandscapeOptionsReachTheNearestChoice) {
  walk(*canvas, u"KS.gsetting_L.properties",
       {
           {u"rdoSoundOn", os::VK_DOWN, u"rdoSoundOff"},
           {u"rdoSoundOff", os::VK_DOWN, u"chkGAPIVideo"},  // not across to Sharp
           {u"rdoSoundOff", os::VK_RIGHT, u"rdoSens1"},
           {u"rdoSoundOn", os::VK_RIGHT, u"rdoSens0"},
           {u"rdoSens1", os::VK_LEFT, u"rdoSoundOff"},
           {u"rdoSens2", os::VK_DOWN, u"rdoQualityDesktop"},
           {u"rdoQualityDesktop", os::VK_UP, u"rdoSens2"},
           {u"chkGAPIVideo", os::VK_DOWN, u"chkGhost"},
           {u"chkGhost", os::VK_UP, u"chkGAPIVideo"},
           {u"chkGhost", os::VK_DOWN, u"btnBack"},
           {u"btnBack", os::VK_UP, u"chkGhost"},
       });
}
