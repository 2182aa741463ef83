// Triangles corrected for perspective: a receding floor takes the texels and depths its
// projection gives (where affine mapping is far off), quads of two big corrected
// triangles leave no gap along their shared edge, every row written is reported for the
// next frame's clear, and coordinates many texture periods from zero draw as near ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "RenderTestSupport.h"
#include "engine3d/LightingMap.h"
#include "engine3d/Material.h"
#include "engine3d/Rasterizer.h"

namespace {

// A 32-bit frame with its depth buffer, bound to a rasterizer, cleared to 0 and far.
struct Frame {
  static constexpr uint32_t kClear = 0x123456;
  int width, height;
  std::vector<uint32_t> pixels, depth;
  LightingMap map;
  Rasterizer raster;
  Mesh mesh;

  // clip: the columns and rows left of and above it are not drawn; written: the rows
  // the rasterizer reports as written, if wanted.
  Frame(int w, int h, int clip = 0, DepthRows* written = nullptr)
      : width(w), height(h), pixels(size_t(w) * h, kClear), depth(size_t(w) * h, 0xFFFFFFFFu) {
    std::vector<LightRecord> none;
    map.build(none, 0xFFFFFF, 32);
    RasterTarget t;
    t.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    t.bits = 32;
    t.pitch = w * 4;
    t.width = w;
    t.height = h;
    t.clipLeft = t.clipTop = clip;
    t.written = written;
    t.depth = depth.data();
    t.depthPitch = w;
    t.diffuse = map.diffuse();
    t.specular = map.specular();
    raster.create(t);
  }
  void draw(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, bool corrected) {
    raster.setVertices(&a, &b, &c);
    corrected ? raster.drawPerspectiveTriangle() : raster.drawTriangle();
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A 64 x 64 texture whose texel holds its own column (blue) and row (green).
struct CoordinateTexture {
  PictureTexture texture{64, 64, 32};
  Material material;
  CoordinateTexture() {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) texture.setRaw(x, y, uint32_t(y << 8 | x));
    material.detailLevel = 1;
    material.texture = &texture;
  }
};

// The floor y = -1 seen from the origin looking down +z, focal length f, centre (cx, cy):
// the vertex of floor point (x, z), whose texture coordinates are x and z in texels.
MeshVertex floorVertex(double x, double z, double f, int cx, int cy) {
  MeshVertex v{};
  v.sx = cx + int(std::lround(f * x / z));
  v.sy = cy + int(std::lround(f / z));
  v.cz = int32_t(z * 65536.0);
  v.u = int32_t((x + 32.0) * 65536.0 / 64.0);  // 16.16 in texture widths: x + 32 texels
  v.v = int32_t(z * 2.0 * 65536.0 / 64.0);      // two texels per unit of depth
  return v;
}

TEST(RasterPerspective, AFloorTakesTheTexelsAndDepthsOfItsProjection) {
  // A floor 20 units wide from 1.25 to 12.5 units ahead, two triangles whose corners
  // project onto whole pixels (the near ones far beside the frame); each drawn pixel's
  // texel is compared with the one the projection puts there.
  const double f = 100;
  const int cx = 160, cy = 10;
  CoordinateTexture tex;
  double worst[2] = {0, 0};
  for (bool corrected : {false, true}) {
    Frame frame(320, 100);
    frame.raster.setMaterial(tex.material);
    frame.raster.setMesh(frame.mesh);
    const MeshVertex nearLeft = floorVertex(-10, 1.25, f, cx, cy), nearRight = floorVertex(10, 1.25, f, cx, cy);
    const MeshVertex farLeft = floorVertex(-10, 12.5, f, cx, cy), farRight = floorVertex(10, 12.5, f, cx, cy);
    frame.draw(farLeft, farRight, nearRight, corrected);
    frame.draw(farLeft, nearRight, nearLeft, corrected);
    int drawn = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const uint32_t texel = frame.at(x, y);
        if (texel == Frame::kClear) continue;
        ++drawn;
        // Row y lies at depth f / (y - cy); column x at floor x = (x - cx) * z / f.
        const double z = f / (y - cy), floorX = (x - cx) * z / f;
        const double column = std::fmod(floorX + 32.0 + 640.0, 64.0), row = std::fmod(z * 2.0, 64.0);
        auto wrapped = [](double d) { return std::fabs(d - 64.0 * std::round(d / 64.0)); };
        const double error = std::max(wrapped(double(texel & 0xFF) - column), wrapped(double(texel >> 8 & 0xFF) - row));
        worst[corrected] = std::max(worst[corrected], error);
        if (corrected) {
          const double depth = frame.depth[size_t(y) * frame.width + x] / 65536.0;
          ASSERT_NEAR(depth, z, z * 0.002 + 0.01) << x << "," << y;
        }
      }
    EXPECT_GT(drawn, 15000);
  }
  // Within the texel rounding of a pixel's position for the corrected floor; affine
  // mapping is off by many texels across the same triangles.
  EXPECT_LT(worst[1], 1.6);
  EXPECT_GT(worst[0], 6.0);
}

TEST(RasterPerspective, CorrectedQuadsLeaveNoGapAlongTheirSharedEdge) {
  // Big random quads split along a diagonal: every row of the quad's pixels is one run.
  Random rnd{77};
  CoordinateTexture tex;
  for (int i = 0; i < 200; ++i) {
    Frame frame(400, 300);
    frame.raster.setMaterial(tex.material);
    frame.raster.setMesh(frame.mesh);
    // A convex quad: corners in the four quadrants of a box around a random centre.
    const int mx = rnd.range(-100, 500), my = rnd.range(-50, 350);
    MeshVertex q[4];
    const int sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      q[k] = MeshVertex{};
      q[k].sx = mx + sx[k] * rnd.range(20, 400);
      q[k].sy = my + sy[k] * rnd.range(20, 300);
      q[k].cz = rnd.range(1, 60) << 16;
      q[k].u = rnd.range(-300000, 300000);
      q[k].v = rnd.range(-300000, 300000);
    }
    frame.draw(q[0], q[1], q[2], true);
    frame.draw(q[0], q[2], q[3], true);
    for (int y = 0; y < frame.height; ++y) {
      int runs = 0;
      for (int x = 0; x < frame.width; ++x)
        runs += frame.at(x, y) != Frame::kClear && (x == 0 || frame.at(x - 1, y) == Frame::kClear);
      ASSERT_LE(runs, 1) << "quad " << i << ", row " << y;
    }
  }
}

