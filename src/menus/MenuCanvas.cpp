// The menu canvas: what every page shares (the curtain between pages, the focus frame,
// the release of a page's previews and movies), the vehicle and track previews, the
// title movie, and the buttons that step a choice, start a race, open the manual or end
// the game. What a page does of its own is in its MenuPage (menus/pages/).
#include "menus/MenuCanvas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "data/Data.h"
#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "menus/MenuSounds.h"
#include "menus/MessageBoxPage.h"
#include "menus/ScoreBoard.h"
#include "menus/pages/MenuPage.h"
#include "menus/pages/MenuPageTable.h"
#include "platform/Files.h"
#include "platform/Handover.h"
#include "platform/NativeWindows.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "race/Race.h"
#include "shell/Shell.h"
#include "sound/SoundSystem.h"

namespace {

constexpr float kVehicleRadius = 6.5f;
constexpr int kSnapshotWidth = 140;      // design units
constexpr int kSnapshotHeight = 80;

// Switches the focus frame of a scene off while the curtain moves.
class QuietFocus : public FocusPainter {
 public:
  bool paintFocus(SpriteScene*, Sprite*, Image*, os::HDC, int, int) override { return !highlight; }
  bool highlight = true;
};

QuietFocus& quietFocus() {
  static QuietFocus painter;
  return painter;
}

int wrapIndex(int index, int count) {
  if (count <= 0) return 0;
  if (index < 0) return count - 1;
  if (index >= count) return 0;
  return index;
}

}  // namespace

MenuCanvas::MenuCanvas(Application* application)
    : Canvas(u"gamePage", true), application_(application), sounds_(std::make_unique<MenuSounds>()) {
  setMouseListener(this);
  welcomeShown_ = carryWelcomeNote();
  menuFolder_ = programFolder() + u"..\\resources\\GUI\\";
}

MenuCanvas::~MenuCanvas() = default;

int MenuCanvas::levelIndex() const { return application_ ? application_->levelIndex : 0; }
int MenuCanvas::racerIndex() const { return application_ ? application_->racerIndex : 0; }

os::WString MenuCanvas::raceCommandLine(bool exercise, int level, int racer, os::WStringView playerName) {
  // The trailing "useOpenGL:0" is part of the command line every game process and script
  // knows; the race process reads past it.
  os::WString name(playerName);
  return os::format(exercise ? u"ARG:exercise /Level:%d, Racer:%d,PlayerName:%s, useOpenGL:%d"
                             : u"ARG:race /Level:%d, Racer:%d,PlayerName:%s, useOpenGL:%d",
                    level, racer, name.c_str(), 0);
}

// --- window slots -------------------------------------------------------------------

void MenuCanvas::onCreate() {
  // With a language table the texts are in its language: draw them with system fonts.
  if (guiState().languageTable) page_->setFontsDisabled(true);
  clientW_ = clientWidth();
  clientH_ = clientHeight();
  if (deviceFacts().highResolution) directOpened_ = openDirect(hwnd_, true, false);
  std::vector<std::unique_ptr<Image>> frames;
  frames.push_back(std::make_unique<Image>(scaleToScreen(kSnapshotWidth), scaleToScreen(kSnapshotHeight), true));
  if (frames[0]->valid()) frames[0]->clear(0);
  snapshot_.setFrames(std::move(frames));
  snapshot_.fileName = u"vehicleSnapshot";
  page_->setInputPad(
      std::make_unique<InputPad>(*page_, 0x000000, menuFolder_, u"inputpad.gif", u"btn.gif", u"btnBig.gif"));
  // Menu pages mostly stand still: frames that would show nothing new draw nothing.
  setQuietFrames(true);
  setPacing(FramePacing::Menu10Fps);
}

void MenuCanvas::onDestroy() {
  if (directOpened_) closeDirect();
  directOpened_ = false;
  snapshot_.setFrames({});
}

