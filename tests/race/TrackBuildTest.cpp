// The track builder on a generated track folder with nothing of a race page: the track
// template, two caches, a 3D scene and a progress recorder are all it takes. Checks the
// ring, the strips, the decorations and the gates in the scene, the scene's ambient light
// and the progress reports in build order; and that the gates stand where the race needs
// them: over the line and every checkpoint, clear of the driving band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/TemplateFile.h"
#include "engine3d/Engine3D.h"
#include "gui/Page3D.h"
#include "gui/PageCaches.h"
#include "gui/Texture.h"
#include "race/RaceTrack.h"
#include "RaceApp.h"
#include "shell/SystemServices.h"

namespace {

struct Report {
  os::WString text;
  int percent;
};

TEST(TrackBuild, ATrackFolderBuildsFromTemplateCachesAndSceneAlone) {
  if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
    GTEST_FAIL() << "the generated content is missing (build the content target)";
  sharedRaceApp();  // the layout scale the sky picture is sized by
  const os::WString folder = programFolder() + u"..\\resources\\scenes\\Alberta\\";
  TemplateFile properties(u'=', u',', u':');
  ASSERT_TRUE(properties.load(folder, u"track.properties"));
  ImageCache images;
  ModelCache models(&images);
  Scene3DPage scene;
  std::vector<Report> reports;
  RaceTrack track;
  {
    const TrackSources sources{folder, properties, models, images, scene,
                               [&reports](os::WStringView text, int percent) {
                                 reports.push_back(Report{os::WString(text), percent});
                               }};
    ASSERT_TRUE(track.build(sources));
  }

  ASSERT_GE(track.n, 3);
  EXPECT_EQ(track.checkpoint[4], 0);
  EXPECT_EQ(track.centre.size(), size_t(track.n));
  EXPECT_EQ(track.back.size(), size_t(track.n));
  ASSERT_NE(track.sky, nullptr);
  EXPECT_TRUE(track.sky->valid());
  // Both strips on both sides, hung on the track model under their keys.
  ASSERT_NE(track.woodsMesh, nullptr);
  ASSERT_NE(track.railMesh, nullptr);
  EXPECT_EQ(track.woodsSides, 2);
  EXPECT_EQ(track.railSides, 2);
  EXPECT_EQ(track.model->findMesh(u"woodsband"), track.woodsMesh);
  EXPECT_EQ(track.model->findMesh(u"guardrail"), track.railMesh);
  // The scene's ambient light is the track's at half strength.
  const uint32_t a = track.ambientColour;
  EXPECT_EQ(scene.ambient, ((((a >> 16) & 255) >> 1) << 16) | ((((a >> 8) & 255) >> 1) << 8) | ((a & 255) >> 1));
  // Every decoration and the line's gate stand in the scene.
  ASSERT_FALSE(track.decorations.empty());
  for (const Decoration& d : track.decorations) EXPECT_NE(scene.findObject(d.object->name), nullptr);
  ASSERT_NE(track.arch(), nullptr);
  EXPECT_EQ(scene.findObject(u"checkpoint"), track.arch());

  // Progress: the reshaping, then the strips, then the decorations, each never falling.
  ASSERT_FALSE(reports.empty());
  const os::WString order[3] = {u"Set up Track", u"Set up guard rail", u"Set up track decoration"};
  size_t stage = 0;
  int last = -1;
  bool seen[3] = {false, false, false};
  for (const Report& r : reports) {
    if (r.text != order[stage]) {
      const size_t from = stage;
      while (stage < 3 && order[stage] != r.text) ++stage;
      ASSERT_LT(stage, 3u) << "unknown or out-of-order report after " << os::toUtf8(order[from]);
      last = -1;
    }
    EXPECT_GE(r.percent, 0);
    EXPECT_LE(r.percent, 100 + 100 / track.n);  // a strip's closing step reports (n + 1) / n
    if (r.text != order[1]) {  // the two strips report under one text, one after the other
      EXPECT_GE(r.percent, last) << os::toUtf8(r.text);
    }
    last = r.percent;
    seen[stage] = true;
  }
  for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(seen[k]) << "never reported: " << os::toUtf8(order[k]);
}

// The vertices of a model's mesh in the world, through its placement.
std::vector<Vector3> worldVertices(const Group3D& object, os::WStringView meshName) {
  std::vector<Vector3> out;
  if (const Mesh* mesh = object.findMesh(meshName))
    for (const MeshVertex& v : mesh->vertices) out.push_back(transformPoint(object.placement, vertexPosition(v)));
  return out;
}

// Across the road from centre c of a section whose backward direction is back.
float across(const Vector3& p, const Vector3& c, const Vector3& back) {
  Vector3 side = cross(back, Vector3{0, 1, 0});
  side.y = 0;
  normalize(side);
  return std::fabs(dot(p - c, side));
}

// A gate over the line and one over every checkpoint, each with its own banner; posts
// outside the driving band with room to spare, banners above any chase camera. The
// banner decoration (placed by the race, lifted by half its height) keeps the same rules.
TEST(TrackBuild, GatesMarkTheLineAndEveryCheckpoint) {
  if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
    GTEST_FAIL() << "the generated content is missing (build the content target)";
  sharedRaceApp();
  const os::WString folder = programFolder() + u"..\\resources\\scenes\\Alberta\\";
  TemplateFile properties(u'=', u',', u':');
  ASSERT_TRUE(properties.load(folder, u"track.properties"));
  ImageCache images;
  ModelCache models(&images);
  Scene3DPage scene;
  RaceTrack track;
  ASSERT_TRUE(track.build(TrackSources{folder, properties, models, images, scene, {}}));
  const os::WString names[5] = {u"checkpoint1", u"checkpoint2", u"checkpoint3", u"checkpoint4", u"checkpoint"};
  Texture* finish = images.stored(u"..\\common\\finish.jpg");
  ASSERT_TRUE(finish != nullptr && finish->valid());
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    Group3D* gate = track.gates[k];
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(scene.findObject(names[k]), gate);
    const int s = track.checkpoint[k];
    const Vector3& c = track.centre[size_t(s)];
    Vector3 at = getTranslation(gate->placement) - c;
    EXPECT_NEAR(at.x, 0, 1e-3f);
    EXPECT_NEAR(at.z, 0, 1e-3f);
    // The banner: START / FINISH on the line, CHECKPOINT elsewhere (one picture shared).
    Material* banner = gate->findMaterial(u"banner");
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(banner->texture, nullptr);
    if (k == 4) {
      EXPECT_EQ(banner->texture, RaceTrack::adapt(finish));
    } else {
      EXPECT_EQ(banner->texture, track.gates[0]->findMaterial(u"banner")->texture);
      EXPECT_NE(banner->texture, RaceTrack::adapt(finish));
    }
    // Everything below the banner (posts and feet) two units or more beyond the band; the
    // banner above the chase cameras, which rest 2 to 3 units above the road (a gate on
    // a slope tilts with it).
    const float band = track.halfBand(s);
    float panelBottom = 1e9f;
    for (const Vector3& p : worldVertices(*gate, u"panel")) panelBottom = std::min(panelBottom, p.y - c.y);
    EXPECT_GE(panelBottom, 4.5f);
    int posts = 0;
    for (const Vector3& p : worldVertices(*gate, u"frame")) {
      if (p.y - c.y > panelBottom || p.y < c.y) continue;  // the feet sink into the road
      ++posts;
      EXPECT_GE(across(p, c, track.back[size_t(s)]), band + 2.0f) << "band " << band;
    }
    EXPECT_GT(posts, 0);
  }
  // The banner gate: its posts stand at the radius over the widest band, its panel 6 above.
  int banners = 0;
  for (const Decoration& d : track.decorations) {
    if (d.object->name.find(u"banner") == os::WString::npos) continue;
    ++banners;
    const Vector3 lift{0, 0.49f * d.placement.heightValue, 0};
    float panelBottom = 1e9f, innerPost = 1e9f;
    for (const Vector3& p : worldVertices(*d.object, u"panel")) panelBottom = std::min(panelBottom, (p + lift).y);
    for (const Vector3& p : worldVertices(*d.object, u"frame"))
      if ((p + lift).y > 0.5f) innerPost = std::min(innerPost, std::fabs(p.x));
    EXPECT_GE(panelBottom, 6.0f);
    float widest = 0;
    for (int s = 0; s < track.n; ++s) widest = std::max(widest, track.halfBand(s));
    EXPECT_GE(innerPost, widest + 2.0f);
  }
  EXPECT_EQ(banners, 1);
}

}  // namespace