TEST(RasterPerspective, ReportEveryRowTheyWriteAndNoneWhenBesideTheScreen) {
  // The next frame clears only the reported rows: a row written but not reported would
  // keep this frame's depths. Both the plain rows and the per-row span path.
  struct Case {
    int x[3], y[3];
    bool draws;
  } cases[] = {
      {{-300, -40, -200}, {-50, 60, 90}, false},   // wholly left of the clip column
      {{-300, -40, -200}, {-50, 10, 90}, false},   // the same with B on the clip row
      {{500, 900, 700}, {-30, 40, 100}, false},    // wholly right of the frame
      {{-200, 300, 100}, {-80, 5, 70}, true},      // crossing the clip row and column
      {{-400, 100, 150}, {-60, 10, 30}, true},     // B on the clip row, A above it
      {{-2000, 4000, 120}, {-3000, 40, 3000}, true},  // a near face far beyond every edge
      {{30, 31, 200}, {20, 95, 96}, true},         // a sliver
  };
  CoordinateTexture tex;
  for (bool wholeHalves : {true, false}) {
    for (const Case& c : cases) {
      DepthRows rows{1000, -1000};
      Frame frame(240, 100, 10, &rows);
      frame.raster.wholeHalves = wholeHalves;
      frame.raster.setMaterial(tex.material);
      frame.raster.setMesh(frame.mesh);
      MeshVertex v[3] = {};
      for (int k = 0; k < 3; ++k) {
        v[k].sx = c.x[k];
        v[k].sy = c.y[k];
        v[k].cz = (2 + 7 * k) << 16;
        v[k].u = k * 40000;
        v[k].v = 90000 - k * 30000;
      }
      frame.draw(v[0], v[1], v[2], true);
      SCOPED_TRACE(testing::Message() << "triangle at " << c.x[0] << "," << c.y[0] << ", whole halves " << wholeHalves);
      int written = 0;
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
          if (frame.depth[size_t(y) * frame.width + x] == 0xFFFFFFFFu) continue;
          ++written;
          ASSERT_TRUE(y >= rows.top && y < rows.bottom) << "row " << y << " written, reported " << rows.top << ".."
                                                        << rows.bottom;
          ASSERT_TRUE(x >= 10 && y >= 10) << x << "," << y;
        }
      EXPECT_EQ(written > 0, c.draws);
      if (!c.draws) {
        EXPECT_GE(rows.top, rows.bottom) << "rows reported for a triangle beside the screen";
      }
    }
  }
}

TEST(RasterPerspective, CoordinatesManyPeriodsAwayDrawAsNearOnes) {
  // Whole texture periods (65536 in 16.16 texture widths) moved off every vertex alike.
  CoordinateTexture tex;
  MeshVertex v[3] = {};
  const int sx[3] = {10, 230, 60}, sy[3] = {5, 40, 150}, z[3] = {2, 30, 9};
  for (int k = 0; k < 3; ++k) {
    v[k].sx = sx[k];
    v[k].sy = sy[k];
    v[k].cz = z[k] << 16;
    v[k].u = 1000 + k * 50000;
    v[k].v = 7000 - k * 30000;
  }
  Frame near(240, 160);
  near.raster.setMaterial(tex.material);
  near.raster.setMesh(near.mesh);
  near.draw(v[0], v[1], v[2], true);
  for (int periods : {37, -1200, 30000}) {
    MeshVertex w[3] = {v[0], v[1], v[2]};
    for (MeshVertex& p : w) {
      p.u = int32_t(uint32_t(p.u) + uint32_t(periods) * 65536u);
      p.v = int32_t(uint32_t(p.v) - uint32_t(periods) * 65536u);
    }
    Frame far(240, 160);
    far.raster.setMaterial(tex.material);
    far.raster.setMesh(far.mesh);
    far.draw(w[0], w[1], w[2], true);
    EXPECT_EQ(far.pixels, near.pixels) << periods << " periods";
  }
}

}  // namespace