void MenuCanvas::onKey(uint32_t message, uint32_t virtualKey) {
  // An open on-screen keyboard takes the typing, Backspace, Enter (Ok) and Esc (Canc.);
  // Space and the action key still press its focused key.
  if (InputPad* pad = page_->inputPad(); pad && pad->takeKey(message, virtualKey)) return;
  if (message == os::WM_CHAR) return;
  // A player already pressing keys while the curtain opens gets the note now, and the
  // key goes to it.
  if (message == os::WM_KEYDOWN && welcomeQueued_) showQueuedWelcomeNote();
  // On the vehicle and track pages Left and Right change the choice itself, as the
  // arrow buttons beside the preview do.
  if ((virtualKey == os::VK_LEFT || virtualKey == os::VK_RIGHT) && pressChoiceArrow(message, virtualKey)) return;
  // On the desktop Space and the action key pick like ENTER, and Esc goes back: it
  // cancels the on-screen keyboard, answers an open message box or the welcome note,
  // otherwise it presses the page's way back (its Back or Menu button).
  if (virtualKey == os::VK_SPACE || virtualKey == os::VK_ACTION) virtualKey = os::VK_RETURN;
  if (virtualKey == os::VK_ESCAPE) {
    if (message == os::WM_KEYDOWN || message == os::WM_KEYUP) pressBackButton(message == os::WM_KEYDOWN);
    return;
  }
  Canvas::onKey(message, virtualKey);
}

void MenuCanvas::onMouse(uint32_t message, uint32_t keyState, int x, int y, int phase) {
  // A tap while the curtain opens meets the note too, never the page under it.
  if (message == os::WM_LBUTTONDOWN && phase == 0 && welcomeQueued_) showQueuedWelcomeNote();
  Canvas::onMouse(message, keyState, x, y, phase);
}

bool MenuCanvas::pressChoiceArrow(uint32_t message, uint32_t key) {
  const ChoiceArrows* arrows = currentPage().choiceArrows();
  if (!arrows || pendingPage_ || (message != os::WM_KEYDOWN && message != os::WM_KEYUP)) return false;
  const char16_t* name = key == os::VK_LEFT ? arrows->previous : arrows->next;
  // Only while the page itself takes input (no message box above it).
  SpriteScene* top = topScene();
  if (!top || top->name != u"SceneGUI") return false;
  PageObject* arrow = top->findChild(name);
  if (!arrow || arrow->type != kPageObjectSprite || !arrow->visible) return false;
  // One press per press: a held key's repeats do not spin through the list.
  GuiState& state = guiState();
  const bool repeat = message == os::WM_KEYDOWN && state.lastKey == key;
  state.lastKey = message == os::WM_KEYUP ? 0 : key;
  state.lastKeyMessage = message;
  // What the arrow's release does, without the tap's move of the focus onto the arrow:
  // Enter stays "Next".
  if (!repeat && message == os::WM_KEYDOWN) stepChoice(arrows->vehicles, key == os::VK_LEFT ? -1 : 1);
  return true;
}

void MenuCanvas::pressBackButton(bool down) {
  static const char16_t* const kWaysBack[] = {u"btnCancel_MSGBOX", u"btnNo",   u"btnOk",
                                              u"btnCloseGAPIMsg",  u"btnBack", u"btnMenu"};
  SpriteScene* top = topScene();
  if (!top) return;
  // Only the top-most page layer takes input, as with the stylus.
  for (const char16_t* name : kWaysBack) {
    PageObject* object = top->findChild(name);
    if (!object || object->type != kPageObjectSprite || !object->visible) continue;
    pressSprite(top, static_cast<Sprite*>(object), down);
    return;
  }
}

// --- page life ----------------------------------------------------------------------

const MenuPage& MenuCanvas::currentPage() const { return menuPage_ ? *menuPage_ : plainMenuPage(); }

Sprite* MenuCanvas::guiSprite(const char16_t* name) const {
  Scene* gui = findScene(u"SceneGUI");
  PageObject* object = gui ? gui->findChild(name) : nullptr;
  return object && object->type == kPageObjectSprite ? static_cast<Sprite*>(object) : nullptr;
}

void MenuCanvas::setSpriteText(const char16_t* name, os::WStringView text) {
  if (Sprite* sprite = findSprite(name)) sprite->setText(text);
}

void MenuCanvas::setSceneVisible(const char16_t* name, bool visible) {
  if (Scene* scene = findScene(name)) scene->visible = visible;
}

