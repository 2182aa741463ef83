// Nothing of the scenery stands between the race camera and the car: the newcomer drives
// every track on the centre line (fly-in included), then both shoulders cycling the views,
// in portrait and landscape. At every frame no shown decoration, gate or strip triangle
// nearer than the car hides a tenth of the car's screen box, and the camera is not in the
// car's box, a picture's or a solid model's box, or within the 1-unit near plane of a model
// face. Triangles count themselves, not their boxes (a slanted panel's box is mostly air).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NewcomerDriver.h"
#include "RaceApp.h"
#include "TestFolder.h"
#include "engine3d/Engine3D.h"
#include "gui/Page3D.h"
#include "image/Image.h"
#include "platform/PngWriter.h"
#include "shell/Display.h"
#include "shell/SystemServices.h"

namespace {

struct Rect {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  void add(float x, float y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  float area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
};

// The area of a convex screen polygon inside a rect: the polygon clipped by the rect's
// four sides in turn, then measured.
float overlap(const float* xy, int count, const Rect& rect) {
  float a[32], b[32];
  std::copy(xy, xy + 2 * count, a);
  for (int side = 0; side < 4 && count > 0; ++side) {
    const int axis = side & 1;
    const float edge = side < 2 ? (axis ? rect.y0 : rect.x0) : (axis ? rect.y1 : rect.x1);
    const float sign = side < 2 ? 1.0f : -1.0f;
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const float* p = a + 2 * i;
      const float* q = a + 2 * ((i + 1) % count);
      const float dp = (p[axis] - edge) * sign, dq = (q[axis] - edge) * sign;
      if (dp >= 0) b[2 * n] = p[0], b[2 * n + 1] = p[1], ++n;
      if ((dp >= 0) != (dq >= 0)) {
        const float t = dp / (dp - dq);
        b[2 * n] = p[0] + (q[0] - p[0]) * t, b[2 * n + 1] = p[1] + (q[1] - p[1]) * t, ++n;
      }
    }
    count = n;
    std::copy(b, b + 2 * n, a);
  }
  float area = 0;
  for (int i = 0; i < count; ++i) {
    const float* p = a + 2 * i;
    const float* q = a + 2 * ((i + 1) % count);
    area += p[0] * q[1] - q[0] * p[1];
  }
  return std::fabs(area) / 2;
}

// A pinhole view of the race camera (the rect comparisons need no real focal length).
struct View {
  Vector3 eye, f, r, u;
  static constexpr float kNear = 0.1f;
  explicit View(const Camera& camera) : eye(camera.position()) {
    f = normalized(camera.target() - camera.position());
    r = normalized(cross(f, camera.up()));
    u = cross(r, f);
  }
  float depth(const Vector3& p) const { return dot(p - eye, f); }
  void project(const Vector3& p, Rect& rect) const {
    const Vector3 d = p - eye;
    const float z = dot(d, f);
    rect.add(dot(d, r) / z, dot(d, u) / z);
  }
  // The screen outline of a polygon cut at the near plane (at most count + 1 corners).
  int outline(const Vector3* points, int count, float* xy) const {
    int out = 0;
    for (int i = 0; i < count; ++i) {
      const Vector3& a = points[i];
      const Vector3& b = points[(i + 1) % count];
      const float za = depth(a), zb = depth(b);
      if (za >= kNear) out = put(a, xy, out);
      if ((za < kNear) != (zb < kNear)) out = put(a + (b - a) * ((kNear - za) / (zb - za)), xy, out);
    }
    return out;
  }
  int put(const Vector3& p, float* xy, int at) const {
    const Vector3 d = p - eye;
    const float z = dot(d, f);
    xy[2 * at] = dot(d, r) / z;
    xy[2 * at + 1] = dot(d, u) / z;
    return at + 1;
  }
};

// The race camera's near plane: a face nearer than this is cut open on the screen.
constexpr float kNearPlane = 1.0f;


// The point p in the frame of placement m (rotation and translation only).
Vector3 intoFrame(const Matrix4& m, const Vector3& p) {
  const Vector3 d = p - getTranslation(m);
  return Vector3{dot(d, rotateDirection(m, Vector3{1, 0, 0})), dot(d, rotateDirection(m, Vector3{0, 1, 0})),
                 dot(d, rotateDirection(m, Vector3{0, 0, 1}))};
}

bool inside(const Vector3& p, const Vector3& lo, const Vector3& hi, float margin) {
  return p.x > lo.x - margin && p.x < hi.x + margin && p.y > lo.y - margin && p.y < hi.y + margin &&
         p.z > lo.z - margin && p.z < hi.z + margin;
}

struct Fault {
  std::string what;
  int frame = -1;
};

// One frame's check; the first fault found is described, none gives an empty text.
std::string checkFrame(GameCanvas& canvas, Camera& camera) {
  Vehicle& vehicle = *canvas.vehicle();
  if (vehicle.model == nullptr) return {};
  const View view(camera);
  const Matrix4& car = vehicle.model->placement;
  Vector3 lo, hi;
  if (!vehicle.model->meshBounds(lo, hi)) return {};
  // The car in its own frame: the model is scaled into its placement, so the box is taken
  // from the transformed corners.
  Vector3 corners[8];
  float nearest = 1e30f;
  for (int i = 0; i < 8; ++i) {
    corners[i] = transformPoint(car, Vector3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    nearest = std::min(nearest, view.depth(corners[i]));
  }
  if (inside(intoFrame(car, camera.position()), lo, hi, 0.5f)) return "the camera is inside the car's box";
  if (nearest < View::kNear) return "the car is behind the camera's near plane";
  Rect carRect;
  for (const Vector3& c : corners) view.project(c, carRect);
  const float carArea = carRect.area();
  if (carArea <= 0) return {};
  const Vector3 carAt = getTranslation(car);
  char text[256];
  const Matrix4* frame = nullptr;  // the covering object's, to say where camera and car stand
  auto covers = [&](const Vector3* tri, const char* name) {
    float far = -1e30f;
    for (int i = 0; i < 3; ++i) far = std::max(far, view.depth(tri[i]));
    if (far >= nearest) return false;  // not wholly in front of the car
    // What the triangle itself hides of the car's screen box, not its bounding rect: a
    // slanted panel's rect covers much of the screen that the panel leaves open.
    float xy[8];
    const float part = overlap(xy, view.outline(tri, 3, xy), carRect) / carArea;
    if (part < 0.1f) return false;
    const Vector3 c = frame ? intoFrame(*frame, camera.position()) : camera.position();
    const Vector3 v = frame ? intoFrame(*frame, carAt) : carAt;
    std::snprintf(text, sizeof text,
                  "%s covers %.0f %% of the car (in its frame: camera %.1f %.1f %.1f, car %.1f %.1f %.1f; airtime %.2f s, section %d quad %d)",
                  name, double(part * 100), double(c.x), double(c.y), double(c.z), double(v.x), double(v.y), double(v.z),
                  double(vehicle.airtime), vehicle.section, vehicle.lateralQuad);
    return true;
  };
  RaceTrack& track = canvas.track();
  std::vector<Group3D*> objects;
  for (Decoration& d : track.decorations) objects.push_back(d.object);
  for (Group3D* gate : track.gates) objects.push_back(gate);
  for (Group3D* object : objects) {
    if (object == nullptr || !object->visible) continue;
    const Matrix4& m = object->placement;
    if (length(getTranslation(m) - carAt) > 40.0f + object->radius) continue;
    frame = &m;
    const std::string name = os::toUtf8(object->name);
    Vector3 olo, ohi;
    if (!object->meshBounds(olo, ohi)) continue;
    if (object->billboard != 0) {
      if (inside(intoFrame(m, camera.position()), olo, ohi, 1.0f)) return "the camera is inside " + name;
      // Turned toward the camera when drawn: an upright rect of the picture's size.
      const Vector3 centre = transformPoint(m, (olo + ohi) * 0.5f);
      const float w = std::max(ohi.x - olo.x, ohi.z - olo.z) / 2, h = (ohi.y - olo.y) / 2;
      Vector3 side = view.r * w, up = Vector3{0, h, 0};
      const Vector3 a[3] = {centre - side - up, centre + side - up, centre + side + up};
      const Vector3 b[3] = {centre - side - up, centre + side + up, centre - side + up};
      if (covers(a, name.c_str()) || covers(b, name.c_str())) return text;
      continue;
    }
    // Solid scenery (rocks, cabins, trees, signs) is never entered; a gate spans the road
    // and the camera drives through under it, so only its faces count.
    const bool gate = name.find("banner") != std::string::npos || name.rfind("checkpoint", 0) == 0;
    if (!gate && inside(intoFrame(m, camera.position()), olo, ohi, 0.0f)) return "the camera is inside " + name;
    for (auto& mesh : object->meshes)
      for (const MeshFace& face : mesh->faces) {
        const Vector3 tri[3] = {transformPoint(m, vertexPosition(mesh->vertices[size_t(face.a)])),
                                transformPoint(m, vertexPosition(mesh->vertices[size_t(face.b)])),
                                transformPoint(m, vertexPosition(mesh->vertices[size_t(face.c)]))};
        // The near plane cuts what is nearer than a unit: a face that close shows the
        // model's inside. The camera may pass under a gate's panel, never that near it.
        const float gap = length(camera.position() - closestOnTriangle(camera.position(), tri));
        if (gap < kNearPlane) {
          const Vector3 c = camera.position();
          std::snprintf(text, sizeof text, " (%.2f units; camera %.1f %.1f %.1f, car y %.1f)", double(gap), double(c.x),
                        double(c.y), double(c.z), double(carAt.y));
          return "the camera is within a unit of " + name + text;
        }
        if (covers(tri, name.c_str())) return text;
      }
  }
  // The strips beside the road: the faces of the drawn window near the car.
  frame = nullptr;
  for (Mesh* strip : {track.woodsMesh, track.railMesh}) {
    if (strip == nullptr) continue;
    const char* name = strip == track.railMesh ? "the guard rail" : "the woods band";
    const int faces = int(strip->faces.size());
    for (int i = 0; i < faces; ++i) {
      const bool drawn = strip->drawFirst < 0 ||
                         (strip->drawFirst <= strip->drawLast ? i >= strip->drawFirst && i < strip->drawLast
                                                              : i >= strip->drawFirst || i < strip->drawLast);
      if (!drawn) continue;
      const MeshFace& face = strip->faces[size_t(i)];
      const Vector3 tri[3] = {vertexPosition(strip->vertices[size_t(face.a)]), vertexPosition(strip->vertices[size_t(face.b)]),
                              vertexPosition(strip->vertices[size_t(face.c)])};
      if (length(tri[0] - carAt) > 40.0f) continue;
      if (covers(tri, name)) return text;
    }
  }
  return {};
}

void savePicture(Image& picture, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(picture.width() * picture.height() * 3));
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const uint32_t c = picture.getPixel(x, y);
      rgb.push_back(uint8_t(c >> 16));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c));
    }
  os::writePng(path, rgb, picture.width(), picture.height());
}

