// A page's content: loading a page template (with reset or merged into the current
// page, with progress reports), saving it back, clearing it, drawing its scenes, and
// finding scenes, objects, sounds and fonts by name.
#include "gui/PageContent.h"

#include <algorithm>

#include "data/Data.h"
#include "gui/BitmapFont.h"
#include "gui/InputPad.h"
#include "gui/PageCaches.h"
#include "gui/PageFactory.h"
#include "gui/Scene.h"
#include "gui/SharedSettings.h"
#include "gui/Sprite.h"
#include "gui/Texture.h"
#include "platform/NativeWindows.h"
#include "platform/System.h"

namespace {

constexpr size_t kMaxFolder = 259;
constexpr size_t kMaxPageName = 64;

}  // namespace

PageContent::PageContent(PageHost& host)
    : host_(host),
      pageTemplate_(std::make_unique<TemplateFile>()),
      namedSounds_(std::make_unique<PropertyTable>(PropertyTable::kStringKeys)),
      namedFonts_(std::make_unique<PropertyTable>(PropertyTable::kStringKeys)),
      imageCache_(std::make_unique<ImageCache>()),
      drawnState_(std::make_unique<PageRecord>()),
      frameState_(std::make_unique<PageRecord>()) {}

PageContent::~PageContent() {
  // The pad first: its scene goes with the scenes.
  inputPad_.reset();
  releaseScenes();
  releaseNamedTables();
}

int PageContent::width() const { return host_.pageWidth() > 0 ? host_.pageWidth() : displayLayout().pageWidth; }

int PageContent::height() const { return host_.pageHeight() > 0 ? host_.pageHeight() : displayLayout().pageHeight; }

os::WString PageContent::pagePath(os::WStringView fileName) const {
  os::WString path = pageFolder_;
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += fileName;
  return path;
}

bool PageContent::loadPage(os::WStringView folder, os::WStringView name, bool layoutSuffix, bool reset) {
  if (folder.empty() || name.empty()) return false;
  invalidate();
  layoutSuffix_ = layoutSuffix;
  defaultTextSize = 16;
  defaultTextColour = 0xFFFFFF;
  defaultBrightTextColour = 0xFFFFFF;

  os::WString rememberedFolder, rememberedName;
  if (reset) {
    clearPage();
  } else {
    rememberedFolder = pageFolder_;
    rememberedName = pageName_;
  }
  pageName_ = os::WString(name.substr(0, kMaxPageName));
  pageFolder_ = os::WString(folder.substr(0, kMaxFolder));

  // A page drawn for every screen shape has "_P"/"_S"/"_L" variants; one that has none
  // (a track, a page every shape shares) is read from its plain file.
  const bool variant = layoutSuffix_ && TemplateFile::hasLayoutVariant(pageFolder_, pageName_);
  std::vector<os::WString> fileKeys;
  if (!pageTemplate_->load(pageFolder_, pageName_, variant, &fileKeys, false, false)) {
    os::messageBox(host_.pageWindow(),
                   os::format(u"Can not find the template file: %s%s.", pageFolder_.c_str(), pageName_.c_str()),
                   u"Error", os::MB_OK | os::MB_ICONERROR);
    return false;
  }
  os::logEvent("page", TemplateFile::composePath(pageFolder_, pageName_, variant));
  // A variant drawn for one screen shape shows and changes the settings every shape
  // shares: they come from the settings file before the widgets are made from them.
  settingsFile_ = sharedSettingsFile(*pageTemplate_);
  if (!settingsFile_.empty() && TemplateFile::composePath(pageFolder_, settingsFile_, false) ==
                                    TemplateFile::composePath(pageFolder_, pageName_, variant)) {
    settingsFile_.clear();  // the page is the settings file itself
  }
  if (!settingsFile_.empty()) {
    TemplateFile shared;
    if (shared.load(pageFolder_, settingsFile_)) copySettings(*pageTemplate_, shared, *pageTemplate_);
  }

  std::vector<os::WString> keys = pageTemplate_->keys();
  size_t n = keys.size();
  for (size_t i = 0; i < n; ++i) {
    const os::WString& key = keys[i];
    bool created = std::find(createdNames_.begin(), createdNames_.end(), key) != createdNames_.end();
    if (created) {
      // Merged pages recreate only what the new file defines.
      if (std::find(fileKeys.begin(), fileKeys.end(), key) == fileKeys.end()) continue;
    } else {
      createdNames_.push_back(key);
    }
    auto value = pageTemplate_->getString(key);
    if (!value) continue;
    ValueList items(*value, u',', u':');
    const char16_t* type = items.lookup(u"type");
    if (!type) continue;
    if (PageObjectCreator create = findPageObjectCreator(type)) {
      create(*this, key, items);
    } else {
      host_.createCustomObject(*pageTemplate_, key);
    }
    if (loadListener_) {
      loadListener_->onLoadProgress(os::format(u"Load %.20s", key.c_str()), pageName_, int(i * 100 / n));
    }
  }
  if (loadListener_) loadListener_->onLoadProgress(u"Load", pageName_, 100);

  host_.onPageLoaded();
  reportLayout();
  for (Scene* scene : scenes_) {
    if (scene->kind != kSceneKindSprite) continue;
    auto* sprites = static_cast<SpriteScene*>(scene);
    if (sprites->focusListener) sprites->focusListener->onFocusChanged(sprites, nullptr, sprites->focusedSprite);
  }

  if (!reset && !rememberedName.empty()) {
    pageName_ = rememberedName;
    pageFolder_ = rememberedFolder;
  }
  // Saving writes the page's own file (the variant it was read from), not the last one
  // merged into it.
  pageTemplate_->setPath(pageFolder_, pageName_,
                         layoutSuffix_ && TemplateFile::hasLayoutVariant(pageFolder_, pageName_));
  if (reset) {
    focusedWidget_ = nullptr;
    hitScene_ = nullptr;
  }
  return true;
}