void MenuCanvas::onPageLoaded() {
  restartFrameTiming();
  cover0_ = findSprite(u"sptCover0");
  cover1_ = findSprite(u"sptCover1");
  cover2_ = findSprite(u"sptCover2");
  if (Scene* gui = findScene(u"SceneGUI"); gui && gui->kind == kSceneKindSprite) {
    auto* sprites = static_cast<SpriteScene*>(gui);
    sprites->focusPainter = &quietFocus();
    // Behind a closed curtain the focus frame waits until it has opened.
    quietFocus().highlight = !(cover1_ && cover2_);
  }

  // A template merged over the page (the message box) is no page of its own: the page
  // keeps its kind, and the overlay is treated as a plain page.
  if (menuPage_) {
    plainMenuPage().onLoaded(*this);
    return;
  }
  menuPage_ = application_ ? &menuPageFor(pageName(), application_->filePrefix()) : &plainMenuPage();
  menuPage_->onLoaded(*this);
  // Every menu page plays the menu song; one that comes after another lets it play on.
  sounds_->playSong(menuFolder_);
}

void MenuCanvas::onPageUnload() {
  currentPage().onUnload(*this);
  menuPage_ = nullptr;
  welcomeQueued_ = false;
  // Everything of this page goes now; nothing may point into it any more.
  cover0_ = cover1_ = cover2_ = nullptr;
  releaseVehicle();
  releaseMovies();
  for (int& w : figureWidths_) w = 0;
  vehicleHint_.clear();
  trackHint_.clear();
  if (Scene* gui = findScene(u"SceneGUI"); gui && gui->kind == kSceneKindSprite) {
    auto* sprites = static_cast<SpriteScene*>(gui);
    if (sprites->focusPainter == &quietFocus()) sprites->focusPainter = nullptr;
  }
}

void MenuCanvas::savePlayerName() {
  Sprite* name = findSprite(u"sptRealName");
  if (!name) return;
  pageTemplate().setSubValue(u"sptRealName", u"text", name->text());
  savePage();
}

void MenuCanvas::gotoPage(const os::WString& pageName) {
  if (cover1_ && cover2_) {
    pendingPage_ = std::make_unique<os::WString>(pageName);
    return;
  }
  Canvas::gotoPage(pageName);
}

// --- frames -------------------------------------------------------------------------

void MenuCanvas::update(float frameTime) {
  if (manualWatched_ && os::documentOpenFailed()) {
    manualWatched_ = false;
    tellWhereTheManualIs();
  }
  currentPage().onFrame(*this, frameTime);
}

os::WString MenuCanvas::manualFolder() const { return menuFolder_ + u"..\\..\\manual\\"; }
os::WString MenuCanvas::manualName() const { return application_->filePrefix() + u"index.htm"; }

void MenuCanvas::tellWhereTheManualIs() {
  const os::WString where = os::fromUtf8(os::hostPath(manualFolder() + manualName()));
  os::messageBox(application_->handle(),
                 os::format(translate(u"TXT_MANUAL_WHERE", u"No program could open the manual. It lies at:\n%s").c_str(),
                            where.c_str()),
                 u"Manual", os::MB_OK | os::MB_ICONINFORMATION);
}

void MenuCanvas::afterDraw(float frameTime) {
  curtainMoved_ = animateCurtain(menuFolder_, frameTime);
  const bool highlight = !pendingPage_ && !curtainMoved_;
  // The focus frame comes or goes with nothing else changed: the next frame must draw.
  if (highlight != quietFocus().highlight) page_->invalidate();
  quietFocus().highlight = highlight;
}

bool MenuCanvas::animateCurtain(os::WStringView folder, float frameTime) {
  if (!cover1_ || !cover2_) return false;
  // The two halves meet in the middle of the design page and open to three halves of
  // its width apart: 120 and 360 on the portrait page, 160 and 480 on the landscape one.
  const int half = deviceFacts().designWidth / 2;
  const int closed = scaleToScreen(half), open = scaleToScreen(3 * half);
  int gap = cover2_->x - cover1_->x;
  if (pendingPage_) {
    if (gap <= closed) {
      std::unique_ptr<os::WString> page = std::move(pendingPage_);
      renderNow(true);
      paint(nullptr);
      loadPage(folder, *page, page_->layoutSuffix(), true);
      return true;
    }
    int step = std::max(2, int(float(gap - closed + 250) * frameTime * 1.5f));
    cover1_->x += step;
    cover2_->x -= step;
    if (cover2_->x - cover1_->x < closed) {
      cover1_->x = 0;
      cover2_->x = closed;
      return false;
    }
    return true;
  }
  if (gap < open) {
    int step = std::max(2, int(float(open - gap + 100) * frameTime * 1.5f));
    cover1_->x -= step;
    cover2_->x += step;
    return true;
  }
  return false;
}

