// 3D page scenes and the factory lines that fill them from a page template.
#include "gui/Page3D.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "data/Data.h"
#include "engine3d/Chip3D.h"
#include "engine3d/Group3D.h"
#include "engine3d/LightRecord.h"
#include "engine3d/MaterialTexture.h"
#include "engine3d/ModelCache.h"
#include "engine3d/Vector3.h"
#include "gui/PageCaches.h"
#include "gui/PageContent.h"
#include "gui/PageFactory.h"
#include "gui/Texture.h"
#include "image/Imaging.h"

namespace {

// The page's model cache; its models take their textures from the page's image cache.
class ModelCacheSlot : public CacheSlot {
 public:
  // The model cache is built pointing at the page's image cache, so model textures are requested
  // and counted there like any other picture.
  explicit ModelCacheSlot(PageContent& page) : cache(&page.imageCache()) {}
  void clear() override { cache.clear(); }
  ModelCache cache;
};

// The slot is created on the first request and then kept by the page. The static_cast relies on
// the slot holding a ModelCacheSlot, as it does once this function has filled it.
ModelCacheSlot& modelSlot(PageContent& page) {
  std::unique_ptr<CacheSlot>& slot = page.modelCacheSlot();
  if (!slot) slot.reset(new ModelCacheSlot(page));
  return *static_cast<ModelCacheSlot*>(slot.get());
}

// Returns null when "container" is absent, names no scene or names a scene that is not 3D. The
// factory lines below then skip the item without a report.
Scene3DPage* scene3DOf(PageContent& page, const ValueList& items) {
  const char16_t* name = items.lookup(u"container");
  if (name == nullptr) return nullptr;
  Scene* scene = page.findScene(name);
  return scene != nullptr && scene->kind == kSceneKind3D ? static_cast<Scene3DPage*>(scene) : nullptr;
}

// A 3D picture of a template key (power-of-two sizes rounded to the nearest power).
MaterialTexture* picture3D(PageContent& page, const ValueList& items, const char16_t* key) {
  const char16_t* name = items.lookup(key);
  // An absent or empty name gives null, so a chip without an "alpha" key is built with a null
  // alpha texture.
  if (name == nullptr || *name == 0) return nullptr;
  return page.imageCache().get(page.pageFolder(), name, TextureSizing::NearestPowerOfTwo);
}

// The keys both object kinds share, then the copies asked for by "number".
void placeObject(Scene3DPage& scene, const os::WString& key, const ValueList& items, Group3D* object, bool owned) {
  // Defaults when keys are missing: visible, detail level 1, fog on, billboard 0, culling 1.
  object->visible = items.getBool(u"visible", true) ? 1 : 0;
  object->setDetailLevel(items.getInt(u"detailLevel", 1));
  object->setFogEnabled(items.getBool(u"environmentEnabled", true));
  object->billboard = items.getInt(u"billboard", 0);
  object->culling = items.getInt(u"cullingPolicy", 1);
  // With "number" below 1 the object goes in once under the key itself. For key "tree" and number
  // 3, the original is added as "tree0" and clones as "tree1" and "tree2".
  int number = items.getInt(u"number", 0);
  if (number < 1) {
    scene.add3DObject(key, object, owned);
    return;
  }
  for (int i = 0; i < number; ++i) {
    os::WString name = key + os::fromUtf8(std::to_string(i));
    if (i == 0) {
      scene.add3DObject(name, object, owned);
    } else {
      // Clones always belong to the scene (owned true), even when the original is borrowed from
      // the model cache.
      std::unique_ptr<Group3D> copy = object->clone();
      scene.add3DObject(name, copy.release(), true);
    }
  }
}

}  // namespace

ModelCache& pageModelCache(PageContent& page) { return modelSlot(page).cache; }

// Removing the borrowed entries here leaves children_ holding only objects the scene owns when the
// base classes are destroyed.
Scene3DPage::~Scene3DPage() {
  // The renderer goes first (it refers to this host); borrowed models stay with the cache.
  renderer.reset();
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [this](PageObject* child) {
                                   return std::find(borrowed_.begin(), borrowed_.end(), child) != borrowed_.end();
                                 }),
                  children_.end());
}

// A null object is ignored. A borrowed object is recorded in borrowed_, which is how the
// destructor and take3DObject tell it apart from an owned one.
void Scene3DPage::add3DObject(os::WStringView childName, Group3D* object, bool owned) {
  if (object == nullptr) return;
  addChild(childName, object);
  if (!owned) borrowed_.push_back(object);
  addObject(object->name, object, false);  // the page list owns (or borrows) it
}

