// The intro (main menu): the welcome note once per start of the game (unless the player
// ticked "don't show again") once the curtain has opened, and the title movie cycling
// through its three files.
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"

namespace {

class IntroPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    canvas.queueWelcomeNote();
    canvas.renderNow(true);
    canvas.showMovie(0);
    canvas.resume();
  }
  void onFrame(MenuCanvas& canvas, float /*frameTime*/) const override {
    if (canvas.welcomeNoteQueued() && canvas.curtainOpen()) canvas.showQueuedWelcomeNote();
  }
};

}  // namespace

const MenuPage& introPage() {
  static const IntroPage page;
  return page;
}