bool MenuCanvas::curtainOpen() const {
  if (!cover1_ || !cover2_) return true;
  return !pendingPage_ && cover2_->x - cover1_->x >= scaleToScreen(3 * (deviceFacts().designWidth / 2));
}

// --- the welcome note ---------------------------------------------------------------

namespace {

constexpr const char* kWelcomeKey = "welcome";
constexpr const char* kWelcomeShown = "shown";

}  // namespace

bool MenuCanvas::carryWelcomeNote() {
  const std::optional<std::string> shown = os::takeOver(kWelcomeKey);
  if (!shown || *shown != kWelcomeShown) return false;
  os::handOver(kWelcomeKey, kWelcomeShown);
  return true;
}

void MenuCanvas::queueWelcomeNote() {
  // The note waits hidden while the curtain opens; ticked or seen, it stays away.
  setSceneVisible(u"sceneGAPI", false);
  welcomeQueued_ = !welcomeShown_ && findScene(u"sceneGAPI") &&
                   pageTemplate().getInt(u"chkNoMore", u"status", 0) == 0;
}

void MenuCanvas::showQueuedWelcomeNote() {
  if (!welcomeQueued_) return;
  welcomeQueued_ = false;
  welcomeShown_ = true;
  os::handOver(kWelcomeKey, kWelcomeShown);
  if (cover1_ && cover2_ && !pendingPage_) {
    // The curtain opens whole at once under the note.
    const int missing = scaleToScreen(3 * (deviceFacts().designWidth / 2)) - (cover2_->x - cover1_->x);
    if (missing > 0) {
      cover1_->x -= (missing + 1) / 2;
      cover2_->x += missing / 2;
    }
  }
  setSceneVisible(u"sceneGAPI", true);
  page_->invalidate();
  reportLayout();
}

// --- previews -----------------------------------------------------------------------

Texture* MenuCanvas::picture3D(const os::WString& name) {
  // 3D pictures take power-of-two sizes; one that cannot be loaded leaves the surface
  // plain and stays in the cache until the page goes, so it is reported only once.
  Texture* texture = imageCache().get(menuFolder_, name.c_str(), TextureSizing::NearestPowerOfTwo);
  if (!texture || !texture->valid()) return nullptr;
  vehiclePictures_.push_back(texture);
  return texture;
}

void MenuCanvas::holdModelPictures(Group3D& model) {
  // Every map the model file names was one request of the image cache.
  for (const auto& material : model.materials) {
    if (!material) continue;
    for (MaterialTexture* map : {material->texture, material->alphaTexture, material->reflectionMap})
      if (map && map->currentImage()) vehiclePictures_.push_back(map);
  }
}

void MenuCanvas::replacePicture(MaterialTexture*& slot, Texture* picture) {
  // The model file's own map goes back at once rather than being kept beside ours.
  auto held = std::find(vehiclePictures_.begin(), vehiclePictures_.end(), slot);
  if (slot && held != vehiclePictures_.end()) {
    vehiclePictures_.erase(held);
    imageCache().release(slot);
  }
  slot = picture;
}

void MenuCanvas::releaseVehicle() {
  for (MaterialTexture* picture : vehiclePictures_) imageCache().release(picture);
  vehiclePictures_.clear();
  Scene* found = findScene(u"sceneVehicle");
  auto* scene = found && found->kind == kSceneKind3D ? static_cast<Scene3DPage*>(found) : nullptr;
  PageObject* shown = scene ? scene->findChild(u"grpVehicle") : nullptr;
  if (auto* group = dynamic_cast<Group3D*>(shown)) {
    // A model the scene only borrowed goes back to the page's model cache.
    if (Group3D* lent = scene->take3DObject(group)) pageModelCache(*this).release(lent);
  }
  vehicle_ = nullptr;
}