// Fails (null) for a null object or one that is not a child. Both lists drop the object before it
// may be deleted, so neither is left holding a dangling pointer.
Group3D* Scene3DPage::take3DObject(Group3D* object) {
  auto child = std::find(children_.begin(), children_.end(), object);
  if (object == nullptr || child == children_.end()) return nullptr;
  children_.erase(child);
  removeObject(object);  // the drawing list never owns page objects
  auto lent = std::find(borrowed_.begin(), borrowed_.end(), object);
  if (lent != borrowed_.end()) {
    borrowed_.erase(lent);
    return object;
  }
  delete object;
  return nullptr;
}

// The scene passes itself as host only while it belongs to a page.
bool Scene3DPage::start(int kind) { return start3D(*this, page != nullptr ? this : nullptr, kind); }

// Without a renderer (before start3D) only the background is drawn. The target fields are set just
// for the duration of draw, so renderSurface, asked during the frame, returns this frame's
// surface.
void Scene3DPage::renderInto(Image* surface, os::HDC dc, int originX, int originY, float elapsed) {
  if (!renderer) {
    drawBackground(surface, dc, originX, originY);
    return;
  }
  target_ = surface;
  targetX_ = originX;
  targetY_ = originY;
  dc_ = dc;
  drawing_ = true;
  draw(elapsed);
  drawing_ = false;
  target_ = nullptr;
  dc_ = 0;
}

// There are three cases: inside a frame, the frame's target; a buffered scene whose surface
// exists, its own surface at 0,0; otherwise the parent surface at the scene's position.
Image* Scene3DPage::renderSurface(int& originX, int& originY) {
  if (drawing_) {
    originX = targetX_;
    originY = targetY_;
    return target_;
  }
  // Before the first frame: where frames will draw.
  if (buffered && ensureSurface()) {
    originX = originY = 0;
    return surface.get();
  }
  originX = x;
  originY = y;
  return parentSurface;
}

void Scene3DPage::scenePosition(int& px, int& py) const {
  px = x;
  py = y;
}

// A host size of 0 or less falls back to the scene's right and bottom edges. For example, x 10 and
// width 100 gives w 110.
void Scene3DPage::clientSize(int& w, int& h) const {
  w = page != nullptr ? page->host().pageWidth() : width;
  h = page != nullptr ? page->host().pageHeight() : height;
  if (w <= 0) w = x + width;
  if (h <= 0) h = y + height;
}

// No DC is passed, so the background is painted only into the image.
void Scene3DPage::paintBackground(Image& target, int px, int py) { drawBackground(&target, 0, px, py); }

// Nothing is presented outside renderInto, because dc_ is set only there. The scene rectangle is
// copied to the same position it occupies in the image.
void Scene3DPage::presentSurface(const Image& own, int px, int py) {
  if (dc_ != 0) own.drawToDC(dc_, px, py, px, py, width, height, true);
}

// An existing 3D scene with this key is updated in place; otherwise a new one is created. Width
// and height are kept at least 8. depthSource is cleared each time and set only to another 3D
// scene, never to the scene itself.
void createScene3D(PageContent& page, const os::WString& key, const ValueList& items) {
  Scene* existing = page.findScene(key);
  Scene3DPage* scene = existing && existing->kind == kSceneKind3D ? static_cast<Scene3DPage*>(existing) : nullptr;
  bool fresh = scene == nullptr;
  if (fresh) scene = new Scene3DPage;
  readSceneKeys(page, *scene, items);
  scene->width = std::max(8, scene->width);
  scene->height = std::max(8, scene->height);
  scene->ambient = items.getColor(u"ambient", 0);
  scene->depthSource = nullptr;
  if (const char16_t* provider = items.lookup(u"zBufferProviderScene")) {
    Scene* source = page.findScene(provider);
    if (source != nullptr && source->kind == kSceneKind3D && source != scene)
      scene->depthSource = static_cast<Scene3DPage*>(source);
  }
  if (fresh) {
    page.addScene(key, scene);
  } else if (scene->buffered) {
    scene->surface.reset();
    scene->ensureSurface();
  }
}