void PageContent::reportLayout() const {
  if (!os::eventsEnabled()) return;
  // The page's size, and where the canvas window lies on the screen (letterboxed pages
  // do not start at the screen's corner).
  os::RECT where{};
  os::getWindowRect(host_.pageWindow(), where);
  os::logEvent("layout", pageName_,
               os::format(u"%d %d %d %d", host_.pageWidth(), host_.pageHeight(), int(where.left), int(where.top)));
  for (const Scene* scene : scenes_) {
    if (scene->kind != kSceneKindSprite) continue;
    for (const PageObject* object : scene->children()) {
      if (object->type != kPageObjectSprite) continue;
      const auto* sprite = static_cast<const Sprite*>(object);
      const bool widget = sprite->widgetKind != kWidgetNone;
      if (!widget && sprite->text().empty()) continue;
      os::logEvent("object", scene->name + u"/" + object->name,
                   os::format(u"%s %d %d %d %d %d", widget ? u"button" : u"text", scene->x + sprite->x,
                              scene->y + sprite->y, sprite->width, sprite->height,
                              int(scene->visible && sprite->visible)));
    }
  }
}

bool PageContent::savePage() {
  if (settingsFile_.empty()) {
    if (pageTemplate_->save()) return true;
  } else {
    // The settings go to the shared file; the shape's variant itself stays as drawn.
    TemplateFile shared;
    shared.load(pageFolder_, settingsFile_);
    copySettings(*pageTemplate_, *pageTemplate_, shared);
    if (shared.save()) return true;
  }
  os::messageBox(host_.pageWindow(),
                 os::format(u"Can not update the template file: %s%s.\nThe file is read-only or the storage media is "
                            u"not available. All changes will be ignored.",
                            pageFolder_.c_str(), settingsFile_.empty() ? pageName_.c_str() : settingsFile_.c_str()),
                 u"Warning", os::MB_OK | os::MB_ICONEXCLAMATION);
  return false;
}

void PageContent::clearPage() {
  invalidate();
  host_.onPageUnload();
  emptyCachesAndTemplate();
  createdNames_.clear();
  releaseNamedTables();
  releaseScenes();
}

