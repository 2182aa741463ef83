// The score board page: the board is filled from the score list when the page comes,
// while the menu song plays on.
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
    canvas.resume();
  }
};

}  // namespace

const MenuPage& scoreBoardPage() {
  static const ScoreBoardPage page;
  return page;
}
