// The menu page canvas: loads the menu templates, hands each page's own moments (loaded,
// leaving, frames, the Left and Right choice) to the MenuPage its name picks, closes and
// opens the two-sprite curtain around page changes, keeps the vehicle preview and the
// title movie, and acts on the buttons, which work by their names on any page. Page
// content comes from the templates; this class only knows the object names.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "shell/Shell.h"

class Application;
class Group3D;
class MenuPage;
class MenuSounds;
class Scene3DPage;
class Sound;
class Sprite;

class MenuCanvas : public Canvas, public MouseListener, public TextureFrameListener {
 public:
  explicit MenuCanvas(Application* application);
  ~MenuCanvas() override;

  // Window and canvas slots.
  void onCreate() override;
  void onDestroy() override;
  void onKey(uint32_t message, uint32_t virtualKey) override;
  void onMouse(uint32_t message, uint32_t keyState, int x, int y, int phase) override;
  void update(float frameTime) override;
  void afterDraw(float frameTime) override;
  void onPageLoaded() override;
  void onPageUnload() override;
  void gotoPage(const os::WString& pageName) override;

  // The menu page's own operations, after the canvas's, where a page derived from it
  // would replace them.
  // Moves the curtain one step; true when it moved or loaded the pending page.
  virtual bool animateCurtain(os::WStringView folder, float frameTime);
  // The speed shown in the score board's speed mode; the menus answer 0.
  virtual float speedValue(float /*recordTime*/) { return 0.0f; }

  void updateVehiclePreview(int index);
  void updateTrackPreview(int index);
  // The vehicle page's sentence and its four figures as bars (top speed, acceleration,
  // grip, steering), from the vehicle's handling file.
  void showVehicleFigures(os::WStringView name);
  // The track page's sentence, lap length, the player's best and whether a ghost waits.
  void showTrackFacts(os::WStringView name);
  // The preview vehicle turned to an angle about its vertical axis (radians), kept as
  // the spin angle; and whether a preview vehicle is shown.
  void turnVehicle(float angle);
  bool hasPreviewVehicle() const { return vehicle_ != nullptr; }
  // The title movie of that number (0-2) on "sptMovie"; the next follows after its end.
  void showMovie(int number);
  // The name of "sptRealName" written into the page template and saved.
  void savePlayerName();

  // Small lookups the pages share. A missing object is skipped.
  Sprite* guiSprite(const char16_t* name) const;
  void setSpriteText(const char16_t* name, os::WStringView text);
  void setSceneVisible(const char16_t* name, bool visible);
  // The client width measured when the window was created (pixels).
  int createdClientWidth() const { return clientW_; }

  // The welcome note ("sceneGAPI") comes once per start of the game, after the page's
  // curtain has opened, until "Don't show again" is ticked. The intro page asks for it;
  // it shows on the first frame with the curtain open, or at once (the curtain opened
  // whole) when a key comes first, so the key answers the note.
  void queueWelcomeNote();
  void showQueuedWelcomeNote();
  bool welcomeNoteQueued() const { return welcomeQueued_; }
  bool curtainOpen() const;
  // Passes "the note was shown in this start" on from the page run before to the next
  // one (the race process between two menu processes calls it too); true when it was.
  static bool carryWelcomeNote();

  // The button handler (the canvas's mouse listener).
  void onMouseMessage(Window* window, uint32_t message, uint32_t keyState, int x, int y) override;
  // The movie listener: the title movie moves on to its next file after its last frame.
  void onTextureFrame(Texture* texture, int frameIndex) override;

  // The command line a race or practice button relaunches with.
  static os::WString raceCommandLine(bool exercise, int level, int racer, os::WStringView playerName);

  Application* application() const { return application_; }
  int levelIndex() const;
  int racerIndex() const;
  const os::WString* pendingPage() const { return pendingPage_.get(); }
  Texture& vehicleSnapshot() { return snapshot_; }
  float spinAngle() const { return spinAngle_; }
  const os::WString& menuFolder() const { return menuFolder_; }
  // Where the menu pages and their pictures are read from (tests use a folder of their own).
  void setMenuFolder(os::WStringView folder) { menuFolder_ = os::WString(folder); }

 private:
  // Maxima of the 3D preview's faces: every face split two levels deep.
  class SplitFaces : public FaceHook {
   public:
    int maxDepth() override { return 2; }
    bool subdivide() override { return true; }
  };

  // The kind of the page shown (the plain page before the first and between pages).
  const MenuPage& currentPage() const;
  void setVehicleTurn(float angle);
  void startRace(bool exercise);
  void pressBackButton(bool down);
  bool pressChoiceArrow(uint32_t message, uint32_t key);
  // The previous (-1) or next (+1) vehicle or track, wrapping around the list.
  void stepChoice(bool vehicle, int step);
  Texture* picture3D(const os::WString& name);
  void holdModelPictures(Group3D& model);
  void replacePicture(MaterialTexture*& slot, Texture* picture);
  void releaseVehicle();
  void releaseMovies();
  // The manual's folder and file, and the box that tells its place on this computer.
  os::WString manualFolder() const;
  os::WString manualName() const;
  void tellWhereTheManualIs();

  Application* application_;
  // Picked from the page's name when a page is loaded in place of the last one, and
  // dropped when it goes; a template merged over the page (the message box) keeps it.
  const MenuPage* menuPage_ = nullptr;
  // The song and the button click, shared by every page and kept across page changes.
  std::unique_ptr<MenuSounds> sounds_;
  SplitFaces faceHook_;
  int clientW_ = 0, clientH_ = 0;
  Sprite* cover0_ = nullptr;
  Sprite* cover1_ = nullptr;
  Sprite* cover2_ = nullptr;
  std::unique_ptr<os::WString> pendingPage_;
  Texture snapshot_;
  bool directOpened_ = false;
  os::WString menuFolder_;       // program folder + "..\resources\GUI\"
  float spinAngle_ = 0;          // radians
  // The preview model (the page's model cache owns it, the scene borrows it) and the
  // pictures it holds in the page's image cache: both go back when the vehicle changes
  // or the page goes, so browsing costs nothing that stays.
  Group3D* vehicle_ = nullptr;
  std::vector<MaterialTexture*> vehiclePictures_;
  // The title movies, each held (one request of the page's image cache) from its first
  // showing until the page goes: decoded once, they loop without decoding or allocating.
  Texture* movies_[3] = {};
  Texture* movie_ = nullptr;     // the one now showing
  bool curtainMoved_ = false;
  bool welcomeShown_ = false;    // in this start of the game, by this run or one before
  bool welcomeQueued_ = false;   // due once the curtain has opened
  bool manualWatched_ = false;   // the manual's opener runs: frames ask whether it failed
  // The full widths of the vehicle page's four figure bars (pixels), taken from the
  // page as loaded; 0 until the first figures are shown on it.
  int figureWidths_[4] = {};
  // The template sentences the vehicle and track pages fall back on.
  os::WString vehicleHint_, trackHint_;
};
