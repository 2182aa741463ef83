// How textures are read: the handheld's nearest texel, or the desktop's dithered sampling
// that spreads a magnified texel edge over neighbouring pixels. A two-texel texture blown
// up across a row shows mixed 2 x 2 blocks only when dithered; a minified texture reads
// the same texels either way; the renderer dithers only while the desktop set is active.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "DemoScene.h"
#include "RenderTestSupport.h"
#include "data/ResourceSet.h"
#include "engine3d/LightingMap.h"
#include "engine3d/Material.h"
#include "engine3d/Rasterizer.h"

namespace {

constexpr int kW = 64, kH = 16;

// A kW x kH 32-bit frame with the texture tex stretched over it, u running 0..uMax
// (16.16 of the texture's width) from the left edge to the right, v 0 everywhere.
std::vector<uint32_t> drawStretched(PictureTexture& tex, int32_t uMax, TextureSampling sampling) {
  std::vector<uint32_t> pixels(size_t(kW) * kH, 0), depth(size_t(kW) * kH, 0xFFFFFFFFu);
  LightingMap map;
  std::vector<LightRecord> none;
  map.build(none, 0xFFFFFF, 32);
  RasterTarget t;
  t.pixels = reinterpret_cast<uint8_t*>(pixels.data());
  t.bits = 32;
  t.pitch = kW * 4;
  t.width = kW;
  t.height = kH;
  t.depth = depth.data();
  t.depthPitch = kW;
  t.diffuse = map.diffuse();
  t.specular = map.specular();
  t.sampling = sampling;
  Rasterizer raster;
  raster.create(t);
  Material m;
  m.detailLevel = 1;
  m.texture = &tex;
  Mesh mesh;
  raster.setMaterial(m);
  raster.setMesh(mesh);
  auto at = [](int sx, int sy, int32_t u) {
    MeshVertex v{};
    v.sx = sx;
    v.sy = sy;
    v.cz = 10 << 16;
    v.u = u;
    return v;
  };
  const MeshVertex a = at(0, 0, 0), b = at(kW, 0, uMax), c = at(kW, kH, uMax), d = at(0, kH, 0);
  raster.setVertices(&a, &b, &c);
  raster.drawTriangle();
  raster.setVertices(&a, &c, &d);
  raster.drawTriangle();
  return pixels;
}

// The white share (0..4 pixels) of every 2 x 2 block of a black and white picture, away
// from the triangles' shared diagonal's first and last rows.
std::set<int> blockLevels(const std::vector<uint32_t>& pixels) {
  std::set<int> levels;
  for (int y = 4; y + 1 < kH - 4; y += 2)
    for (int x = 0; x + 1 < kW; x += 2) {
      int white = 0;
      for (int k = 0; k < 4; ++k) white += (pixels[size_t(y + k / 2) * kW + size_t(x + k % 2)] & 0xFFFFFF) == 0xFFFFFF;
      levels.insert(white);
    }
  return levels;
}

TEST(TextureSampling, DitheringSmoothsMagnifiedTexturesOnly) {
  // Magnified: two texels (black, white) over 64 pixels. Nearest gives whole blocks of
  // one colour; dithered mixes blocks near the texel edges (and the wrap at the ends).
  PictureTexture two(2, 2, 32);
  for (int y = 0; y < 2; ++y) {
    two.setRaw(0, y, 0x000000);
    two.setRaw(1, y, 0xFFFFFF);
  }
  const std::vector<uint32_t> nearest = drawStretched(two, 65536, TextureSampling::Nearest);
  const std::vector<uint32_t> dithered = drawStretched(two, 65536, TextureSampling::Dithered);
  EXPECT_EQ(blockLevels(nearest), (std::set<int>{0, 4}));
  const std::set<int> mixed = blockLevels(dithered);
  EXPECT_GE(mixed.size(), 4u) << "a texel edge spreads over blocks of intermediate brightness";
  // Deep inside a texel (more than 3/8 of a texel, 12 pixels, from its edges) it stays put.
  for (int y = 0; y < kH; ++y)
    for (int x = 13; x < 19; ++x) EXPECT_EQ(dithered[size_t(y) * kW + size_t(x)] & 0xFFFFFF, 0u) << x << "," << y;

  // Minified: 128 texels over 64 pixels, every one different: the same texels either way.
  PictureTexture many(128, 2, 32);
  Random rnd{7};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 128; ++x) many.setRaw(x, y, rnd.next() & 0xFFFFFF);
  EXPECT_EQ(drawStretched(many, 65536, TextureSampling::Nearest), drawStretched(many, 65536, TextureSampling::Dithered));
}

TEST(TextureSampling, TheRendererDithersOnlyWithTheDesktopSet) {
  for (bool desktop : {false, true}) {
    setDesktopSetActive(desktop);
    demo::Scene s(96, 64, 16);
    s.scene.draw(0.04f);
    EXPECT_EQ(s.renderer().rasterizer().target().sampling,
              desktop ? TextureSampling::Dithered : TextureSampling::Nearest);
  }
  setDesktopSetActive(false);
}

}  // namespace
