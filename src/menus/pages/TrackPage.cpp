// The track menu: the stored choice read back and shown with its icon and name, Left
// and Right step through the tracks, and leaving writes the choice back.
#include "gui/Gui.h"
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"
#include "shell/Shell.h"

namespace {

const ChoiceArrows kArrows{false, u"btnLastTrack", u"btnNextTrack"};

class TrackPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    Application& app = *canvas.application();
    app.levelIndex = clampIndex(canvas.pageTemplate().getInt(u"sceneSelected", 0), app.trackCount());
    canvas.updateTrackPreview(app.levelIndex);
    canvas.resume();
  }

  void onUnload(MenuCanvas& canvas) const override {
    canvas.pageTemplate().set(u"sceneSelected", os::format(u"%d", canvas.levelIndex()));
    canvas.savePage();
  }

  const ChoiceArrows* choiceArrows() const override { return &kArrows; }
};

}  // namespace

const MenuPage& trackPage() {
  static const TrackPage page;
  return page;
}
