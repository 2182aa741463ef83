// The vehicle menu: the stored choice read back and shown as a turning 3D model (the
// canvas loads the model and keeps its snapshot for the player page), Left and Right
// step through the vehicles, and the choice is written back when the page goes.
#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "menus/MenuCanvas.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"
#include "shell/Shell.h"

namespace {

constexpr float kSpinPerSecond = 0.5f;  // radians
const ChoiceArrows kArrows{true, u"btnLastVehicle", u"btnNextVehicle"};

class VehiclePage : public MenuPage {
 public:
  void onLoaded(MenuCanvas& canvas) const override {
    prepareScene(canvas);
    Application& app = *canvas.application();
    app.racerIndex = clampIndex(canvas.pageTemplate().getInt(u"vehicleSelected", 0), app.vehicleCount());
    canvas.updateVehiclePreview(app.racerIndex);
    if (Scene* gui = canvas.findScene(u"SceneGUI")) {
      if (gui->buffered) gui->rerender();
    }
    canvas.resume();
  }

  void onUnload(MenuCanvas& canvas) const override {
    canvas.pageTemplate().set(u"vehicleSelected", os::format(u"%d", canvas.racerIndex()));
    canvas.savePage();
  }

  void onFrame(MenuCanvas& canvas, float frameTime) const override {
    Scene* scene = canvas.findScene(u"sceneVehicle");
    if (scene && scene->visible && canvas.hasPreviewVehicle())
      canvas.turnVehicle(canvas.spinAngle() + kSpinPerSecond * frameTime);
  }

  const ChoiceArrows* choiceArrows() const override { return &kArrows; }

 private:
  // The preview's 3D scene gets its renderer and a camera a little above and behind.
  static void prepareScene(MenuCanvas& canvas) {
    Scene* found = canvas.findScene(u"sceneVehicle");
    if (!found || found->kind != kSceneKind3D) return;
    auto* scene = static_cast<Scene3DPage*>(found);
    if (!scene->renderer) scene->start(0);
    if (!scene->camera) return;
    scene->camera->setPosition(0.0f, 3.0f, -12.0f);
    scene->camera->setTarget(0.0f, -1.5f, 0.0f);
    scene->camera->setProjection(45.0f, 1.0f, 10000.0f);
  }
};

}  // namespace

const MenuPage& vehiclePage() {
  static const VehiclePage page;
  return page;
}
