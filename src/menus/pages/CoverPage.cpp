// The cover (title page): it only shows the version line (the menu song plays, as on
// every menu page). It runs no frames, so the title art stands still until the start
// link is pressed.
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"

namespace {

const char16_t kVersion[] = u"1.1";

class CoverPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    canvas.setSpriteText(u"sptVersion", os::format(u"Version %s %s", kVersion, u""));
  }
};

}  // namespace

const MenuPage& coverPage() {
  static const CoverPage page;
  return page;
}
