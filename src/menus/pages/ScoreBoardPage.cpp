// The score board page: the board is filled from the score list when the page comes,
// with its own music while it shows.
#include "menus/MenuCanvas.h"
#include "menus/ScoreBoard.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"

namespace {

class ScoreBoardPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    fillScoreBoard(
        canvas, canvas.application()->filePrefix(),
        [](void* self, float t) { return static_cast<MenuCanvas*>(self)->speedValue(t); }, &canvas);
    playMusic(canvas, u"scoreboard");
    canvas.resume();
  }
  void onUnload(MenuCanvas& /*canvas*/) const override { stopMusic(); }
};

}  // namespace

const MenuPage& scoreBoardPage() {
  static const ScoreBoardPage page;
  return page;
}
