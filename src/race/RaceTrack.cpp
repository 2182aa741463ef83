// Track builder: builds the scenery of a track folder from the template, caches and scene
// the race page hands over, and derives the ring of sections every other race part uses.
// Reshaping works on the 16.16 vertex records.
#include "race/RaceTrack.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "data/Data.h"
#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "image/Imaging.h"
#include "platform/Rgb565.h"
#include "race/RaceRandom.h"
#include "shell/Shell.h"

namespace {

// The track mesh is a ring of sections, each a row of eleven vertices across the road
// (texture u below) with the road's centre in the middle.
const int32_t kAcross[11] = {0, 6144, 12288, 18432, 24576, 32768, 40960, 47104, 53248, 59392, 65536};
const int32_t kAlong[4] = {0, 32768, 65536, 32768};
constexpr int kSectionVertices = int(std::size(kAcross));
constexpr int kCentreVertex = kSectionVertices / 2;

bool contains(const os::WString& text, const char16_t* part) { return text.find(part) != os::WString::npos; }

}  // namespace

RaceTrack::RaceTrack() = default;
RaceTrack::~RaceTrack() = default;

const Vector3& RaceTrack::sectionCentre(int i) const { return centre[size_t(wrap(i, 0, n))]; }

float RaceTrack::halfBand(int s) const {
  if (trackMesh == nullptr || n <= 0) return 0;
  s = wrap(s, 0, n);
  const Vector3& c = centre[size_t(s)];
  float widest = 0;
  for (int l : {borderLeft, borderRight}) {
    Vector3 d = vertexPosition(trackMesh->vertices[size_t(11 * s + std::clamp(5 - l, 0, 10))]) - c;
    d.y = 0;
    widest = std::max(widest, length(d));
  }
  return widest;
}

MaterialTexture* RaceTrack::adapt(Texture* texture) {
  // A page texture is what materials sample; one without a picture draws untextured.
  return texture != nullptr && texture->valid() ? texture : nullptr;
}

uint32_t parseRaceColour(os::WStringView text) {
  auto trimmable = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'(' || c == u')'; };
  while (!text.empty() && trimmable(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmable(text.back())) text.remove_suffix(1);
  uint32_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    size_t end = text.find(u';');
    os::WStringView part = trimBlanks(text.substr(0, end));
    uint32_t v = 0;
    for (char16_t c : part) {
      if (c < u'0' || c > u'9') break;
      v = v * 10 + uint32_t(c - u'0');
    }
    parts[i] = std::min(v, 255u);
    if (end == os::WStringView::npos) break;
    text.remove_prefix(end + 1);
  }
  return (parts[0] << 16) | (parts[1] << 8) | parts[2];
}

