// The software rasterizer: turns projected triangles (vertex records already transformed
// by the renderer) into pixels of a 16-bit 5-6-5 or 32-bit 0x00RRGGBB surface with a
// 32-bit depth buffer (smaller is nearer; depths are stored in the owner's band).
// Integer fixed point throughout: affine texture mapping with wrapping power-of-two
// textures (corrected for perspective at both ends of each row where the caller asks),
// lighting by lighting-map lookup, five shading detail levels, linear depth fog, alpha
// textures, colour keys and depth-tested wire-frame lines. Not reentrant: one triangle at
// a time, state kept between calls.
#pragma once

#include <cstdint>

#include "engine3d/LightRecord.h"
#include "engine3d/Mesh.h"

struct Material;

// The rows [top, bottom) of a depth buffer that drawing may have written since its
// owner last set them far (none when top >= bottom). Above a race's horizon nothing
// is drawn, so a frame clears only the rows below it.
struct DepthRows {
  int top, bottom;
  // Widened to cover the rows first..last (nothing when last < first).
  void cover(int first, int last) {
    if (first > last) return;
    if (first < top) top = first;
    if (last >= bottom) bottom = last + 1;
  }
};

// A frame's range of stored depths. A depth d (camera z less the mesh bias, 16.16, taken
// as unsigned) is stored as base + d up to the band's limit, fifteen sixteenths of it;
// a deeper one is held at the limit. One below zero (nearer than its bias) counts as
// farther than anything the frame draws, as when it wrapped to far: it goes, in its
// order, to the band's free sixteenth above the limit, and further below zero than that
// room it takes the room's bottom. The whole range as one band stores depths as they are.
struct DepthBand {
  uint32_t base = 0, limit = UINT32_MAX, room = 0;
  // The band of size values from base (size 0: the whole range).
  static DepthBand of(uint32_t base, uint32_t size) {
    if (size == 0) return DepthBand();
    return DepthBand{base, size - (size >> 4) - 1, size >> 4};
  }
  uint32_t store(uint32_t depth) const { return depth <= limit ? base + depth : storePast(depth); }
  // A depth past the limit (rare; kept out of line so that store stays small where the
  // set-up and the row correction inline it).
  uint32_t storePast(uint32_t depth) const;
  // The depth a stored value stands for, if this frame stored it (not an older band's,
  // and not far).
  bool depthOf(uint32_t stored, int32_t& depth) const {
    const uint32_t r = stored - base;
    if (r <= limit) {
      depth = int32_t(r);
      return true;
    }
    if (r - limit - 1 < room) {
      depth = int32_t(r - limit - 1 - room);
      return true;
    }
    return false;
  }
};

// How plain textures are read. Nearest takes the texel under each pixel (the handheld's
// sampling, which its pictures are made for). Dithered shifts the texel position by a
// fraction of a texel that depends on the pixel's place in a 2 x 2 screen pattern, where
// a texture is magnified (less than a texel per pixel across the triangle, and always in
// a face corrected for perspective): neighbouring pixels mix neighbouring texels, so a
// texture blown up on a big screen shades into its neighbours instead of standing in
// flat squares, at the price of a few instructions a pixel and no extra fetch.
enum class TextureSampling : uint8_t { Nearest, Dithered };

// Where the rasterizer draws. Coordinates are scene pixels: (0, 0) is the scene's
// top-left pixel; only clipLeft..width-1 x clipTop..height-1 is drawn (the clip origin
// is non-zero only when the scene lies partly off its surface).
struct RasterTarget {
  uint8_t* pixels = nullptr;  // address of scene pixel (0, 0) (may lie off the surface)
  int pitch = 0;              // bytes per surface row
  int bits = 16;              // 16 or 32
  int width = 0, height = 0;  // the scene clipped to the surface
  int clipLeft = 0, clipTop = 0;
  uint32_t* depth = nullptr;  // depth of scene pixel (0, 0)
  int depthPitch = 0;         // entries per depth row (the scene width)
  // Widened to cover every scene row whose depth is written; null: not kept.
  DepthRows* written = nullptr;
  const uint32_t* diffuse = nullptr;   // lighting map tables, 64 x 64, pixel format
  const uint32_t* specular = nullptr;
  TextureSampling sampling = TextureSampling::Nearest;
};

class Rasterizer {
 public:
  Rasterizer();

  // (Re)binds the surface, depth buffer and lighting tables; the depth-write flag is set.
  void create(const RasterTarget& target);
  const RasterTarget& target() const { return target_; }

  // Where this frame's depths go. The owner places each frame's band below the last so
  // that nothing an earlier frame left can hide what it draws (by default the whole
  // range: depths stored as they are).
  void setDepthBand(const DepthBand& band);
  // Loads the frame's fog (null: none).
  void beginFrame(const FogRecord* fog);
  void setMaterial(const Material& material);
  void setMesh(const Mesh& mesh);

