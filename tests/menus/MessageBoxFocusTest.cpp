// Which answer of a question box Enter gives: the first shown (Yes) for an ordinary
// question, No for one whose Yes throws work away (the race's quit question), so Esc and
// Enter in any order keep the race; Left then reaches Yes.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "gui/Scene.h"
#include "menus/MessageBoxPage.h"

namespace {

const char kPage[] =
    "SceneGUI=type:SceneSprite\n"
    "btnA=type:Sprite, container:SceneGUI, GUIType:button, x:10, y:10, width:60, height:20, text:A\n";

TEST_F(MenuTest, QuitOpensOnNoAndLeftReachesYes) {
  write("KS.plain.properties", kPage);
  ASSERT_TRUE(load(u"KS.plain.properties"));
  struct Case {
    int buttons;
    const char16_t* focused;
  } cases[] = {{kMessageBoxYesNo, u"btnYes"}, {kMessageBoxNoYes, u"btnNo"}, {kMessageBoxOk, u"btnOk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    showMessageBox(*canvas, u"Quit now?", u"QUIT", c.buttons, false, u"KS.");
    ASSERT_TRUE(isMessageBoxShowing(*canvas)) << "KS.messagebox.properties of the built resources";
    auto* box = static_cast<SpriteScene*>(canvas->findScene(u"sceneMessageBox"));
    ASSERT_NE(box->focusedSprite, nullptr);
    EXPECT_EQ(box->focusedSprite->name, c.focused);
    const bool question = c.buttons != kMessageBoxOk;
    EXPECT_EQ(bool(sprite(u"btnYes")->visible), question);
    EXPECT_EQ(bool(sprite(u"btnNo")->visible), question);
    if (c.buttons == kMessageBoxNoYes) {
      guitest::press(os::VK_LEFT);
      guitest::pump();
      ASSERT_NE(box->focusedSprite, nullptr);
      EXPECT_EQ(box->focusedSprite->name, u"btnYes");
    }
    closeMessageBox(*canvas, false);
  }
}

}  // namespace