// Both a container scene and a non-empty model name are required. The model comes from the page's
// model cache and is added as borrowed (owned false).
void createGroup3D(PageContent& page, const os::WString& key, const ValueList& items) {
  Scene3DPage* scene = scene3DOf(page, items);
  const char16_t* model = items.lookup(u"model");
  if (scene == nullptr || model == nullptr || *model == 0) return;
  Group3D* object = pageModelCache(page).getModel(page.pageFolder(), model, items.getFloat(u"radius", 1.0f),
                                                    items.lookup(u"wantedObjectsWhenNormalize"),
                                                    items.lookup(u"unwantedObjectsWhenNormalize"));
  if (object == nullptr) return;
  object->type = kObjectTypeGroup3D;
  placeObject(*scene, key, items, object, false);
}

// The chip is created here, so the scene owns it. Texture and alpha come through picture3D, so
// they are null when their keys are absent or empty.
void createChip3D(PageContent& page, const os::WString& key, const ValueList& items) {
  Scene3DPage* scene = scene3DOf(page, items);
  if (scene == nullptr) return;
  std::unique_ptr<Chip3D> chip =
      Chip3D::create(items.getFloat(u"radius", 1.0f), items.getInt(u"width", 1), items.getInt(u"height", 1),
                     items.getInt(u"orientation", 2), picture3D(page, items, u"texture"),
                     picture3D(page, items, u"alpha"), items.getInt(u"mirror", 0) != 0);
  if (!chip) return;
  chip->type = kObjectTypeGroup3D;
  placeObject(*scene, key, items, chip.release(), true);
}

// Each Fog line replaces the scene's fog record. Defaults: front 100, back 200, white.
void createFog(PageContent& page, const os::WString& /*key*/, const ValueList& items) {
  Scene3DPage* scene = scene3DOf(page, items);
  if (scene == nullptr) return;
  scene->fog.reset(new FogRecord{items.getInt(u"front", 100), items.getInt(u"back", 200),
                                 items.getColor(u"color", 0xFFFFFF)});
}

void createLight(PageContent& page, const os::WString& key, const ValueList& items) {
  Scene3DPage* scene = scene3DOf(page, items);
  if (scene == nullptr) return;
  const char16_t* dir = items.lookup(u"dir");
  // Without "dir", the light points straight down the negative Y axis.
  Vector3 direction = dir != nullptr ? parseVector(dir) : Vector3{0, -1, 0};
  scene->addLight(key, LightRecord::fromTemplate(items.getColor(u"color", 0xFFFFFF), direction));
}

// The container is a page object found by findObject, not a scene, and it must be a Group3D.
void createLOD(PageContent& page, const os::WString& /*key*/, const ValueList& items) {
  const char16_t* containerName = items.lookup(u"container");
  if (containerName == nullptr) return;
  Group3D* container = dynamic_cast<Group3D*>(page.findObject(containerName));
  if (container == nullptr) return;
  const int count = items.getInt(u"levelNum", 1);
  const float radius = items.getFloat(u"radius", 1.0f);
  const int level = items.getInt(u"detailLevel", 1);
  const char16_t* list = items.lookup(u"model");
  if (list == nullptr || count < 1) return;
  // '(file;file;...)': blanks, tabs and parentheses trimmed at both ends, split at ';'.
  os::WStringView text(list);
  auto trimmable = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'(' || c == u')'; };
  while (!text.empty() && trimmable(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmable(text.back())) text.remove_suffix(1);
  std::vector<os::WString> files;
  size_t start = 0;
  // Using <= yields one entry even for empty text and an empty last entry after a trailing ';'.
  // For example, "(a.x; b.x;)" trims to "a.x; b.x;" and splits into "a.x", "b.x" and "".
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == os::WStringView::npos) end = text.size();
    files.emplace_back(trimBlanks(text.substr(start, end - start)));
    start = end + 1;
  }
  std::vector<Group3D*> models;
  // The models vector always holds exactly "levelNum" entries. A level with no file or an empty
  // file name, or whose model fails to load, is null.
  for (int i = 0; i < count; ++i) {
    Group3D* model = nullptr;
    if (size_t(i) < files.size() && !files[size_t(i)].empty())
      model = pageModelCache(page).getModel(page.pageFolder(), files[size_t(i)], radius,
                                              items.lookup(u"wantedObjectsWhenNormalize"),
                                              items.lookup(u"unwantedObjectsWhenNormalize"));
    if (model != nullptr) model->setDetailLevel(level);
    models.push_back(model);
  }
  container->setLevels(models.data(), count, items.getFloat(u"segment", 1.0f));
}
