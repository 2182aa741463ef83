// The track builder on a generated track folder with nothing of a race page: the track
// template, two caches, a 3D scene and a progress recorder are all it takes. Checks the
// ring, the strips, the decorations and the arch in the scene, the scene's ambient light
// and the progress reports in build order.
#include <gtest/gtest.h>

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
  // Every decoration and the arch stand in the scene.
  ASSERT_FALSE(track.decorations.empty());
  for (const Decoration& d : track.decorations) EXPECT_NE(scene.findObject(d.object->name), nullptr);
  ASSERT_NE(track.arch, nullptr);
  EXPECT_EQ(scene.findObject(u"checkpoint"), track.arch);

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

}  // namespace