  // The two first rows of the lighting rotation, 11 fraction bits (flat lighting).
  void setLightingRotation(const int32_t row0[3], const int32_t row1[3]);
  // The current face's stored normal (16.16), for flat lighting.
  void setFaceNormal(int32_t nx, int32_t ny, int32_t nz);
  // The current triangle, in the face's own vertex order.
  void setVertices(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) {
    a_ = a;
    b_ = b;
    c_ = c;
  }
  void drawTriangle();
  // The same triangle with its attributes divided by depth where they are interpolated
  // and multiplied back at both ends of every row (linear along the row, exact where the
  // row keeps one depth, as on a level road): a big near face, whose affine texture would
  // bend, drawn whole. Untextured materials are drawn as by drawTriangle.
  void drawPerspectiveTriangle();
  // A depth-tested line in the colour 0xRRGGBB; its depth is camera z - bias (16.16),
  // stored in the frame's band.
  void drawLine(const MeshVertex& v1, const MeshVertex& v2, uint32_t colour, int32_t bias);

  // Cleared by the renderer for translucent meshes; the fast path always writes depth.
  bool depthWrite = true;
  // Plain and alpha-only textures are drawn a whole triangle half at a time; off, every
  // material goes span by span through the general routine (the reference those halves
  // are checked against: the same pixels, except that plain textures there write depth
  // only with depthWrite). Takes effect at the next setMaterial or setMesh.
  bool wholeHalves = true;

  // Colour helpers of both pixel formats (exposed for tests and the renderer).
  static uint32_t toPixel(uint32_t rgb, int bits);
  static uint32_t modulate(uint32_t x, uint32_t y, int bits);
  static uint32_t addSaturate(uint32_t x, uint32_t y, int bits);

  // Per-pixel state; public so the span routines (free templates) can read it.
  struct Shade {
    int level = 1;              // effective detail level 1..5
    bool wire = false;
    int edgeMask = 7;
    uint32_t colour = 0;        // material colour, pixel format
    uint32_t colourRgb = 0;     // the same as 0xRRGGBB (wire frames)
    uint32_t self = 0;          // self-illumination, pixel format
    bool selfOn = false;
    int transparency = 0;
    int specularLevel = 255;
    bool flat = false;
    const uint8_t* texture = nullptr;  // colour texture pixels or null
    const uint8_t* alpha = nullptr;    // alpha texture in use, or null
    int log2w = 0, log2h = 0;
    int32_t wmask = 0, hmask = 0;
    int rowShift = 0;           // log2 of the texture's row length in pixels
    uint32_t key = kNoKey;
    bool textured = false;
    bool lighting = false;
    const uint8_t* reflection = nullptr;
    int32_t reflectionMask = 0;
    int32_t reflectionStride = 256;  // texels per row of the reflection map
    // mesh
    int32_t bias = 0;
    // frame
    DepthBand depthBand;
    bool fogActive = false;
    // fog
    bool fog = false;
    uint32_t fogColour = 0;
    int fogFront = 0, fogBack = 0;
    int32_t fogReciprocal = 0;
    // face (flat lighting)
    uint32_t faceDiffuse = 0, faceSpecular = 0;
    int32_t faceU = 0, faceV = 0;  // reflection coordinates of a flat face
    // per-pixel gradients of z, u, v, light u, light v
    int32_t dq[5] = {};
    const uint32_t* diffuse = nullptr;
    const uint32_t* specular = nullptr;
    bool depthWrite = true;
  };
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

  using SpanFunction = void (*)(const Shade& s, uint8_t* pixels, uint32_t* depth, int count, const int32_t* q);
  // One triangle half of a plain texture: rows y..y1-1, edges and z, u, v stepping per row.
  struct HalfRows {
    int y, y1;
    int32_t xl, sl, xr, sr;
    int32_t q[3], dq[3];
  };
  using HalfFunction = void (*)(const Shade& s, const RasterTarget& target, HalfRows& rows);
  // The same half corrected for perspective: q and dq are the weighted values (weight,
  // u and v times it) at the left edge and their steps per row, dx their steps per
  // pixel. The routine widens drawn to the rows it draws on.
  struct CorrectedRows : HalfRows {
    int32_t dx[3];
    DepthRows* drawn;
  };
  using CorrectedFunction = void (*)(const Shade& s, const RasterTarget& target, CorrectedRows& rows);

 private:
  void chooseSpan();
  void drawWire();
  void drawFilled();
  template <int N, bool Perspective>
  void drawFilledN();
  template <int N>
  void drawHalfN(int y0, int y1, int32_t xl, int32_t sl, int32_t xr, int32_t sr, int32_t* q, const int32_t* dq);
  template <int N>
  void drawPerspectiveHalfN(int y0, int y1, int32_t xl, int32_t sl, int32_t xr, int32_t sr, int32_t* q,
                            const int32_t* dq, const int32_t* dx);

  RasterTarget target_;
  // The target's written rows, or rows of its own kept for nobody (no test per half).
  DepthRows ownRows_{0, 0};
  DepthRows* rows_ = &ownRows_;
  Shade s_;
  const MeshVertex* a_ = nullptr;
  const MeshVertex* b_ = nullptr;
  const MeshVertex* c_ = nullptr;
  int32_t rot0_[3] = {2048, 0, 0};
  int32_t rot1_[3] = {0, 2048, 0};
  int32_t faceNormal_[3] = {0, 0, 0};
  int attributes_ = 1;           // z, then u and v, then light u and v
  bool fastPath_ = false;
  bool spanDirty_ = true;
  SpanFunction span_ = nullptr;
  HalfFunction fastHalf_ = nullptr;  // plain and alpha-only textures: whole halves
  CorrectedFunction correctedHalf_ = nullptr;  // plain textures corrected for perspective
};