void tintPicture(Image& picture, uint32_t ambient, bool keepKey) {
  if (ambient == 0xFFFFFF || !picture.valid() || picture.pixels() == nullptr) return;
  const int32_t key = keepKey ? picture.transparentColour() : -1;
  const uint32_t ar = (ambient >> 16) & 255, ag = (ambient >> 8) & 255, ab = ambient & 255;
  // Per-channel tables give what widening each pixel to 8 bits a channel, scaling and
  // narrowing it back gives, without a call per pixel (textures are tinted at every start).
  const bool wide = picture.bitsPerPixel() == 32;
  uint8_t tr[256], tg[256], tb[256];
  for (uint32_t v = 0; v < std::size(tr); ++v) {
    if (wide) {
      tr[v] = uint8_t((v * ar) >> 8);
      tg[v] = uint8_t((v * ag) >> 8);
      tb[v] = uint8_t((v * ab) >> 8);
    } else {
      // v is a 5- or 6-bit field here, widened with the low bits zero as getPixel does.
      tr[v] = uint8_t((((v & 31) << 3) * ar) >> 8 >> 3);
      tg[v] = uint8_t((((v & 63) << 2) * ag) >> 8 >> 2);
      tb[v] = uint8_t((((v & 31) << 3) * ab) >> 8 >> 3);
    }
  }
  // 16-bit pixels: red and green together are the pixel's top 11 bits, so one table of
  // 2048 gives both tinted fields in place and the blue field's is or-ed in. The only
  // pixel that reads as the key colour is the key packed, if packing keeps it whole.
  uint16_t redGreen[2048];
  uint32_t keyPixel = 0x10000;  // no 16-bit pixel
  if (!wide) {
    for (uint32_t v = 0; v < std::size(redGreen); ++v)
      redGreen[v] = uint16_t(os::rgb565::pack(tr[v >> 6], tg[v & 63], 0));
    if (key >= 0 && os::rgb565::toRgb(os::rgb565::fromRgb(uint32_t(key))) == uint32_t(key))
      keyPixel = os::rgb565::fromRgb(uint32_t(key));
  }
  for (int y = 0; y < picture.height(); ++y) {
    uint8_t* row = picture.pixelAddress(0, y);
    if (wide) {
      auto* px = reinterpret_cast<uint32_t*>(row);
      for (int x = 0; x < picture.width(); ++x) {
        const uint32_t c = px[x] & 0xFFFFFF;
        if (key >= 0 && c == uint32_t(key)) continue;
        px[x] = (uint32_t(tr[c >> 16]) << 16) | (uint32_t(tg[(c >> 8) & 255]) << 8) | tb[c & 255];
      }
    } else {
      auto* px = reinterpret_cast<uint16_t*>(row);
      for (int x = 0; x < picture.width(); ++x) {
        const uint32_t c = px[x];
        if (c == keyPixel) continue;
        px[x] = uint16_t(redGreen[c >> 5] | tb[c & 31]);
      }
    }
  }
}

