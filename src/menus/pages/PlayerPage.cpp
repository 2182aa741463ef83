// The player menu: the chosen track (name and icon) and vehicle (name and the snapshot
// the vehicle menu took) shown beside the name box, and the name saved when the page
// goes. It runs no frames of its own until something on it asks for them.
#include "gui/Gui.h"
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"
#include "shell/Shell.h"

namespace {

class PlayerPage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    Application& app = *canvas.application();
    int level = clampIndex(app.levelIndex, app.trackCount());
    int racer = clampIndex(app.racerIndex, app.vehicleCount());
    if (Sprite* track = app.trackCount() > 0 ? canvas.guiSprite(u"sptTrackPreview") : nullptr) {
      const os::WString& name = app.tracks[size_t(level)];
      track->setText(name);
      Texture* icon = canvas.imageCache().get(
          canvas.menuFolder(), os::format(u"..\\scenes\\%s_icon.gif", name.c_str()).c_str(), TextureSizing::AsLoaded);
      track->setTextures(icon && icon->valid() ? icon : nullptr);
    }
    if (Sprite* vehicle = app.vehicleCount() > 0 ? canvas.guiSprite(u"sptVehiclePreview") : nullptr) {
      Texture& snapshot = canvas.vehicleSnapshot();
      vehicle->setText(app.vehicles[size_t(racer)]);
      vehicle->setTextures(snapshot.valid() ? &snapshot : nullptr);
    }
  }

  void onUnload(MenuCanvas& canvas) const override { canvas.savePlayerName(); }
};

}  // namespace

const MenuPage& playerPage() {
  static const PlayerPage page;
  return page;
}
