// The whole-half routines (plain textures, alpha-only textures) against the general
// span routine: the same random triangles drawn both ways over the same frame give the
// same pixels and depths, in both pixel formats, with depth writes on and off, spans
// clipped at the scene's left edge and at a surface edge, and textures holding white,
// clear and partial alpha texels; affine and corrected for perspective.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RenderTestSupport.h"
#include "engine3d/LightingMap.h"
#include "engine3d/Material.h"
#include "engine3d/Rasterizer.h"

namespace {

// A surface of W x H pixel words whose scene starts `clip` pixels left of and above it,
// with its depth buffer; pixels and depths start from the same noise in every copy.
struct Surface {
  static constexpr int W = 41, H = 23;
  int bits, clip;
  std::vector<uint32_t> pixels, depth;
  LightingMap map;
  Rasterizer raster;

  Surface(int bits, int clip, uint32_t seed) : bits(bits), clip(clip), pixels(W * H), depth(W * H) {
    Random rnd{seed};
    for (uint32_t& p : pixels) p = rnd.next() * 2654435761u;  // 32-bit ones keep a stray top byte
    // Half the depths far, the rest spread over the triangles' depths.
    for (uint32_t& d : depth) d = rnd.range(0, 1) ? 0xFFFFFFFFu : uint32_t(rnd.range(1, 600)) << 16;
    std::vector<LightRecord> none;
    map.build(none, 0xFFFFFF, bits);
    const int step = bits / 8;
    RasterTarget t;
    t.bits = bits;
    t.pitch = W * step;
    t.pixels = reinterpret_cast<uint8_t*>(pixels.data()) - (clip * W + clip) * step;
    t.width = W + clip;
    t.height = H + clip;
    t.clipLeft = t.clipTop = clip;
    t.depth = depth.data() - (clip * W + clip);
    t.depthPitch = W;
    t.diffuse = map.diffuse();
    t.specular = map.specular();
    raster.create(t);
  }
  // Pixel i of the surface (row by row) in its own format, and its depth.
  uint32_t pixel(const std::vector<uint32_t>& words, int i) const {
    if (bits == 16) return reinterpret_cast<const uint16_t*>(words.data())[i];
    return words[size_t(i)] & 0xFFFFFF;  // without the unused byte
  }
};

enum class Kind { kAlpha, kPlain, kKeyed };

// Texels of every kind the routines tell apart: for alpha, white (opaque), 0 (clear),
// greys and colours (partial) and, in 32 bits, near-black texels of opacity 0 and one
// with a stray top byte; for colour textures, a key colour among ordinary texels.
void fillTexture(PictureTexture& tex, int bits, Kind kind, Random& rnd) {
  const uint32_t white = bits == 16 ? 0xFFFF : 0xFFFFFF;
  const std::vector<uint32_t> special =
      bits == 16 ? std::vector<uint32_t>{white, 0, 0x0001, 0x8410, 0xF800, 0x07E0}
                 : std::vector<uint32_t>{white, 0, 0x010101, 0x000003, 0xFF000000, 0x808080, 0xFF0000};
  for (int y = 0; y < tex.height(); ++y)
    for (int x = 0; x < tex.width(); ++x) {
      uint32_t v = rnd.next() & white;
      if (kind == Kind::kAlpha && rnd.range(0, 2) != 0) v = special[size_t(rnd.range(0, int(special.size()) - 1))];
      if (kind == Kind::kKeyed && rnd.range(0, 3) == 0) v = Rasterizer::toPixel(0xFF00FF, bits);
      tex.setRaw(x, y, v);
    }
}

TEST(RasterHalves, MatchTheGeneralSpansPixelForPixel) {
  struct Case {
    Kind kind;
    bool depthWrite;
    int width, height;
  };
  // Plain textures always write depth on their fast path, so they are compared with it
  // on. A 512 x 256 texture has 17 bits of row and column: its texels are addressed the
  // wide way.
  const Case cases[] = {{Kind::kAlpha, true, 16, 8},  {Kind::kAlpha, false, 16, 8}, {Kind::kPlain, true, 16, 8},
                        {Kind::kKeyed, true, 16, 8},  {Kind::kAlpha, true, 512, 256}, {Kind::kAlpha, false, 512, 256},
                        {Kind::kKeyed, true, 512, 256}};
  for (int bits : {16, 32}) {
    for (int clip : {0, 4}) {
      for (const Case& c : cases) {
        const uint32_t seed = uint32_t(bits * 131 + clip * 17 + int(c.kind) * 5 + c.depthWrite + c.width);
        Random rnd{seed};
        PictureTexture tex(c.width, c.height, bits);
        fillTexture(tex, bits, c.kind, rnd);
        tex.key = c.kind == Kind::kKeyed ? 0xFF00FF : -1;
        Material m;
        m.detailLevel = 1;
        m.colour = rnd.next() & 0xFFFFFF;
        if (c.kind == Kind::kAlpha) {
          m.alphaTexture = &tex;
        } else {
          m.texture = &tex;
          if (c.kind == Kind::kKeyed) m.applyColourKey();
        }
        Surface halves(bits, clip, seed), spans(bits, clip, seed);
        const std::vector<uint32_t> before = halves.pixels, depthBefore = halves.depth;
        spans.raster.wholeHalves = false;
        Mesh mesh;
        for (Surface* s : {&halves, &spans}) {
          s->raster.setMaterial(m);
          s->raster.setMesh(mesh);
          s->raster.depthWrite = c.depthWrite;
        }
        for (int i = 0; i < 300; ++i) {
          MeshVertex v[3] = {};
          for (MeshVertex& p : v) {
            // Well past the left and top edges, so spans start clipped.
            p.sx = rnd.range(-30, Surface::W + 10);
            p.sy = rnd.range(-15, Surface::H + 10);
            p.cz = rnd.range(1, 700) << 16;
            // Several turns of the texture (u and v are 16.16 in texture widths and heights).
            p.u = rnd.range(-200000, 200000);
            p.v = rnd.range(-200000, 200000);
          }
          // Every other triangle corrected for perspective, its rows set up one by one.
          for (Surface* s : {&halves, &spans}) {
            s->raster.setVertices(&v[0], &v[1], &v[2]);
            i % 2 ? s->raster.drawPerspectiveTriangle() : s->raster.drawTriangle();
          }
        }
        const char* what = c.kind == Kind::kAlpha ? "alpha" : c.kind == Kind::kPlain ? "plain" : "keyed";
        SCOPED_TRACE(testing::Message() << bits << " bits, clip " << clip << ", " << what << " " << c.width << " x "
                                        << c.height << ", depth write " << c.depthWrite);
        // Whole words: 32-bit pixels with their unused byte, 16-bit ones two at a time.
        for (size_t i = 0; i < halves.pixels.size(); ++i) {
          ASSERT_EQ(halves.pixels[i], spans.pixels[i]) << "pixel word " << i;
          ASSERT_EQ(halves.depth[i], spans.depth[i]) << "depth " << i % Surface::W << "," << i / Surface::W;
        }
        // The triangles reached the cases: pixels painted, and (alpha, writing depth)
        // pixels with a new depth whose colour stayed (clear texels), took the material
        // colour (white) or changed to something else (partial).
        int painted = 0, kept = 0, opaque = 0, blended = 0;
        const uint32_t colour = Rasterizer::toPixel(m.colour, bits);
        for (int i = 0; i < Surface::W * Surface::H; ++i) {
          const uint32_t was = halves.pixel(before, i), now = halves.pixel(halves.pixels, i);
          painted += now != was;
          if (halves.depth[size_t(i)] == depthBefore[size_t(i)]) continue;
          kept += now == was;
          opaque += now == colour;
          blended += now != was && now != colour;
        }
        EXPECT_GT(painted, 100);
        if (c.kind == Kind::kAlpha && c.depthWrite) {
          EXPECT_GT(kept, 3);
          EXPECT_GT(opaque, 3);
          EXPECT_GT(blended, 3);
        }
      }
    }
  }
}

}  // namespace