void MenuCanvas::turnVehicle(float angle) {
  spinAngle_ = angle;
  setVehicleTurn(angle);
}

void MenuCanvas::setVehicleTurn(float angle) {
  if (!vehicle_) return;
  Vector3 at = getTranslation(vehicle_->placement);
  vehicle_->placement = rotationY(angle);
  setTranslation(vehicle_->placement, at);
}

void MenuCanvas::updateVehiclePreview(int index) {
  if (index < 0 || index >= application_->vehicleCount()) return;
  const os::WString& name = application_->vehicles[size_t(index)];
  Scene* found = findScene(u"sceneVehicle");
  auto* scene = found && found->kind == kSceneKind3D ? static_cast<Scene3DPage*>(found) : nullptr;
  Sprite* loading = findSprite(u"txtLoading");
  Sprite* next = findSprite(u"btnCont");

  // The loading note is on screen while the model loads.
  if (scene) scene->visible = false;
  if (loading) loading->visible = 1;
  if (next) next->visible = 0;
  renderNow(true);
  paint(nullptr);

  if (scene) {
    // The previous vehicle and its pictures go back to the page's caches first.
    releaseVehicle();
    // Map files named inside the model come from the page's image cache too.
    Group3D* model =
        pageModelCache(*this).getModel(menuFolder_, os::format(u"..\\vehicle\\%s.3DS", name.c_str()), kVehicleRadius);
    if (model) {
      holdModelPictures(*model);
      model->removeMesh(u"dummy");
      if (Material* body = model->findMaterial(u"body")) {
        replacePicture(body->texture, picture3D(os::format(u"..\\vehicle\\%s.jpg", name.c_str())));
        body->specularLevel = 200;
      }
      if (Material* wheel = model->findMaterial(u"wheel")) {
        replacePicture(wheel->texture, picture3D(u"..\\vehicle\\common\\wheel0.gif"));
        if (wheel->texture) wheel->applyColourKey();
      }
      model->setDetailLevel(5);
      model->prepare(true);
      model->setFaceHook(&faceHook_);
      scene->add3DObject(u"grpVehicle", model, false);
      vehicle_ = model;
    }
  }
  setSpriteText(u"txtVehicleName", name);
  showVehicleFigures(name);

  turnVehicle(kPi * 0.8f);

  // The picture the player menu shows: this vehicle on a transparent background.
  Image* shot = snapshot_.currentImage();
  if (scene && shot && shot->valid() && backBuffer_ && scene->renderer) {
    scene->renderInto(backBuffer_, 0, scene->x, scene->y, 0.0f);
    Image::stretchTo(*backBuffer_, *shot, 0, 0, shot->width(), shot->height(), scene->x, scene->y, scene->width,
                     scene->height, true);
    shot->setTransparentColour(scene->backgroundColour);
  }

  if (loading) loading->visible = 0;
  if (scene) scene->visible = true;
  if (next) next->visible = 1;
}

void MenuCanvas::updateTrackPreview(int index) {
  if (index < 0 || index >= application_->trackCount()) return;
  const os::WString& name = application_->tracks[size_t(index)];
  if (Sprite* preview = findSprite(u"sptTrackPreview")) {
    Texture* icon = imageCache().get(menuFolder_, os::format(u"..\\scenes\\%s_icon.gif", name.c_str()).c_str(),
                                     TextureSizing::AsLoaded);
    // The icon shown until now goes back to the cache (a picture that could not be
    // loaded was never shown and stays there, reported once).
    imageCache().release(preview->texture);
    preview->setTextures(icon && icon->valid() ? icon : nullptr);
  }
  setSpriteText(u"txtTrackName", name);
  showTrackFacts(name);
}

namespace {

// A figure's bar: its name, and the values that give the shortest and the longest bar.
struct Figure {
  const char16_t* bar;
  float VehicleHandling::*value;
  float lo, hi;
};

// The ranges span the eight vehicles with a little room: the weakest still shows a
// stub (15 % of the bar), so no figure reads as none at all.
const Figure kFigures[4] = {
    {u"sptStatSpeed", &VehicleHandling::topSpeed, 42.0f, 52.0f},
    {u"sptStatAccel", &VehicleHandling::acceleration, 12.0f, 18.0f},
    {u"sptStatGrip", &VehicleHandling::grip, 30.0f, 42.0f},
    {u"sptStatSteer", &VehicleHandling::steering, 0.8f, 1.25f},
};

}  // namespace