void PageContent::releaseAll() {
  invalidate();
  emptyCachesAndTemplate();
  releaseInputPad();
  releaseScenes();
  releaseNamedTables();
}

void PageContent::emptyCachesAndTemplate() {
  focusedWidget_ = nullptr;
  hitScene_ = nullptr;
  imageCache_->clear();
  if (modelCache_) modelCache_->clear();
  if (soundCache_) soundCache_->clear();
  pageTemplate_->clear();
}

void PageContent::setInputPad(std::unique_ptr<InputPad> pad) {
  invalidate();
  releaseInputPad();
  inputPad_ = std::move(pad);
}

void PageContent::releaseInputPad() {
  if (inputPad_ && host_.padHasStylus()) host_.returnStylusFromPad(nullptr, false, 0, 0);
  inputPad_.reset();
}

void PageContent::releaseScenes() {
  invalidate();
  if (inputPad_) inputPad_->pageCleared();
  std::vector<Scene*> scenes;
  scenes.swap(scenes_);
  for (Scene* scene : scenes) delete scene;
  focusedWidget_ = nullptr;
  hitScene_ = nullptr;
}

void PageContent::releaseNamedTables() {
  if (namedFonts_) {
    for (void* font : namedFonts_->orderedValues()) delete static_cast<BitmapFont*>(font);
    namedFonts_->clear();
  }
  if (namedSounds_) namedSounds_->clear();
  tableKeys_.clear();
}

void PageContent::addScene(os::WStringView name, Scene* scene) {
  invalidate();
  if (!scene || std::find(scenes_.begin(), scenes_.end(), scene) != scenes_.end()) return;
  scene->name = os::WString(name.substr(0, kMaxObjectName));
  scene->page = this;
  scene->parentSurface = host_.pageSurface();
  if (scene->buffered) scene->ensureSurface();
  scenes_.push_back(scene);
}

Scene* PageContent::findScene(os::WStringView name) const {
  for (Scene* scene : scenes_)
    if (scene->name == name) return scene;
  return nullptr;
}

PageObject* PageContent::findObject(os::WStringView name) const {
  for (Scene* scene : scenes_)
    if (PageObject* object = scene->findChild(name)) return object;
  return nullptr;
}

Sprite* PageContent::findSprite(os::WStringView name) const {
  PageObject* object = findObject(name);
  return object && object->type == kPageObjectSprite ? static_cast<Sprite*>(object) : nullptr;
}

Scene* PageContent::findSceneOfObject(os::WStringView name) const {
  for (Scene* scene : scenes_)
    if (scene->findChild(name)) return scene;
  return nullptr;
}

bool PageContent::raiseScene(Scene* scene) {
  invalidate();
  auto found = std::find(scenes_.begin(), scenes_.end(), scene);
  if (found == scenes_.end()) return false;
  scenes_.erase(found);
  scenes_.push_back(scene);
  return true;
}

void PageContent::drawScenes(Image* surface, os::HDC dc, float frameTime, bool running) {
  // Whatever this draws is not what the record of drawChangedScenes says is shown.
  drawnValid_ = false;
  // A full redraw (frame time < 0) renders buffered scenes anew; unbuffered ones are
  // left to the next frame while frames run.
  for (Scene* scene : scenes_) {
    if (!scene->visible) continue;
    scene->drawOnPage(surface, dc, frameTime, running);
  }
}