void prepareSky(Image& sky, uint32_t background, uint32_t haze, int rowScale) {
  if (!sky.valid()) return;
  const int w = sky.width(), h = sky.height();
  sky.fill(background, 0, std::max(0, h - 10 * rowScale), w, std::min(10 * rowScale, h), false);
  const int hr = (haze >> 16) & 255, hg = (haze >> 8) & 255, hb = haze & 255;
  const bool wide = sky.bitsPerPixel() == 32;
  for (int m = 0; m < 20 * rowScale; ++m) {
    const int y = h - 20 * rowScale + m;
    if (y < 0) continue;
    const int v = 10 - m / rowScale;
    const int a = 255 - std::abs(v) * 25;
    uint8_t* row = sky.pixelAddress(0, y);
    for (int x = 0; x < w; ++x) {
      // As getPixel and setPixel do, straight on the row: 5-6-5 pixels are widened to 8
      // bits per channel with the low bits zero and narrowed back to their top bits.
      uint16_t* narrow = reinterpret_cast<uint16_t*>(row) + x;
      uint32_t* full = reinterpret_cast<uint32_t*>(row) + x;
      const uint32_t c = wide ? (*full & 0xFFFFFF) : os::rgb565::toRgb(*narrow);
      int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
      r += ((hr - r) * a) >> 8;
      g += ((hg - g) * a) >> 8;
      b += ((hb - b) * a) >> 8;
      const uint32_t blended = (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
      if (wide) *full = blended;
      else *narrow = uint16_t(os::rgb565::fromRgb(blended));
    }
  }
}

void RaceTrack::reshape(Mesh& mesh, const TrackShape& shape, const TrackProgress& progress) {
  n = int(mesh.vertices.size()) / kSectionVertices;
  centre.assign(size_t(n), Vector3{});
  float lengthSum = 0;
  for (int i = 0; i < n; ++i) {
    const float angle = float(i) * ((float(n) - 2.0f) * 0.25f / float(n));
    float dy = sinT(angle) * shape.trackRolling;
    if (shape.trackBumpy != 0) dy += randf(-shape.trackBumpy, shape.trackBumpy);
    const int32_t DY = truncToInt(double(dy * 65536.0f));
    MeshVertex* section = &mesh.vertices[size_t(kSectionVertices * i)];
    const MeshVertex& c = section[kCentreVertex];
    for (int k = 0; k < kSectionVertices; ++k) {
      MeshVertex& v = section[k];
      v.u = kAcross[k];
      v.v = kAlong[i % 4];
      const int away = std::abs(k - kCentreVertex);
      if (away >= 2) {
        const int d = away - 1;
        const int32_t t = truncToInt(double(float(d) * randf(-shape.terrainZigzag, shape.terrainZigzag) * 32.0f));
        v.x += int32_t((int64_t(c.x - v.x) * t) >> 5);
        v.z += int32_t((int64_t(c.z - v.z) * t) >> 5);
        v.y -= truncToInt(double(randf(-shape.terrainRolling, shape.terrainRolling) * -65536.0f)) * d;
      }
      v.y += DY;
    }
    centre[size_t(i)] = vertexPosition(mesh.vertices[size_t(kSectionVertices * i + kCentreVertex)]);
    if (i % 10 == 1) lengthSum += length(centre[size_t(i)] - centre[size_t(i - 1)]);
    if (progress && i % 5 == 0) progress(u"Set up Track", 100 * (i + 1) / n);
  }
  averageSectionLength = n > 1 ? (10.0f * lengthSum) / float(n - 1) : 0;
  mesh.prepared = 0;
}

void RaceTrack::deriveRing() {
  back.assign(size_t(n), Vector3{});
  for (int i = 0; i < n; ++i) back[size_t(i)] = normalized(centre[size_t(i)] - centre[size_t((i + 1) % n)]);
  // A degenerate ring (no measurable length) draws everything.
  viewDepth = averageSectionLength > 0 ? 1 - truncToInt(double(-400.0f / averageSectionLength)) : std::max(n, 1);
  const int checkpoints = int(std::size(checkpoint));
  for (int k = 0; k < checkpoints; ++k) checkpoint[k] = n > 0 ? ((k + 1) * n / checkpoints) % n : 0;
}

std::shared_ptr<Mesh> RaceTrack::buildStrip(const StripLayout& layout, bool woods, int& sides,
                                            const TrackProgress& progress) {
  auto strip = std::make_shared<Mesh>();
  int leftValue = -layout.offsetLeft, rightValue = layout.offsetRight;
  if (!layout.left) leftValue = -10000;
  if (!layout.right) rightValue = 10000;
  if (leftValue > borderLeft) borderLeft = leftValue;
  if (rightValue < borderRight) borderRight = rightValue;
  sides = (layout.left ? 1 : 0) + (layout.right ? 1 : 0);
  if (trackMesh == nullptr || n <= 0 || sides == 0) return strip;
  const Mesh& mesh = *trackMesh;
  for (int j = 0; j <= n; ++j) {
    const int s = j == n ? 0 : j;
    int32_t u;
    if (woods && layout.height > 8) u = kAlong[s % 4];
    else u = (j & 1) * 65535;
    for (int side = 0; side < 2; ++side) {
      const bool right = side == 0;
      if (right ? !layout.right : !layout.left) continue;
      const int o = right ? layout.offsetRight : layout.offsetLeft;
      const int k = std::clamp(right ? kCentreVertex - o : kCentreVertex + o, 0, kSectionVertices - 1);
      Vector3 p = vertexPosition(mesh.vertices[size_t(kSectionVertices * s + k)]);
      // Pushed a little outward; an offset of 0 (the road's centre) is left in place.
      if (o != 0) p = p + (centre[size_t(s)] - p) * (-0.15f / float(o));
      p.y += 8;
      Vector3 normal;
      grid.ground(p, normal, true);
      strip->addVertex(p.x, p.y, p.z, u, 65535);
      strip->addVertex(p.x, p.y + layout.height, p.z, u, 0);
    }
    if (j >= 1) {
      const int stride = 2 * sides;
      const int base = j * stride, prevBase = (j - 1) * stride;
      for (int q = 0; q < sides; ++q) {
        const int bottom = base + 2 * q, top = bottom + 1;
        const int prevBottom = prevBase + 2 * q, prevTop = prevBottom + 1;
        strip->addFace(top, bottom, prevTop);
        strip->addFace(bottom, prevBottom, prevTop);
      }
    }
    if (progress && j % 10 == 0) progress(u"Set up guard rail", 100 * (j + 1) / n);
  }
  return strip;
}

void RaceTrack::orderDecorations() {
  const int N = int(decorations.size()), B = billboardCount;
  if (N - B > 1) {
    for (int r = 0; r < 2 * (N - B); ++r) {
      const int a = randi(B, N - 1), b = randi(B, N - 1);
      if (a == b || a < 0 || b < 0 || a >= N || b >= N) continue;
      if (contains(decorations[size_t(a)].object->name, u"banner") ||
          contains(decorations[size_t(b)].object->name, u"banner"))
        continue;
      std::swap(decorations[size_t(a)], decorations[size_t(b)]);
    }
  }
  // Billboards in pairs: entries 1 and 2, 5 and 6, ... (swaps past the end skipped).
  for (int k = 0; 4 * k < B; ++k) {
    const int a = 4 * k + 1, b = 4 * k + 2;
    if (b >= N) break;
    std::swap(decorations[size_t(a)], decorations[size_t(b)]);
  }
  for (int i = 0; i < B && i < N; ++i) decorations[size_t(i)].placement.lateral = (i % 2 == 0) ? 2 : -2;
}

// Tints decoration and gate pictures by the ambient colour, each texture once however
// many decorations share it; frames with a transparent colour keep theirs.
class TextureTinter {
 public:
  explicit TextureTinter(uint32_t ambient) : ambient_(ambient) {}
  void tint(Texture* texture) {
    if (texture == nullptr || !texture->valid() || !tinted_.insert(texture).second) return;
    for (int f = 0; f < texture->frameCount; ++f) {
      Image* frame = texture->frameImage(f);
      if (frame != nullptr && frame->transparentColour() < 0) tintPicture(*frame, ambient_, false);
    }
  }

 private:
  uint32_t ambient_;
  std::set<Texture*> tinted_;
};

namespace {

// Every channel halved (c * 128 >> 8): the scene's ambient light from the track's.
uint32_t halfColour(uint32_t c) {
  return ((((c >> 16) & 255) * 128 >> 8) << 16) | ((((c >> 8) & 255) * 128 >> 8) << 8) | ((c & 255) * 128 >> 8);
}

TrackShape readShape(TemplateFile& t) {
  TrackShape shape;
  shape.terrainRolling = t.getFloat(u"terrain.fluctuation", u"rolling", 0);
  shape.terrainZigzag = t.getFloat(u"terrain.fluctuation", u"zigzag", 0);
  shape.trackRolling = t.getFloat(u"track.fluctuation", u"rolling", 0);
  shape.trackBumpy = t.getFloat(u"track.fluctuation", u"bumpy", 0);
  return shape;
}

StripLayout readStripLayout(TemplateFile& t, const char16_t* key) {
  StripLayout layout;
  layout.present = true;
  const os::WString side = t.getString(key, u"sideType").value_or(u"");
  if (side == u"LEFT") layout.right = false;
  if (side == u"RIGHT") layout.left = false;
  layout.height = t.getFloat(key, u"height", 1.0f);
  const int offset = t.getInt(key, u"offset", 0);
  layout.offsetRight = t.getInt(key, u"offsetRight", offset);
  layout.offsetLeft = t.getInt(key, u"offsetLeft", offset);
  return layout;
}

// A flat upright picture; its placement's width and height values are the chip's full size.
Group3D* addPictureDecoration(const TrackSources& sources, const os::WString& key, ValueList& items,
                              TextureTinter& tinter, DecorationPlacement& placement) {
  const char16_t* textureName = items.lookup(u"texture");
  Texture* texture =
      textureName ? sources.images.get(sources.folder, textureName, TextureSizing::NearestPowerOfTwo) : nullptr;
  tinter.tint(texture);
  const float sizeRandom = items.getFloat(u"sizeRandom", 0);
  const float r = randf(-sizeRandom, sizeRandom);
  MaterialTexture* mt = RaceTrack::adapt(texture);
  std::unique_ptr<Chip3D> chip =
      Chip3D::create(0.005f + 0.01f * r, truncToInt(double(items.getFloat(u"width", 1.0f) * 100)),
                     truncToInt(double(items.getFloat(u"height", 1.0f) * 100)), Chip3D::kUpright, mt, mt, false);
  if (!chip) return nullptr;
  for (auto& m : chip->materials) m->applyColourKey();
  placement.widthValue = chip->width;
  placement.heightValue = chip->height;
  Group3D* object = chip.release();
  sources.scene.add3DObject(key, object, true);  // the scene owns it from here
  return object;
}

// The model's half extents over all its meshes (zero for a model without vertices).
void modelHalfExtents(const Group3D& object, float& halfWidth, float& halfHeight) {
  Vector3 lo, hi;
  bool any = false;
  for (auto& mesh : object.meshes) {
    Vector3 a, b;
    if (!mesh->bounds(a, b)) continue;
    if (!any) {
      lo = a;
      hi = b;
      any = true;
    }
    lo = Vector3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = Vector3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
  }
  halfWidth = (hi.x - lo.x) / 2;
  halfHeight = (hi.y - lo.y) / 2;
}

// A model from the page's cache at a random size; "texture" ("index;file") replaces the
// picture of one of its materials.
Group3D* addModelDecoration(const TrackSources& sources, const os::WString& key, ValueList& items,
                            TextureTinter& tinter, DecorationPlacement& placement) {
  const float sizeRandom = items.getFloat(u"sizeRandom", 0);
  Group3D* object = sources.models.getModel(sources.folder, items.lookup(u"model"),
                                            items.getFloat(u"radius", 1.0f) + randf(-sizeRandom, sizeRandom));
  if (object == nullptr) return nullptr;
  modelHalfExtents(*object, placement.widthValue, placement.heightValue);
  if (const char16_t* tex = items.lookup(u"texture")) {
    os::WStringView field(tex);
    const size_t semi = field.find(u';');
    if (semi != os::WStringView::npos) {
      const int index = std::atoi(os::toUtf8(field.substr(0, semi)).c_str());
      Texture* texture = sources.images.get(sources.folder, os::WString(field.substr(semi + 1)).c_str(),
                                            TextureSizing::NearestPowerOfTwo);
      tinter.tint(texture);
      if (index >= 0 && size_t(index) < object->materials.size())
        object->materials[size_t(index)]->texture = RaceTrack::adapt(texture);
    }
  }
  object->type = kObjectTypeGroup3D;
  sources.scene.add3DObject(key, object, false);  // the model cache owns it
  return object;
}

}  // namespace

bool RaceTrack::build(const TrackSources& sources) {
  readColours(sources.properties);
  sources.scene.ambient = halfColour(ambientColour);
  if (!loadTrackModel(sources)) return false;
  loadSky(sources.folder);
  dressRoad(sources);
  readBorders(sources.properties);
  reshape(*trackMesh, readShape(sources.properties), sources.progress);
  if (n < 3) return false;
  deriveRing();
  buildGrid();
  addStrips(sources);
  TextureTinter tinter(ambientColour);
  addDecorations(sources, tinter);
  addGates(sources, tinter);
  model->setDetailLevel(1);
  return true;
}

void RaceTrack::readColours(TemplateFile& t) {
  if (auto c = t.getString(u"scene.bkgColor")) bkgColour = parseRaceColour(*c);
  if (auto c = t.getString(u"scene.ambientColor")) ambientColour = parseRaceColour(*c);
  if (auto c = t.getString(u"scene.smokeColor")) smokeColour = parseRaceColour(*c);
  if (auto c = t.getString(u"scene.haze")) hazeColour = parseRaceColour(*c);
}

bool RaceTrack::loadTrackModel(const TrackSources& sources) {
  model = sources.models.getModel(sources.folder, u"track.3ds", 800.0f);
  if (model == nullptr || model->meshes.empty()) return false;
  trackMesh = model->meshes[0].get();
  return true;
}

void RaceTrack::loadSky(const os::WString& folder) {
  sky = std::make_unique<Image>(folder + u"Skydome.jpg", true);
  if (!sky->valid()) return;
  // The sky is drawn by its pixel size: a desktop-set sky (a larger copy of the handheld
  // one) gets its ground rows and haze band at that scale and is laid out at the
  // handheld's size, only sharper.
  const int32_t setScale = pictureSetScale(folder + u"Skydome.jpg", *sky);
  prepareSky(*sky, bkgColour, hazeColour, setScale);
  const int32_t sw = scaleToScreen(sky->width() / setScale), sh = scaleToScreen(sky->height() / setScale);
  if (sw == sky->width() && sh == sky->height()) return;
  auto scaled = std::make_unique<Image>(sw, sh, true);
  if (!scaled->valid()) return;
  Image::stretchTo(*sky, *scaled, 0, 0, sw, sh, 0, 0, sky->width(), sky->height(), true);
  sky = std::move(scaled);
}

void RaceTrack::dressRoad(const TrackSources& sources) {
  // A fresh "track" material in the model's own record, so the meshes keep pointing at it.
  Texture* road = sources.images.get(sources.folder, u"track.jpg", TextureSizing::NearestPowerOfTwo);
  if (Material* m = model->findMaterial(u"track")) {
    *m = Material{};
    m->name = u"track";
    m->texture = adapt(road);
  }
}

void RaceTrack::readBorders(TemplateFile& t) {
  borderLeft = t.getInt(u"track.border", u"left", -5);
  borderRight = t.getInt(u"track.border", u"right", 5);
}

void RaceTrack::buildGrid() {
  // The vertices moved: normals again, then the grid over the whole model.
  for (auto& mesh : model->meshes) mesh->prepared = 0;
  model->prepare(true);
  grid.build(model, 0, 100, 1, 100);
}

void RaceTrack::addStrips(const TrackSources& sources) {
  const char16_t* keys[2] = {u"woodsband", u"guardrail"};
  for (int s = 0; s < 2; ++s) {
    const char16_t* key = keys[s];
    if (!sources.properties.getString(key)) continue;
    const bool woods = s == 0;
    auto material = std::make_shared<Material>();
    material->texture = adapt(
        sources.images.get(sources.folder, (os::WString(key) + u".gif").c_str(), TextureSizing::NearestPowerOfTwo));
    material->detailLevel = 1;
    material->twoSided = 1;
    material->applyColourKey();
    Material* stored = model->addMaterial(key, material);
    int sides = 0;
    std::shared_ptr<Mesh> mesh = buildStrip(readStripLayout(sources.properties, key), woods, sides, sources.progress);
    mesh->material = stored;
    Mesh* added = model->addMesh(key, mesh);
    added->prepare(true);
    (woods ? woodsMesh : railMesh) = added;
    (woods ? woodsSides : railSides) = sides;
  }
}

void RaceTrack::addDecorations(const TrackSources& sources, TextureTinter& tinter) {
  TemplateFile& t = sources.properties;
  const std::vector<os::WString> keys = t.keys();
  for (size_t keyIndex = 0; keyIndex < keys.size(); ++keyIndex) {
    const os::WString& key = keys[keyIndex];
    if (!contains(key, u"track.decor.")) continue;
    auto value = t.getString(key);
    if (!value) continue;
    ValueList items(*value, u',', u':');
    DecorationPlacement placement;
    Group3D* object = items.lookup(u"model") ? addModelDecoration(sources, key, items, tinter, placement)
                                             : addPictureDecoration(sources, key, items, tinter, placement);
    if (object == nullptr) continue;
    object->type = kObjectTypeGroup3D;
    object->setDetailLevel(items.getInt(u"detailLevel", 1));
    object->billboard = items.getInt(u"billboard", 0);
    placement.aspectAngle = items.getFloat(u"aspectAngle", -1000.0f);
    placement.lateral = -items.getInt(u"offset", 0);
    placement.offsetRandom = items.getFloat(u"offsetRandom", 0);
    const bool billboardKey = contains(key, u"billboard");
    const int number = std::max(1, items.getInt(u"number", 1));
    for (int c = 0; c < number; ++c) {
      Group3D* instance = object;
      if (c > 0) {
        instance = object->clone().release();
        instance->type = kObjectTypeGroup3D;
        sources.scene.add3DObject(key, instance, true);  // the scene owns each clone
      }
      decorations.push_back(Decoration{instance, placement});
      if (billboardKey) ++billboardCount;
    }
    if (sources.progress) sources.progress(u"Set up track decoration", int(100 * (keyIndex + 1) / keys.size()));
  }
  orderDecorations();
}

void RaceTrack::addGates(const TrackSources& sources, TextureTinter& tinter) {
  // The gate model's feet reach in to 10.5 units off its centre, its outer edges to
  // 12.3, the half extent its radius scales. Each gate is scaled so that its feet keep 2
  // units and more (a bend skews the band) beyond its section's band, never below radius 12; its height
  // grows with it, so the banner stays far above a chase camera.
  constexpr float kModelRadius = 12.0f, kFootPerRadius = 10.5f / 12.3f, kClearance = 2.75f;
  Texture* checkpointBanner = nullptr;
  Texture* finishBanner = nullptr;
  for (int k = 4; k >= 0; --k) {
    const int s = checkpoint[k];
    const float radius = std::max(kModelRadius, (halfBand(s) + kClearance) / kFootPerRadius);
    Group3D* gate = sources.models.getModel(sources.folder, u"..\\common\\checkpoint.3DS", radius);
    if (gate == nullptr) return;
    if (k == 4) {
      // The gate model names checkpoint.jpg as its banner map (and no other material
      // uses it): once the first gate is loaded, that very texture is taken (and tinted)
      // instead of a second decode of the same picture.
      checkpointBanner = sources.images.getShared(sources.folder, u"..\\common\\checkpoint.jpg", TextureSizing::NearestPowerOfTwo);
      finishBanner = sources.images.get(sources.folder, u"..\\common\\finish.jpg", TextureSizing::NearestPowerOfTwo);
      tinter.tint(checkpointBanner);
      tinter.tint(finishBanner);
    }
    gate->setDetailLevel(1);
    // Across the road at the section, upright, raised by a quarter of its radius (the
    // feet sink into the road by as much). Turned about Y only: the shortest arc onto a
    // sloping heading that nearly opposes +Z is a half turn about a level axis, which
    // would hang the gate upside down in the road.
    Vector3 heading = back[size_t(s)];
    heading.y = 0;
    gate->placement = quaternionToMatrix(shortestArc(Vector3{0, 0, 1}, normalized(heading)));
    setTranslation(gate->placement, centre[size_t(s)] + Vector3{0, radius / 4, 0});
    Texture* banner = k == 4 ? finishBanner : checkpointBanner;
    if (Material* m = gate->findMaterial(u"banner")) m->texture = adapt(banner);
    gate->type = kObjectTypeGroup3D;
    gates[k] = gate;
    sources.scene.add3DObject(k == 4 ? os::WString(u"checkpoint") : os::format(u"checkpoint%d", k + 1), gate, false);
  }
}