void MenuCanvas::showVehicleFigures(os::WStringView name) {
  const VehicleHandling h = readVehicleHandling(menuFolder_ + u"..\\vehicle\\", name);
  if (Sprite* hint = findSprite(u"txtVehicleHint")) {
    if (vehicleHint_.empty()) vehicleHint_ = hint->text();
    hint->setText(h.about.empty() ? os::WStringView(vehicleHint_) : os::WStringView(h.about));
  }
  for (int i = 0; i < 4; ++i) {
    Sprite* bar = findSprite(kFigures[i].bar);
    if (!bar) continue;
    if (figureWidths_[i] == 0) figureWidths_[i] = bar->width;
    const Figure& f = kFigures[i];
    const float share = std::clamp((h.*f.value - f.lo) / (f.hi - f.lo), 0.0f, 1.0f);
    bar->width = std::max(1, int(std::lround(float(figureWidths_[i]) * (0.15f + 0.85f * share))));
  }
}

void MenuCanvas::showTrackFacts(os::WStringView name) {
  TemplateFile facts(u'=', u',', u':');
  const bool read = facts.load(menuFolder_ + u"..\\scenes\\" + os::WString(name) + u"\\", u"track.properties");
  if (Sprite* hint = findSprite(u"txtTrackHint")) {
    if (trackHint_.empty()) trackHint_ = hint->text();
    const std::optional<os::WString> about = read ? facts.getString(u"about.text") : std::nullopt;
    hint->setText(about && !about->empty() ? os::WStringView(*about) : os::WStringView(trackHint_));
  }
  if (Sprite* length = findSprite(u"txtTrackLength")) {
    const float units = read ? facts.getFloat(u"about.lap", 0.0f) : 0.0f;
    length->visible = units > 0 ? 1 : 0;
    // One world unit is 1.1846 m: the speedometer's 200 km/h at the sled's top speed.
    length->setText(units > 0 ? os::format(translate(u"TXT_LAP_LENGTH", u"Lap %.1f km").c_str(), double(units) * 1.1846 / 1000.0)
                              : os::WString());
  }
  const TrackRecord record = trackRecord(application_->filePrefix(), name, menuFolder_);
  if (Sprite* best = findSprite(u"txtTrackBest")) {
    best->setText(record.hasBest ? os::format(translate(u"TXT_TRACK_BEST", u"Best %s  %s").c_str(),
                                              raceTimeText(record.best).c_str(), record.racer.c_str())
                                 : translate(u"TXT_NO_TIME", u"No time yet"));
  }
  if (Sprite* ghost = findSprite(u"txtTrackGhost")) {
    TemplateFile settings(u'=', u',', u':');
    settings.load(menuFolder_, u"KS.gsetting.properties");  // one file for every screen shape
    const bool ghostOn = settings.getInt(u"chkGhost", u"status", 1) != 0;
    ghost->setText(!record.ghost ? os::WString()
                   : ghostOn     ? translate(u"TXT_GHOST_WAITS", u"A ghost waits")
                                 : translate(u"TXT_GHOST_OFF", u"Ghost off"));
  }
}

// --- the title movie ----------------------------------------------------------------

void MenuCanvas::showMovie(int number) {
  Sprite* movie = guiSprite(u"sptMovie");
  if (!movie || number < 0 || number > 2) return;
  Texture*& held = movies_[number];
  if (!held) {
    os::WString file = os::format(u"%smovie%d.gif", application_->filePrefix().c_str(), number);
    held = imageCache().get(menuFolder_, file.c_str(), TextureSizing::AsLoaded);
  }
  Texture* texture = held;
  if (!texture || !texture->valid()) return;
  // The movie that ended stays held for its next turn, but no longer reports frames.
  if (movie_ && movie_ != texture && movie_->frameListener == this) movie_->frameListener = nullptr;
  movie->setTextures(texture);
  texture->looping = false;
  texture->frameListener = nullptr;
  texture->frameTime = 0;
  texture->setFrame(0);
  texture->frameListener = this;
  movie_ = texture;
}

