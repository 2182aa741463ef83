// The desktop set of the generated tree: every file in a "desktop" folder stands in for a
// handheld file of the same name one folder up, pictures at two or four times its size;
// the track, decoration and vehicle pictures all have one; the shaped vehicles keep the
// measures the race takes from the handheld models (body box, wheel size, mesh names).
#include <gtest/gtest.h>

#include <set>

#include "TreeHelpers.h"
#include "engine3d/Engine3D.h"
#include "engine3d/ModelLoader.h"
#include "image/Image.h"
#include "platform/Files.h"

namespace {

const std::string kDesktop = "desktop/";

// "scenes/Alberta/desktop/track.jpg" -> "scenes/Alberta/track.jpg"; "" for a handheld file.
std::string handheldOf(const std::string& relative) {
  const size_t at = relative.find("/" + kDesktop);
  if (at == std::string::npos) return "";
  return relative.substr(0, at + 1) + relative.substr(at + 1 + kDesktop.size());
}

std::string desktopOf(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return relative.substr(0, slash + 1) + kDesktop + relative.substr(slash + 1);
}

bool isPicture(const std::string& name) {
  const std::string tail = name.substr(name.size() - 4);
  return tail == ".jpg" || tail == ".gif";
}

os::WString gamePath(const std::string& relative) { return os::gamePathFromHost(resourcesDir() + relative); }

std::unique_ptr<Group3D> model(const std::string& relative) {
  Bytes bytes;
  if (!readBytes(resourcesDir() + relative, bytes)) return nullptr;
  ModelStream stream(bytes.data(), bytes.size());
  return parseModel(stream, 3.2f);
}

}  // namespace

TEST(ContentDesktopSet, EveryDesktopFileStandsInForAHandheldFileAtTwoOrFourTimesItsSize) {
  int pictures = 0;
  for (const std::string& relative : listTree(resourcesDir())) {
    const std::string handheld = handheldOf(relative);
    if (handheld.empty()) continue;
    SCOPED_TRACE(relative);
    ASSERT_TRUE(fileExists(resourcesDir() + handheld)) << "no handheld file the game would name";
    if (!isPicture(relative)) continue;
    ++pictures;
    Image big(gamePath(relative), true), small(gamePath(handheld), true);
    ASSERT_TRUE(big.valid() && small.valid());
    const int factor = big.width() / small.width();
    EXPECT_TRUE(factor == 2 || factor == 4) << big.width() << " against " << small.width();
    EXPECT_EQ(big.width(), small.width() * factor);
    EXPECT_EQ(big.height(), small.height() * factor);
  }
  EXPECT_GT(pictures, 50);
}

// What the race shows large on a monitor: the road, sky, strips and banners of every track,
// the shared decorations and gate banners, the wheels and every vehicle's skin and model.
// The track icons, the vehicle shadow and the smoke stay as they are.
TEST(ContentDesktopSet, CoversTheRacesPicturesAndModels) {
  const std::set<std::string> handheldOnly = {"vehicle/common/shadow.jpg", "vehicle/common/smoke1.jpg",
                                              "vehicle/common/smoke2.jpg", "vehicle/common/smoke3.jpg"};
  int covered = 0;
  for (const std::string& relative : listTree(resourcesDir())) {
    const bool world = relative.rfind("scenes/", 0) == 0 || relative.rfind("vehicle/", 0) == 0;
    const bool asset = isPicture(relative) || relative.substr(relative.size() - 4) == ".3ds";
    if (!world || !asset || !handheldOf(relative).empty() || handheldOnly.count(relative)) continue;
    if (relative.find("_icon.gif") != std::string::npos) continue;
    // Scenery models keep their shape; their pictures are in the set.
    if (relative.substr(relative.size() - 4) == ".3ds" && relative.rfind("vehicle/", 0) != 0) continue;
    EXPECT_TRUE(fileExists(resourcesDir() + desktopOf(relative))) << relative << " has no desktop copy";
    ++covered;
  }
  EXPECT_GT(covered, 60);
}

// The race sizes the vehicle from its "body" mesh and its front left wheel, and the model's
// scale from all of its meshes: the shaped models must agree with the handheld ones there
// (to float rounding), or the two sets would drive differently.
TEST(ContentDesktopSet, ShapedVehiclesKeepTheHandheldMeasures) {
  for (const char* name : {"Cheetah", "Goshawk", "Oxygen", "Pyrostar", "Rocky", "Snowbird", "Stallion", "Thunder"}) {
    SCOPED_TRACE(name);
    auto small = model(std::string("vehicle/") + name + ".3ds");
    auto big = model(std::string("vehicle/desktop/") + name + ".3ds");
    ASSERT_TRUE(small && big);
    for (const char16_t* mesh : {u"body", u"flwheel", u"frwheel", u"rlwheel", u"rrwheel", u"dummy"}) {
      Mesh* a = small->findMesh(mesh);
      Mesh* b = big->findMesh(mesh);
      ASSERT_TRUE(a && b) << os::toUtf8(mesh);
      const Vector3 sa = a->boundsSize(), sb = b->boundsSize();
      const Vector3 ca = a->boundsCentre(), cb = b->boundsCentre();
      if (os::WStringView(mesh) == u"body" || os::WStringView(mesh) == u"dummy") {
        EXPECT_NEAR(sa.x, sb.x, 1e-3f);
        EXPECT_NEAR(sa.z, sb.z, 1e-3f);
        EXPECT_NEAR(ca.x, cb.x, 1e-3f);
        EXPECT_NEAR(ca.z, cb.z, 1e-3f);
      }
      EXPECT_NEAR(sa.y, sb.y, 1e-3f) << os::toUtf8(mesh);
      EXPECT_NEAR(ca.y, cb.y, 1e-3f) << os::toUtf8(mesh);
      EXPECT_NEAR(ca.z, cb.z, 1e-3f) << os::toUtf8(mesh);
    }
    EXPECT_NEAR(small->radius, big->radius, 1e-4f);
    EXPECT_TRUE(big->findMaterial(u"body") && big->findMaterial(u"wheel"));
  }
}