bool PageContent::drawChangedScenes(Image* surface, os::HDC dc, float frameTime, os::RECT& drawn) {
  PageRecord& now = *frameState_;
  const PageRecord& last = *drawnState_;
  now.clear();
  now.values.push_back(intptr_t(scenes_.size()));
  bool comparable = drawnValid_ && frameTime >= 0;
  // Recorded before drawing: the animations step after they are drawn.
  for (Scene* scene : scenes_)
    if (!scene->recordState(now, frameTime)) comparable = false;
  if (comparable && now.values == last.values) {
    for (Scene* scene : scenes_)
      if (scene->visible) scene->skipFrame(frameTime);
    return false;
  }
  const int pageW = surface ? surface->width() : 0, pageH = surface ? surface->height() : 0;
  // Rows whose pictures changed; every other number the same (so the two records have
  // one layout and the same slots), or the whole page.
  int top = pageH, bottom = 0;
  bool band = comparable && surface && now.values.size() == last.values.size() &&
              now.pictures.size() == last.pictures.size();
  if (band) {
    size_t slot = 0;
    for (size_t i = 0; i < now.values.size() && band; ++i) {
      if (now.values[i] == last.values[i]) continue;
      while (slot < now.pictures.size() && now.pictures[slot].end <= i) ++slot;
      // A number outside every picture slot changed, or the slots moved.
      if (slot == now.pictures.size() || now.pictures[slot].first > i) {
        band = false;
        break;
      }
      // (A picture shared by several sprites changes in each of their slots.)
      top = std::min(top, now.pictures[slot].top);
      bottom = std::max(bottom, now.pictures[slot].bottom);
    }
  }
  bottom = std::min(bottom, pageH);
  // The band is the page's rows from the top down to the last changed one: a picture
  // stretched across a band's upper edge would be sampled from another first row, while
  // one cut at its lower edge keeps its samples, so only a band from row 0 draws exactly
  // what drawing the whole page draws. A band of most of the page is drawn whole.
  if (band && bottom > top && bottom * 4 < pageH * 3) {
    if (!band_ || band_->width() != pageW || band_->height() < bottom) {
      band_ = std::make_unique<Image>(pageW, bottom, true);
      if (!band_->valid()) band_.reset();
    }
  } else {
    band = false;
  }
  if (band && band_ && band_->bitsPerPixel() == surface->bitsPerPixel()) {
    // The band holds the page's rows as shown (where no scene draws they stay), the
    // scenes are drawn over it, cut at its lower edge, and it goes back in place.
    const int rows = band_->height();
    Image::copyTo(*surface, *band_, 0, 0, 0, 0, pageW, rows, true);
    for (Scene* scene : scenes_)
      if (scene->visible) scene->drawOnPage(band_.get(), band_->dc(), frameTime, true);
    Image::copyTo(*band_, *surface, 0, 0, 0, 0, pageW, rows, true);
    drawn = os::RECT{0, 0, pageW, rows};
  } else {
    drawScenes(surface, dc, frameTime, true);
    drawn = os::RECT{0, 0, pageW, pageH};
  }
  drawnState_.swap(frameState_);
  drawnValid_ = true;
  return true;
}

SpriteScene* PageContent::topScene() const {
  for (size_t i = scenes_.size(); i-- > 0;)
    if (scenes_[i]->visible && scenes_[i]->kind == kSceneKindSprite) return static_cast<SpriteScene*>(scenes_[i]);
  return nullptr;
}

Sound* PageContent::findSound(os::WStringView name) const {
  return static_cast<Sound*>(namedSounds_->lookupText(name));
}

void PageContent::addSound(os::WStringView name, Sound* sound) {
  if (!sound) return;
  const char16_t* stored = namedSounds_->storedKey(name);
  if (stored) {
    namedSounds_->insert(stored, sound, true);
    return;
  }
  tableKeys_.push_back(std::make_unique<os::WString>(name));
  namedSounds_->insert(tableKeys_.back()->c_str(), sound, false);
}

BitmapFont* PageContent::findFont(os::WStringView name) const {
  return static_cast<BitmapFont*>(namedFonts_->lookupText(name));
}

bool PageContent::addFont(os::WStringView name, BitmapFont* font) {
  if (!font) return false;
  if (namedFonts_->lookupText(name)) {
    delete font;
    return false;
  }
  tableKeys_.push_back(std::make_unique<os::WString>(name));
  namedFonts_->insert(tableKeys_.back()->c_str(), font, false);
  return true;
}

int PageContent::groupSelection(os::WStringView group) const { return pageTemplate_->getInt(group, u"selected", 0); }