void MenuCanvas::releaseMovies() {
  for (Texture*& texture : movies_) {
    if (!texture) continue;
    if (texture->frameListener == this) texture->frameListener = nullptr;
    imageCache().release(texture);
    texture = nullptr;
  }
  movie_ = nullptr;
}

void MenuCanvas::onTextureFrame(Texture* texture, int frameIndex) {
  if (!texture || texture != movie_ || frameIndex != texture->frameCount - 1) return;
  // The movie files are <prefix>movie0.gif .. movie2.gif, played in turn; the one showing
  // is held under its number, so no name has to be taken apart.
  int digit = 0;
  for (int i = 0; i < 3; ++i)
    if (movies_[i] == texture) digit = i;
  texture->frameListener = nullptr;
  showMovie((digit + 1) % 3);
}

// --- buttons ------------------------------------------------------------------------

void MenuCanvas::onMouseMessage(Window* /*window*/, uint32_t message, uint32_t keyState, int /*x*/, int /*y*/) {
  if (message != os::WM_LBUTTONUP) return;
  Sprite* widget = focusedWidget();
  if (!widget) return;
  if (widget->widgetKind != kWidgetNone) sounds_->click(menuFolder_);
  if (isMessageBoxShowing(*this)) {
    closeMessageBox(*this, false);
    return;
  }
  // The on-screen keyboard closed with a name accepted (its flag comes as the key
  // state): the next thing to do is race, so the focus goes there.
  if (widget->widgetKind == kWidgetEditbox && keyState == 1) {
    Scene* gui = findScene(u"SceneGUI");
    PageObject* race = gui ? gui->findChild(u"cmdRace") : nullptr;
    if (gui && gui->kind == kSceneKindSprite && race && race->type == kPageObjectSprite && race->visible)
      static_cast<SpriteScene*>(gui)->setFocus(static_cast<Sprite*>(race), true);
    return;
  }
  const os::WString& name = widget->name;
  auto is = [&name](const char16_t* part) { return name.find(part) != os::WString::npos; };
  Mixer& mixer = theMixer();

  if (is(u"btnLastTrack") || is(u"btnNextTrack")) {
    stepChoice(false, is(u"btnNextTrack") ? 1 : -1);
  } else if (is(u"btnLastVehicle") || is(u"btnNextVehicle")) {
    stepChoice(true, is(u"btnNextVehicle") ? 1 : -1);
  } else if (is(u"btnCloseGAPIMsg")) {
    setSceneVisible(u"sceneGAPI", false);
  } else if (is(u"rdoSound")) {
    mixer.setEnabled(page_->groupSelection(u"soundEffect") == 0);
    sounds_->playSong(menuFolder_);
  } else if (is(u"cmdRace") || is(u"cmdExercise")) {
    startRace(is(u"cmdExercise"));
  } else if (is(u"cmdManual")) {
    // Without a program for web pages the button would do nothing: say where it is,
    // at once, or when the opener gives up (frames watch it).
    manualWatched_ = openDocument(manualFolder(), manualName(), u"", os::SW_SHOWNORMAL);
    if (!manualWatched_) tellWhereTheManualIs();
  } else if (is(u"cmdExit")) {
    suspend();
    mixer.stopAll();
    os::destroyWindow(application_->handle());
  }
}

void MenuCanvas::stepChoice(bool vehicle, int step) {
  int& index = vehicle ? application_->racerIndex : application_->levelIndex;
  const int before = index;
  index = wrapIndex(before + step, vehicle ? application_->vehicleCount() : application_->trackCount());
  if (index == before) return;
  if (Sound* transit = findSound(u"transit")) theMixer().play(transit, kPlayAnyVoice);
  suspend();
  if (vehicle) updateVehiclePreview(index);
  else updateTrackPreview(index);
  resume();
}

void MenuCanvas::startRace(bool exercise) {
  suspend();
  // The song's place goes to the race (and on to the score board after it).
  songHandover().hold();
  theMixer().stopAll();
  savePlayerName();
  Sprite* name = findSprite(u"sptRealName");
  os::WString player = name ? name->text() : os::WString();
  application_->relaunch(application_->handle(),
                         raceCommandLine(exercise, application_->levelIndex, application_->racerIndex, player));
}
