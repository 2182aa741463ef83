// The intro (main menu): the welcome note unless the player ticked "don't show again",
// and the title movie cycling through its three files.
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"

namespace {

class IntroPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    if (canvas.pageTemplate().getInt(u"chkNoMore", u"status", 0) != 0) canvas.setSceneVisible(u"sceneGAPI", false);
    canvas.renderNow(true);
    canvas.showMovie(0);
    canvas.resume();
  }
};

}  // namespace

const MenuPage& introPage() {
  static const IntroPage page;
  return page;
}