class EveryTrack : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    setenv("KESTRUNE_SEED", "1", 0);
    if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
      GTEST_FAIL() << "the generated content is missing (build the content target)";
  }
  void TearDown() override {
    setDeviceFacts(DeviceFacts());
    computeLayout();
  }
};

TEST_P(EveryTrack, NoSceneryCoversTheCar) {
  const int level = GetParam();
  auto& app = sharedRaceApp();
  const std::string folder = std::string(KS_BUILD_DIR) + "/tests/clear-view";
  std::filesystem::create_directories(folder);
  const char* every = std::getenv("KS_CLEAR_VIEW_PICTURES");
  const int picturesEvery = every ? int(std::atof(every) * 40) : 0;
  struct Layout { int width, height; const char* name; } layouts[] = {{240, 320, "portrait"}, {320, 240, "landscape"}};
  struct Run { Lane lane; bool cycle; const char* name; } runs[] = {
      {Lane::Centre, false, "centre"}, {Lane::LeftShoulder, true, "left shoulder"}, {Lane::RightShoulder, true, "right shoulder"}};
  for (const Layout& layout : layouts) {
    DeviceFacts facts;
    facts.screenWidth = layout.width;
    facts.screenHeight = layout.height;
    setDeviceFacts(facts);
    computeLayout();
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(layout.name) + ", " + run.name);
      static testfolder::TestFolder scores;  // a finished race writes its score there
      auto* canvas = new GameCanvas(app, true);
      canvas->setScoreFolder(os::fromUtf8(scores.path()));
      app.addChildAt(canvas, 0, 0, layout.width, layout.height);
      DriveOptions options;
      options.level = level;
      options.lane = run.lane;
      options.cycleViews = run.cycle;
      int faults = 0, checked = 0;
      const std::string stem = folder + "/" + std::to_string(level) + "-" + layout.name + "-" + run.name + "-";
      const DriveResult result = driveNewcomer(app, *canvas, options, [&](GameCanvas& page, int frame) {
        auto* scene = static_cast<Scene3DPage*>(page.findScene(u"scene3D"));
        if (scene == nullptr || !scene->camera) return;
        ++checked;
        // KS_CLEAR_VIEW_PICTURES=s also saves a picture every s seconds of each drive, to
        // look at the lanes and views that pass.
        if (picturesEvery > 0 && frame % picturesEvery == 0) {
          page.drawScenes();
          if (Image* back = page.backBuffer()) savePicture(*back, stem + "every-" + std::to_string(frame) + ".png");
        }
        const std::string fault = checkFrame(page, *scene->camera);
        if (fault.empty() || ++faults > 3) return;
        ADD_FAILURE() << "track " << level << ", " << layout.name << ", " << run.name << ", view " << page.view()
                      << ", frame " << frame << " (clock " << app.raceClock << "): " << fault;
        page.drawScenes();
        if (Image* back = page.backBuffer()) savePicture(*back, stem + std::to_string(frame) + ".png");
      });
      std::printf("level %d %s %s: %d frames checked, finished %d in %.1f s, %d faults\n", level, layout.name, run.name,
                  checked, int(result.finished), double(result.seconds), faults);
      EXPECT_GT(checked, 40 * 60);
      app.removeChild(canvas);
      delete canvas;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ClearView, EveryTrack, ::testing::Range(0, 8));

}  // namespace
