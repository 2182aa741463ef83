// Big scenes drawn by two threads in bands of rows: every frame's pixels and depths equal
// those of one thread, bit for bit, in both pixel formats, with fog and without (which
// changes how depths are stored and cleared), with faces corrected for perspective, with
// translucent meshes that stop depth writes, with the desktop's dithered texture sampling
// (its pattern follows scene rows, not bands), and while the camera moves. A small scene
// never starts the second thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DemoScene.h"
#include "data/ResourceSet.h"
#include "engine3d/RasterBands.h"

namespace {

// Draws every face whole, corrected for perspective.
struct Corrected : FaceHook {
  int maxDepth() override { return 0; }
  bool subdivide() override { return false; }
  bool correctPerspective() override { return true; }
};

struct Case {
  int bits;
  bool fog;
  bool corrected;
  bool dithered = false;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::to_string(info.param.bits) + (info.param.fog ? "Fog" : "NoFog") + (info.param.corrected ? "Corrected" : "Affine") +
         (info.param.dithered ? "Dithered" : "");
}

class RasterBandsFrames : public ::testing::TestWithParam<Case> {};

TEST_P(RasterBandsFrames, TwoThreadsDrawWhatOneDraws) {
  const Case c = GetParam();
  constexpr int kWidth = 1280, kHeight = 800;
  Corrected hook;
  auto make = [&] {
    auto s = std::make_unique<demo::Scene>(kWidth, kHeight, c.bits);
    if (!c.fog) s->scene.fog.reset();
    // The ball blends over what is behind it, and translucent meshes of this level write
    // no depth.
    s->ball->materials[0]->transparency = 96;
    for (size_t i = 0; i < s->scene.objectCount(); ++i)
      if (auto* g = dynamic_cast<Group3D*>(s->scene.objectAt(i)))
        for (auto& m : g->materials)
          if (!m->isOpaque()) m->detailLevel = 2;
    if (c.corrected)
      for (size_t i = 0; i < s->scene.objectCount(); ++i)
        if (auto* g = dynamic_cast<Group3D*>(s->scene.objectAt(i)))
          for (auto& mesh : g->meshes) mesh->faceHook = &hook;
    return s;
  };
  setDesktopSetActive(c.dithered);
  auto one = make(), two = make();
  for (int frame = 0; frame < 6; ++frame) {
    for (auto* s : {one.get(), two.get()}) {
      s->scene.camera->setPosition(float(frame) - 3, 4.5f - 0.5f * float(frame % 3), -6 + 2 * float(frame));
      s->scene.camera->setTarget(0, 1.5f, 20);
    }
    setRasterThreads(1);
    one->scene.draw(0.04f);
    setRasterThreads(2);
    two->scene.draw(0.04f);
    const Image& a = *one->host.surface;
    const Image& b = *two->host.surface;
    int rows = 0;
    for (int y = 0; y < kHeight; ++y)
      rows += std::memcmp(a.pixelAddress(0, y), b.pixelAddress(0, y), size_t(kWidth) * size_t(a.pixelStep())) != 0;
    EXPECT_EQ(rows, 0) << "frame " << frame;
    int depths = 0;
    for (int y = 0; y < kHeight; y += 3)
      for (int x = 0; x < kWidth; x += 3) depths += one->renderer().depthAt(x, y) != two->renderer().depthAt(x, y);
    EXPECT_EQ(depths, 0) << "frame " << frame;
  }
  setDesktopSetActive(false);
  EXPECT_EQ(one->renderer().bandedFrames(), 0);
  // Where the host has no threads the frames are drawn at once; the pictures hold either way.
  if (two->renderer().bandedFrames() == 0) GTEST_SKIP() << "no second thread here";
  EXPECT_EQ(two->renderer().bandedFrames(), 6);
}

INSTANTIATE_TEST_SUITE_P(Frames, RasterBandsFrames,
                         ::testing::Values(Case{16, true, false}, Case{16, false, false}, Case{32, true, false},
                                           Case{16, false, true}, Case{32, false, true},
                                           Case{16, false, false, true}, Case{32, false, true, true}),
                         caseName);

TEST(RasterBands, SmallScenesDrawOnOneThread) {
  setRasterThreads(2);
  demo::Scene s(800, 480, 16);
  s.scene.draw(0.04f);
  EXPECT_EQ(s.renderer().bandedFrames(), 0);
}

}  // namespace
