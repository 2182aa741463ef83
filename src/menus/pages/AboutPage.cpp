// The about page ("back"): the credits prompt scrolling right to left, coming in again
// from the right once it has left at the left. A buffered prompt scene is a window the
// text scrolls through (nothing shows outside it, so the ticker stays inside the page's
// panel); a plain one moves itself across the whole screen.
#include <algorithm>

#include "data/Data.h"
#include "gui/Gui.h"
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"

namespace {

constexpr int kPromptSpeed = 15;   // design units per second
constexpr int kPromptMinStep = 1;  // design units per frame

class AboutPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    canvas.resume();
  }
  void onFrame(MenuCanvas& canvas, float frameTime) const override {
    Scene* prompt = canvas.findScene(u"scenePrompt");
    if (!prompt) return;
    float step = std::max(float(scaleToScreen(kPromptSpeed)) * frameTime, float(scaleToScreen(kPromptMinStep)));
    if (prompt->buffered) {
      for (PageObject* child : prompt->children()) {
        if (child->type != kPageObjectSprite) continue;
        auto* text = static_cast<Sprite*>(child);
        text->x -= int(step);
        if (text->x + text->width < 0) text->x = prompt->width;
      }
      prompt->rerender();
      return;
    }
    prompt->x -= int(step);
    if (prompt->x + prompt->width < 0) {
      const int edge = canvas.createdClientWidth();
      prompt->x = edge > 0 ? edge : canvas.page().width();
    }
  }
};

}  // namespace

const MenuPage& aboutPage() {
  static const AboutPage page;
  return page;
}
