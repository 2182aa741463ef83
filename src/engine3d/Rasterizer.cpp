// Triangle set-up, spans and the per-pixel colour pipeline in both pixel formats. The
// span routines are instantiated per pixel format, detail level, texture use and fog so
// the inner loops carry no format tests; the rest of the choices are predictable flags.
#include "engine3d/Rasterizer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "engine3d/Fixed.h"
#include "engine3d/Material.h"
#include "engine3d/MaterialTexture.h"
#include "image/Imaging.h"
#include "platform/Rgb565.h"

namespace {

namespace rgb565 = os::rgb565;

// 16-bit RGB 5-6-5 channel arithmetic.
struct Px16 {
  using Type = uint16_t;
  static constexpr int kPixelShift = 1;  // log2 of the bytes of a pixel
  static constexpr uint32_t kWhite = 0xFFFF;
  static uint32_t modulate(uint32_t x, uint32_t y) {
    return rgb565::pack((rgb565::red(x) * rgb565::red(y)) >> 5, (rgb565::green(x) * rgb565::green(y)) >> 6,
                        (rgb565::blue(x) * rgb565::blue(y)) >> 5);
  }
  static uint32_t addSaturate(uint32_t x, uint32_t y) {
    uint32_t r = rgb565::red(x) + rgb565::red(y), g = rgb565::green(x) + rgb565::green(y),
             b = rgb565::blue(x) + rgb565::blue(y);
    if (r > 31) r = 31;
    if (g > 63) g = 63;
    if (b > 31) b = 31;
    return rgb565::pack(r, g, b);
  }
  // (x * s) >> 8 per channel; levels above 256 saturate instead of spilling over.
  static uint32_t scale(uint32_t x, int s) {
    uint32_t r = (rgb565::red(x) * uint32_t(s)) >> 8, g = (rgb565::green(x) * uint32_t(s)) >> 8,
             b = (rgb565::blue(x) * uint32_t(s)) >> 8;
    if (r > 31) r = 31;
    if (g > 63) g = 63;
    if (b > 31) b = 31;
    return rgb565::pack(r, g, b);
  }
  // a + (b - a) * t >> 8 per channel.
  static uint32_t lerp(uint32_t a, uint32_t b, int t) {
    int ar = int(rgb565::red(a)), ag = int(rgb565::green(a)), ab = int(rgb565::blue(a));
    int r = ar + (((int(rgb565::red(b)) - ar) * t) >> 8);
    int g = ag + (((int(rgb565::green(b)) - ag) * t) >> 8);
    int bl = ab + (((int(rgb565::blue(b)) - ab) * t) >> 8);
    return rgb565::pack(uint32_t(r), uint32_t(g), uint32_t(bl));
  }
  static int opacity(uint32_t a) { return int(2 * (rgb565::red(a) + rgb565::green(a) + rgb565::blue(a))); }
  // A colour's channels where they sit in the pixel, for blending it over many pixels.
  struct Split {
    int32_t r, g, b;
  };
  static Split split(uint32_t c) { return {int32_t(c & 0xF800), int32_t(c & 0x07E0), int32_t(c & 0x001F)}; }
  // lerp(dst, c, t) for 0 <= t <= 256 with each channel blended in its place: the product
  // of a channel k bits up, shifted down by 8, is k bits up from the channel's own blend
  // plus its fraction, and the mask drops the fraction (floor division commutes with the
  // shift, negative differences included).
  static uint32_t lerpTo(uint32_t dst, const Split& c, int t) {
    const int32_t r = int32_t(dst & 0xF800), g = int32_t(dst & 0x07E0), b = int32_t(dst & 0x001F);
    return uint32_t(r + (((c.r - r) * t >> 8) & ~0x7FF)) | uint32_t(g + (((c.g - g) * t >> 8) & ~0x1F)) |
           uint32_t(b + ((c.b - b) * t >> 8));
  }
};

// 32-bit 0x00RRGGBB channel arithmetic.
struct Px32 {
  using Type = uint32_t;
  static constexpr int kPixelShift = 2;
  static constexpr uint32_t kWhite = 0xFFFFFF;
  static uint32_t modulate(uint32_t x, uint32_t y) {
    return (((((x >> 16) & 255) * ((y >> 16) & 255)) >> 8) << 16) |
           (((((x >> 8) & 255) * ((y >> 8) & 255)) >> 8) << 8) | (((x & 255) * (y & 255)) >> 8);
  }
  // All three channels at once: the low bits of green and red give way to the carries.
  static uint32_t addSaturate(uint32_t x, uint32_t y) {
    uint32_t s = (x & 0xFEFEFF) + (y & 0xFEFEFF);
    uint32_t k = s & 0x1010100;
    return (s | (k - (k >> 8))) & 0xFFFFFF;
  }
  static uint32_t scale(uint32_t x, int s) {
    uint32_t r = (((x >> 16) & 255) * uint32_t(s)) >> 8, g = (((x >> 8) & 255) * uint32_t(s)) >> 8,
             b = ((x & 255) * uint32_t(s)) >> 8;
    if (r > 255) r = 255;
    if (g > 255) g = 255;
    if (b > 255) b = 255;
    return (r << 16) | (g << 8) | b;
  }
  static uint32_t lerp(uint32_t a, uint32_t b, int t) {
    int ar = int((a >> 16) & 255), ag = int((a >> 8) & 255), ab = int(a & 255);
    int r = ar + (((int((b >> 16) & 255) - ar) * t) >> 8);
    int g = ag + (((int((b >> 8) & 255) - ag) * t) >> 8);
    int bl = ab + (((int(b & 255) - ab) * t) >> 8);
    return uint32_t((r << 16) | (g << 8) | bl);
  }
  static int opacity(uint32_t a) { return int(((((a >> 16) & 255) + ((a >> 8) & 255) + (a & 255)) * 2730) >> 13); }
  // As Px16's; red is taken 8 bits down so its product stays inside 32 bits.
  struct Split {
    int32_t r, g, b;
  };
  static Split split(uint32_t c) { return {int32_t((c >> 8) & 0xFF00), int32_t(c & 0xFF00), int32_t(c & 0xFF)}; }
  static uint32_t lerpTo(uint32_t dst, const Split& c, int t) {
    const int32_t r = int32_t((dst >> 8) & 0xFF00), g = int32_t(dst & 0xFF00), b = int32_t(dst & 0xFF);
    return (uint32_t(r + (((c.r - r) * t >> 8) & ~0xFF)) << 8) | uint32_t(g + (((c.g - g) * t >> 8) & ~0xFF)) |
           uint32_t(b + ((c.b - b) * t >> 8));
  }
};

using Shade = Rasterizer::Shade;

// A texel's byte offset in its texture from u and v (16.16 texel units), for the
// whole-half routines: one shift and one mask each. v runs shifted up by the row shift
// (stepping commutes with the shift, both wrapping at 32 bits), so u and v drop the same
// bits, and the masks keep a texel's column and row bits where the offset wants them.
// The row bits must stay inside 32 bits after that shift; wider textures (row shift and
// row bits above 16) take the Wide form, which shifts v by a variable amount instead.
// Where the masks fit 32 bits shifted up as well (narrow textures: the row bits do, and
// so do the column bits, as a row is at least as long as the texture is wide), x86-64
// masks first and shifts the joined bits down once: one instruction less a pixel. ARM
// shifts an operand of its AND for nothing, and its masks would not be immediates.
template <class P, bool Wide>
struct TexelAddress {
  static constexpr int kDown = 16 - P::kPixelShift;
#if defined(__arm__)
  static constexpr bool kMaskFirst = false;
#else
  static constexpr bool kMaskFirst = !Wide;
#endif
  int rs = 0, vs = 0;
  uint32_t wm, hm;
  explicit TexelAddress(const Shade& s) {
    if (Wide) {
      vs = 16 - s.rowShift;
      wm = uint32_t(s.wmask);
      hm = uint32_t(s.hmask) << s.rowShift;
    } else {
      rs = s.rowShift;
      wm = uint32_t(s.wmask) << P::kPixelShift;
      hm = uint32_t(s.hmask) << (rs + P::kPixelShift);
      if (kMaskFirst) {
        wm <<= kDown;
        hm <<= kDown;
      }
    }
  }
  static bool wide(const Shade& s) { return s.rowShift + s.log2h > 16; }
  // v and its step as the loop carries them.
  uint32_t carried(uint32_t v) const { return Wide ? v : v << rs; }
  uint32_t offset(uint32_t u, uint32_t v) const {
    if (Wide) return (((u >> 16) & wm) | ((v >> vs) & hm)) << P::kPixelShift;
    if (kMaskFirst) return ((u & wm) | (v & hm)) >> kDown;
    return ((u >> kDown) & wm) | ((v >> kDown) & hm);
  }
};

// The plain opaque pixel loop with u and v in one 64-bit word (v as carried, above u),
// stepped by one add and masked by one mask: the loop holds nine values, all of which the
// page's compiler (V8, which keeps fewer registers free than GCC) can keep in registers,
// where with u and v apart two or three of them went to the stack and back every pixel.
// The high word is v exactly while u does not wrap over the row; a row where it would
// (a coordinate crossing 2^16 texels) is left to the loop with u and v apart (false).
// For the masked form only (TexelAddress's kMaskFirst).
template <class P, bool Keyed>
inline bool packedPlainRow(typename P::Type* px, uint32_t* dp, intptr_t i, uint32_t z, uint32_t u, uint32_t v,
                           uint32_t dz, uint32_t du, uint32_t dv, const uint8_t* tex,
                           const TexelAddress<P, false>& at, uint32_t key) {
  using T = typename P::Type;
  static_assert(TexelAddress<P, false>::kMaskFirst);
  const int64_t uLast = int64_t(u) + int64_t(int32_t(du)) * (-i - 1);
  if (uLast < 0 || uLast > int64_t(UINT32_MAX)) return false;
  uint64_t uv = (uint64_t(v) << 32) | u;
  const uint64_t duv = (uint64_t(dv) << 32) + uint64_t(int64_t(int32_t(du)));
  const uint64_t mask = (uint64_t(at.hm) << 32) | at.wm;
  for (; i < 0; ++i, z += dz, uv += duv) {
    if (z >= dp[i]) continue;
    const uint64_t bits = uv & mask;
    const uint32_t texel =
        *reinterpret_cast<const T*>(tex + ((uint32_t(bits) | uint32_t(bits >> 32)) >> TexelAddress<P, false>::kDown));
    if (Keyed && texel == key) continue;
    px[i] = T(texel);
    dp[i] = z;
  }
  return true;
}

// Left shift without the undefined behaviour of shifting negative values.
inline int32_t shiftLeft(int32_t v, int s) { return int32_t(uint32_t(v) << s); }
// A sum that wraps at 32 bits, as stepped depths and coordinates may (a depth band
// starts at 2^31, and hostile meshes give any values), without signed overflow.
inline int32_t wrapped(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// 65536 / n for the row counts and span widths of triangles: screen coordinates stay
// within -4096..4095, so every difference fits the table, and a handheld without a
// divider looks the reciprocal up instead of calling a division routine per triangle.
constexpr int kReciprocals = 8192;
struct ReciprocalTable {
  int32_t value[kReciprocals];
  uint32_t inverse[kReciprocals];  // 0xFFFFFFFF / n, for exact quotients by multiplying
  ReciprocalTable() {
    value[0] = 0;
    inverse[0] = 0;
    for (int i = 1; i < kReciprocals; ++i) {
      value[i] = 65536 / i;
      inverse[i] = UINT32_MAX / uint32_t(i);
    }
  }
};
const ReciprocalTable kReciprocalTable;

// 65536 / n exactly as the division gives it (truncated towards zero), n != 0.
inline int32_t reciprocal(int32_t n) {
  if (n > 0 && n < kReciprocals) return kReciprocalTable.value[n];
  if (n < 0 && n > -kReciprocals) return -kReciprocalTable.value[-n];
  return 65536 / n;
}

// a * b / c truncated towards zero, in 32 bits when the product fits. Without a divide
// instruction, a row count 0 < c < 8192 (every triangle's, as screen rows stay within
// -4096..4095) takes its quotient from a table of inverses while |a * b| < 2^32, and only
// huge triangles call the 64-bit division routine.
inline int64_t mulDiv(int64_t a, int64_t b, int32_t c) {
  const int64_t product = a * b;
  if (!kSoftwareDivision) {
    if (product >= INT32_MIN && product <= INT32_MAX) return int32_t(product) / c;
    return product / c;
  }
  const uint64_t magnitude = uint64_t(product < 0 ? -product : product);
  if (magnitude > UINT32_MAX || c <= 0 || c >= kReciprocals) return product / c;
  const int64_t q = divideByInverse(uint32_t(magnitude), uint32_t(c), kReciprocalTable.inverse[c]);
  return product < 0 ? -q : q;
}

// Perspective correction. Across the screen 1/z is linear, and so is every attribute
// divided by z: corrected triangles interpolate those and divide back per row. The
// weight is 2^32 / z with z in 1/256 units: below 2^24 past the near plane (z >= 1), so
// an attribute times the weight, shifted down 24, keeps its size near the camera and
// loses only low fraction bits far away.
constexpr int kWeightShift = 24;

inline uint32_t quotient(uint32_t x, uint32_t n) {
  return kSoftwareDivision ? divideByEstimate(x, n, inverseEstimate(n)) : x / n;
}

// The weight of a camera z (16.16); nearer than 1 counts as 1.
inline int32_t perspectiveWeight(int32_t cz) {
  const int32_t z = cz >> 8;
  return int32_t(quotient(UINT32_MAX, uint32_t(z < 256 ? 256 : z)));
}

// The z (1/256 units) of an interpolated weight; a weight rounded below its smallest
// (past a far vertex) gives at most 2^23, 32768 units.
inline int32_t zOfWeight(int32_t w) { return int32_t(quotient(UINT32_MAX, uint32_t(w < 512 ? 512 : w))); }

inline int32_t weighted(int32_t value, int32_t w) { return int32_t((int64_t(value) * w) >> kWeightShift); }
// value * 2^24 / w, as z = 2^32 / w.
inline int32_t unweighted(int32_t value, int32_t z) { return int32_t((int64_t(value) * z) >> 8); }

// 2^32 / n (less at most 1) for a row's steps, as a signed word, for 2 <= n < 8192
// (screen rows are narrower than the table).
inline int32_t spanInverse(int32_t n) { return int32_t(kReciprocalTable.inverse[n]); }
// (to - from) / n from spanInverse(n), the difference wrapping as the
// coordinates do: the high word of one 32 x 32-bit product where a division routine
// would be called.
inline int32_t spanStep(int32_t from, int32_t to, int32_t inverse) {
  return int32_t((int64_t(int32_t(uint32_t(to) - uint32_t(from))) * inverse) >> 32);
}

// The whole texture periods below a texture coordinate (texel units, 16.16) of a
// texture 2^log2 texels wide; none when a period fills 32 bits or more.
inline uint32_t periodBase(uint32_t t, int log2) { return log2 <= 14 ? t & ~((uint32_t(1) << (16 + log2)) - 1) : 0; }

// The texel offsets of dithered sampling (16.16 texels) for a pixel's place in a 2 x 2
// screen pattern, indexed by row parity, then column parity. Each axis takes the four
// offsets -3/8, -1/8, 1/8 and 3/8 once over the pattern: an edge between two texels is
// spread over about a texel's width, on average where nearest sampling puts it.
struct Dither2x2 {
  uint32_t u[2], v[2];
};
constexpr uint32_t texels8(int eighths) { return uint32_t(int32_t(eighths) * 8192); }
constexpr Dither2x2 kDither[2] = {{{texels8(-1), texels8(1)}, {texels8(-3), texels8(3)}},
                                  {{texels8(3), texels8(-3)}, {texels8(1), texels8(-1)}}};

}  // namespace

uint32_t DepthBand::storePast(uint32_t depth) const {
  const uint32_t below = 0u - depth;
  if (below <= room) return base + limit + 1 + (room - below);
  return int32_t(depth) < 0 ? base + limit + 1 : base + limit;
}

namespace {

// The row correction is inlined into the row walks on x86-64, where GCC would otherwise
// call it once a row; on ARMv5 the call is shorter, as the pixel loop then has its
// registers to itself.
#if defined(__arm__)
#define ROW_CORRECTION inline
#else
#define ROW_CORRECTION [[gnu::always_inline]] inline
#endif

// A row of a corrected half from the weighted values at its first pixel (a) and their
// steps per pixel (dx), count pixels long: the stored depth and the other attributes at
// that pixel (p), and their steps per pixel (d). The far end is taken at the row's last
// pixel, which lies inside the triangle (one past it may not, and a weight taken outside
// a face seen almost edge-on can fall to nothing).
template <int N>
ROW_CORRECTION void correctRow(const int32_t* a, const int32_t* dx, int32_t count, const Shade& s, int32_t* p, int32_t* d) {
  const int32_t last = count - 1;
  const int32_t z0 = zOfWeight(a[0]), z1 = zOfWeight(int32_t(a[0] + int64_t(dx[0]) * last));
  int32_t end[N];
  // Depths wrap rather than overflow for a hostile bias, as the affine set-up's do.
  p[0] = int32_t(s.depthBand.store(uint32_t(shiftLeft(z0, 8)) - uint32_t(s.bias)));
  end[0] = int32_t(s.depthBand.store(uint32_t(shiftLeft(z1, 8)) - uint32_t(s.bias)));
#pragma GCC unroll 5
  for (int k = 1; k < N; ++k) {
    p[k] = unweighted(a[k], z0);
    end[k] = unweighted(int32_t(a[k] + int64_t(dx[k]) * last), z1);
  }
  if (last >= 2) {
    const int32_t inverse = spanInverse(last);
#pragma GCC unroll 5
    for (int k = 0; k < N; ++k) d[k] = spanStep(p[k], end[k], inverse);
  } else {
    for (int k = 0; k < N; ++k) d[k] = last == 1 ? int32_t(uint32_t(end[k]) - uint32_t(p[k])) : 0;
  }
}
#undef ROW_CORRECTION

// From a row with no pixel between the columns left and right - 1 (edges xl and xr,
// stepping sl and sr per row): how many more rows have none either (at most rowsLeft,
// the rows after this one), or -1 when no later row can have one. A big near face
// reaches far beside the screen, and its corrected rows are passed over at once there.
inline int64_t rowsBeside(int32_t xl, int32_t sl, int32_t xr, int32_t sr, int left, int right, int64_t rowsLeft) {
  // The quotient of a distance by a step, both positive; in 32 bits where they fit (a
  // handheld's 64-bit division routine is several times longer).
  auto rowsToCross = [](int64_t distance, int64_t step) -> int64_t {
    if (distance <= INT32_MAX && step <= INT32_MAX) return int32_t(distance) / int32_t(step);
    return distance / step;
  };
  int64_t rows = 0;
  if (xr >> 16 <= left) {
    if (sr <= 0) return -1;
    rows = rowsToCross((int64_t(left + 1) << 16) - xr + sr - 1, sr) - 1;
  } else if (xl >> 16 >= right) {
    if (sl >= 0) return -1;
    rows = rowsToCross(int64_t(xl) - (int64_t(right) << 16) - sl, -int64_t(sl)) - 1;
  }
  return std::min(rows, rowsLeft);
}

// Plain opaque textures, a whole triangle half at a time: per pixel one compare, one
// fetch, one key compare (only when the material has a key) and two stores; one index
// runs from -count to 0 over both buffers. The row walk reads and steps its values in
// the record, and only the pixel loop keeps its own in registers. Corrected halves
// (Rows a CorrectedRows) set z, u, v and their steps per row.
// Dithered: the texel position moves by the offsets of the pixel's place in a 2 x 2
// pattern (kDither); the row is walked two pixels at a time, the second read at the
// first's coordinates plus a constant step.
template <class P, bool Keyed, bool Wide, bool Dither, class Rows>
void halfFast(const Shade& s, const RasterTarget& t, Rows& h) {
  using T = typename P::Type;
  constexpr bool kCorrected = std::is_same<Rows, Rasterizer::CorrectedRows>::value;
  const uint8_t* const tex = s.texture;
  const TexelAddress<P, Wide> at(s);
  uint32_t dz = uint32_t(s.dq[0]), du = uint32_t(s.dq[1]), dv = at.carried(uint32_t(s.dq[2]));
  const uint32_t key = s.key;
  int first = h.y1, last = h.y - 1;
  for (; h.y < h.y1; ++h.y) {
    int x0 = h.xl >> 16;
    int x1 = h.xr >> 16;
    if (x1 > t.width) x1 = t.width;
    if (x0 < x1 && x1 > t.clipLeft) {
      uint32_t z, u, v;
      if constexpr (kCorrected) {
        const int32_t skip = x0 < t.clipLeft ? t.clipLeft - x0 : 0;
        x0 += skip;
        int32_t a[3], p[3], d[3];
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) a[k] = int32_t(h.q[k] + int64_t(h.dx[k]) * skip);
        correctRow<3>(a, h.dx, x1 - x0, s, p, d);
        z = uint32_t(p[0]), u = uint32_t(p[1]), v = at.carried(uint32_t(p[2]));
        dz = uint32_t(d[0]), du = uint32_t(d[1]), dv = at.carried(uint32_t(d[2]));
        if (h.y < first) first = h.y;
        last = h.y;
      } else {
        z = uint32_t(h.q[0]), u = uint32_t(h.q[1]), v = at.carried(uint32_t(h.q[2]));
        if (x0 < t.clipLeft) {
          const uint32_t skip = uint32_t(t.clipLeft - x0);
          z += dz * skip;
          u += du * skip;
          v += dv * skip;
          x0 = t.clipLeft;
        }
      }
      T* const px = reinterpret_cast<T*>(t.pixels + intptr_t(h.y) * t.pitch) + x1;
      uint32_t* const dp = t.depth + intptr_t(h.y) * t.depthPitch + x1;
      if constexpr (Dither) {
        // Two pixels a step: u and v carry the first pixel's offsets, and its neighbour
        // is read one texture step plus the change of offsets further on. Pairs keep the
        // row's pattern, so a pixel costs what a nearest one does.
        const Dither2x2& d = kDither[h.y & 1];
        const int p = x0 & 1;
        u += d.u[p];
        v += at.carried(d.v[p]);
        const uint32_t du1 = du + (d.u[1 - p] - d.u[p]), dv1 = dv + at.carried(d.v[1 - p] - d.v[p]);
        const uint32_t dz2 = dz * 2, du2 = du * 2, dv2 = dv * 2;
        auto pixel = [&](intptr_t k, uint32_t pz, uint32_t pu, uint32_t pv) {
          if (pz >= dp[k]) return;
          const uint32_t texel = *reinterpret_cast<const T*>(tex + at.offset(pu, pv));
          if (Keyed && texel == key) return;
          px[k] = T(texel);
          dp[k] = pz;
        };
        intptr_t i = intptr_t(x0) - x1;
        for (; i < -1; i += 2, z += dz2, u += du2, v += dv2) {
          pixel(i, z, u, v);
          pixel(i + 1, z + dz, u + du1, v + dv1);
        }
        if (i < 0) pixel(i, z, u, v);
      } else {
        bool drawn = false;
        if constexpr (TexelAddress<P, Wide>::kMaskFirst)
          drawn = packedPlainRow<P, Keyed>(px, dp, intptr_t(x0) - x1, z, u, v, dz, du, dv, tex, at, key);
        for (intptr_t i = drawn ? 0 : intptr_t(x0) - x1; i < 0; ++i, z += dz, u += du, v += dv) {
          if (z >= dp[i]) continue;
          const uint32_t texel = *reinterpret_cast<const T*>(tex + at.offset(u, v));
          if (Keyed && texel == key) continue;
          px[i] = T(texel);
          dp[i] = z;
        }
      }
    } else if constexpr (kCorrected) {
      const int64_t k = rowsBeside(h.xl, h.sl, h.xr, h.sr, t.clipLeft, t.width, h.y1 - 1 - h.y);
      if (k < 0) break;
      h.y += int(k);
      h.xl = int32_t(h.xl + h.sl * k);
      h.xr = int32_t(h.xr + h.sr * k);
      for (int i = 0; i < 3; ++i) h.q[i] = int32_t(h.q[i] + h.dq[i] * k);
    }
    h.xl += h.sl;
    h.xr += h.sr;
    for (int k = 0; k < 3; ++k) h.q[k] = wrapped(h.q[k], h.dq[k]);
  }
  if constexpr (kCorrected) {
    h.drawn->cover(first, last);
  } else {
    (void)first;
    (void)last;
  }
}

template <class P, bool Keyed, class Rows>
void halfPlain(const Shade& s, const RasterTarget& t, Rows& h) {
  if (TexelAddress<P, false>::wide(s))
    halfFast<P, Keyed, true, false>(s, t, h);
  else
    halfFast<P, Keyed, false, false>(s, t, h);
}

// A texture is magnified across a triangle when a step of one pixel along its rows moves
// less than a texel in u and in v; elsewhere the pattern would only add noise to a
// texture already read sparsely.
inline bool magnified(const Shade& s) {
  const int32_t du = s.dq[1], dv = s.dq[2];
  return du > -65536 && du < 65536 && dv > -65536 && dv < 65536;
}

// Plain textures with dithered sampling: an affine half where its texture is magnified,
// every corrected half (a big face near the camera).
template <class P, bool Keyed, class Rows>
void halfDithered(const Shade& s, const RasterTarget& t, Rows& h) {
  constexpr bool kCorrected = std::is_same<Rows, Rasterizer::CorrectedRows>::value;
  const bool wide = TexelAddress<P, false>::wide(s);
  if (!kCorrected && !magnified(s))
    wide ? halfFast<P, Keyed, true, false>(s, t, h) : halfFast<P, Keyed, false, false>(s, t, h);
  else
    wide ? halfFast<P, Keyed, true, true>(s, t, h) : halfFast<P, Keyed, false, true>(s, t, h);
}

// Level-1 materials with an alpha texture and no colour texture (shadows, smoke puffs),
// a whole triangle half at a time, with the general span's pixels: the material colour
// where the alpha texel is white, the pixel as it was where the texel is clear, else the
// colour blended over the pixel by the texel's opacity; depth written with Write, on
// every pixel that passes the depth test. The colour is split into its channels once, and
// a clear texel costs its fetch and the depth store. The row walk is halfFast's, written
// out again: sharing one walker that calls each routine's pixel loop as a lambda made the
// ARMv5 build's plain-texture loop 7 % longer (its registers are then allocated across
// both), for the same pictures.
template <class P, bool Write, bool Wide>
void halfAlphaRows(const Shade& s, const RasterTarget& t, Rasterizer::HalfRows& h) {
  using T = typename P::Type;
  const uint8_t* const alpha = s.alpha;
  const TexelAddress<P, Wide> at(s);
  const uint32_t dz = uint32_t(s.dq[0]), du = uint32_t(s.dq[1]), dv = at.carried(uint32_t(s.dq[2]));
  const uint32_t colour = s.colour;
  const typename P::Split c = P::split(colour);
  for (; h.y < h.y1; ++h.y) {
    int x0 = h.xl >> 16;
    int x1 = h.xr >> 16;
    if (x1 > t.width) x1 = t.width;
    if (x0 < x1 && x1 > t.clipLeft) {
      uint32_t z = uint32_t(h.q[0]), u = uint32_t(h.q[1]), v = at.carried(uint32_t(h.q[2]));
      if (x0 < t.clipLeft) {
        const uint32_t skip = uint32_t(t.clipLeft - x0);
        z += dz * skip;
        u += du * skip;
        v += dv * skip;
        x0 = t.clipLeft;
      }
      T* const px = reinterpret_cast<T*>(t.pixels + intptr_t(h.y) * t.pitch) + x1;
      uint32_t* const dp = t.depth + intptr_t(h.y) * t.depthPitch + x1;
      for (intptr_t i = intptr_t(x0) - x1; i < 0; ++i, z += dz, u += du, v += dv) {
        if (z >= dp[i]) continue;
        const uint32_t a = *reinterpret_cast<const T*>(alpha + at.offset(u, v));
        if (Write) dp[i] = z;
        if (a == 0) {
          // Opacity 0: the pixel stays (a 32-bit one without its unused top byte, as
          // every pixel drawn here).
          if (P::kWhite != 0xFFFF) px[i] = T(px[i] & P::kWhite);
          continue;
        }
        if (a == P::kWhite) {
          px[i] = T(colour);
          continue;
        }
        px[i] = T(P::lerpTo(px[i], c, P::opacity(a)));
      }
    }
    h.xl += h.sl;
    h.xr += h.sr;
    for (int k = 0; k < 3; ++k) h.q[k] = wrapped(h.q[k], h.dq[k]);
  }
}

// The depth-write flag is read per triangle; the loop is chosen once per half.
template <class P>
void halfAlpha(const Shade& s, const RasterTarget& t, Rasterizer::HalfRows& h) {
  const bool wide = TexelAddress<P, false>::wide(s);
  if (s.depthWrite)
    wide ? halfAlphaRows<P, true, true>(s, t, h) : halfAlphaRows<P, true, false>(s, t, h);
  else
    wide ? halfAlphaRows<P, false, true>(s, t, h) : halfAlphaRows<P, false, false>(s, t, h);
}

// Every other combination. TM: 0 no texture, 1 alpha texture only, 2 colour texture.
template <class P, int L, int TM, bool Fog>
void spanGeneric(const Shade& s, uint8_t* pixels, uint32_t* depth, int count, const int32_t* q) {
  using T = typename P::Type;
  T* px = reinterpret_cast<T*>(pixels);
  const T* tex = reinterpret_cast<const T*>(s.texture);
  const T* alpha = reinterpret_cast<const T*>(s.alpha);
  const T* refl = reinterpret_cast<const T*>(s.reflection);
  // Stepped unsigned, wrapping; every use masks or shifts bits that do not depend on it.
  uint32_t z = uint32_t(q[0]), u = uint32_t(q[1]), v = uint32_t(q[2]), lu = uint32_t(q[3]), lv = uint32_t(q[4]);
  const uint32_t dz = uint32_t(s.dq[0]), du = uint32_t(s.dq[1]), dv = uint32_t(s.dq[2]), dlu = uint32_t(s.dq[3]),
                 dlv = uint32_t(s.dq[4]);
  // Everything the loop reads is copied into locals: the depth stores could otherwise
  // alias the shared state and force reloads on every pixel.
  const int t = s.transparency;
  const bool flat = s.flat, write = s.depthWrite;
  const uint32_t colour = s.colour, key = s.key;
  const int32_t wmask = s.wmask, hmask = s.hmask;
  const int rowShift = s.rowShift;
  const uint32_t* const diffuse = s.diffuse;
  const uint32_t* const specular = s.specular;
  const uint32_t faceDiffuse = s.faceDiffuse, faceSpecular = s.faceSpecular;
  const int specularLevel = s.specularLevel;
  const bool selfOn = s.selfOn;
  const uint32_t self = s.self;
  const int32_t reflMask = s.reflectionMask, reflStride = s.reflectionStride, faceU = s.faceU, faceV = s.faceV;
  const int fogFront = s.fogFront, fogBack = s.fogBack;
  const int32_t fogReciprocal = s.fogReciprocal;
  const uint32_t fogColour = s.fogColour;
  for (int i = 0; i < count; ++i, z += dz, u += du, v += dv, lu += dlu, lv += dlv) {
    if (z >= depth[i]) continue;
    uint32_t texel = colour;
    uint32_t index = 0;
    if (TM != 0) {
      index = ((u >> 16) & uint32_t(wmask)) + (((v >> 16) & uint32_t(hmask)) << rowShift);
      if (TM == 2) texel = tex[index];
    }
    // Only a colour texture has a key (the material colour never equals "no key").
    if (TM == 2 && texel == key) continue;
    const uint32_t dst = px[i];
    uint32_t c;
    if (L == 1) {
      c = texel;
    } else if (L == 2) {
      c = t != 0 ? P::lerp(texel, dst, t) : texel;
    } else {
      uint32_t d, sp;
      if (flat) {
        d = faceDiffuse;
        sp = faceSpecular;
      } else {
        const uint32_t li = ((lv >> 18) & 63) * 64 + ((lu >> 18) & 63);
        d = diffuse[li];
        sp = specular[li];
      }
      uint32_t lit = P::modulate(d, texel);
      if (L == 3) {
        c = lit;
      } else if (L == 4) {
        c = t != 0 ? P::lerp(lit, dst, t) : lit;
        c = P::addSaturate(c, P::scale(sp, specularLevel));
      } else {
        uint32_t base = refl != nullptr ? 0 : lit;
        if (selfOn) base = P::addSaturate(base, self);
        if (t != 0) base = P::lerp(base, dst, t);
        uint32_t spec;
        if (refl != nullptr) {
          const uint32_t ru = flat ? uint32_t(faceU) : lu, rv = flat ? uint32_t(faceV) : lv;
          spec = refl[((rv >> 16) & uint32_t(reflMask)) * uint32_t(reflStride) + ((ru >> 16) & uint32_t(reflMask))];
        } else {
          spec = P::scale(sp, specularLevel);
        }
        c = P::addSaturate(base, spec);
      }
    }
    if (Fog) {
      // In whole units; a depth below zero (nearer than the mesh's bias) is no fog. The
      // depths are plain: a fogged scene's frames have one band of the whole range.
      const int d = int32_t(z) >> 16;
      if (d > fogFront) {
        if (d <= fogBack) {
          int f = int((int64_t(fogBack - d) * fogReciprocal) >> 8);
          c = P::lerp(fogColour, c, f);
        } else {
          c = fogColour;
        }
      }
    }
    // Textured without a colour texture means an alpha texture is in use.
    if (TM == 1 || alpha != nullptr) {
      uint32_t a = alpha[index];
      if (a != P::kWhite) {
        // A clear texel leaves the pixel as it was (its depth is still written).
        const int opacity = P::opacity(a);
        c = opacity != 0 ? P::lerp(dst, c, opacity) : (dst & P::kWhite);
      }
    }
    px[i] = T(c);
    if (write) depth[i] = z;
  }
}

template <class P, int L, int TM>
constexpr Rasterizer::SpanFunction pick(bool fog) {
  return fog ? &spanGeneric<P, L, TM, true> : &spanGeneric<P, L, TM, false>;
}

template <class P, int L>
Rasterizer::SpanFunction pickTexture(int tm, bool fog) {
  return tm == 2 ? pick<P, L, 2>(fog) : tm == 1 ? pick<P, L, 1>(fog) : pick<P, L, 0>(fog);
}

template <class P>
Rasterizer::SpanFunction pickLevel(int level, int tm, bool fog) {
  switch (level) {
    case 1: return pickTexture<P, 1>(tm, fog);
    case 2: return pickTexture<P, 2>(tm, fog);
    case 3: return pickTexture<P, 3>(tm, fog);
    case 4: return pickTexture<P, 4>(tm, fog);
    default: return pickTexture<P, 5>(tm, fog);
  }
}

int floorLog2(uint32_t v) {
  int l = 0;
  while (v > 1) {
    v >>= 1;
    ++l;
  }
  return l;
}

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The picture of a texture when the rasterizer can sample it: present, in the surface's
// pixel format and with rows a power of two pixels long, at most 65536 (the masks and
// shifts need it).
Image* usableImage(MaterialTexture* texture, int bits) {
  if (texture == nullptr) return nullptr;
  Image* image = texture->currentImage();
  if (image == nullptr || !image->valid() || image->pixels() == nullptr) return nullptr;
  if (image->bitsPerPixel() != bits || image->width() < 1 || image->height() < 1) return nullptr;
  int step = image->pixelStep();
  // Rows of up to 65536 texels: a texel's row is found by shifting v down by at most 16.
  if (step <= 0 || image->rowStep() % step != 0 || !isPowerOfTwo(uint32_t(image->rowStep() / step)) ||
      image->rowStep() / step > 65536)
    return nullptr;
  return image;
}

// The first N words of from into to, written out: as a loop the compiler makes it a call
// of the C library's memcpy, some 40 instructions on ARMv5 for a dozen bytes, and the
// triangle walk copies its attributes three times a half.
template <int N>
inline void copyWords(int32_t* to, const int32_t* from) {
  static_assert(N >= 1 && N <= 5, "one to five attributes");
  to[0] = from[0];
  if (N > 1) to[1] = from[1];
  if (N > 2) to[2] = from[2];
  if (N > 3) to[3] = from[3];
  if (N > 4) to[4] = from[4];
}

// (b - a) >> 8 for two 32-bit values: the difference may need 33 bits, the shifted one
// never more than 25, so it is handed on in 32 and its products with the set-up's
// reciprocals are 32 x 32 bits (one instruction on a handheld's processor, where a
// product of 64-bit values takes three; there the difference is made in 32 bits too, as
// the compiler would otherwise carry the 64-bit one on into the product).
inline int32_t differenceShifted(int32_t b, int32_t a) {
  return kNarrowRegisters ? differenceShifted8(b, a) : int32_t((int64_t(b) - a) >> 8);
}

}  // namespace

Rasterizer::Rasterizer() = default;

uint32_t Rasterizer::toPixel(uint32_t rgb, int bits) {
  if (bits == 16) return rgb565::fromRgb(rgb);
  return rgb & 0xFFFFFF;
}

uint32_t Rasterizer::modulate(uint32_t x, uint32_t y, int bits) {
  return bits == 16 ? Px16::modulate(x, y) : Px32::modulate(x, y);
}

uint32_t Rasterizer::addSaturate(uint32_t x, uint32_t y, int bits) {
  return bits == 16 ? Px16::addSaturate(x, y) : Px32::addSaturate(x, y);
}

void Rasterizer::create(const RasterTarget& target) {
  target_ = target;
  rows_ = target_.written != nullptr ? target_.written : &ownRows_;
  if (target_.bits != 16) target_.bits = 32;
  s_.diffuse = target_.diffuse;
  s_.specular = target_.specular;
  depthWrite = true;
  spanDirty_ = true;
}

void Rasterizer::setDepthBand(const DepthBand& band) { s_.depthBand = band; }

void Rasterizer::beginFrame(const FogRecord* fog) {
  s_.fog = fog != nullptr;
  if (fog != nullptr) {
    s_.fogColour = toPixel(fog->colour, target_.bits);
    s_.fogFront = fog->front;
    s_.fogBack = fog->back;
    // Back at or before front has no fading band: everything behind front is fog. The
    // reciprocal is then never used, so no division by zero happens (and a template's
    // extreme values do not overflow the difference).
    const int64_t band = int64_t(fog->back) - fog->front;
    s_.fogReciprocal = band > 0 ? int32_t(65536 / band) : 0;
  }
  spanDirty_ = true;
}

void Rasterizer::setMaterial(const Material& m) {
  const int bits = target_.bits;
  int level = m.detailLevel;
  s_.level = (level >= 1 && level <= 4) ? level : 5;
  s_.wire = m.wire != 0;
  s_.edgeMask = m.edgeMask;
  s_.colour = toPixel(m.colour, bits);
  s_.colourRgb = m.colour & 0xFFFFFF;
  s_.self = toPixel(m.selfIllumination, bits);
  s_.selfOn = m.selfIllumination != 0;
  s_.transparency = m.transparency;
  s_.specularLevel = m.specularLevel < 0 ? 0 : m.specularLevel;
  s_.flat = m.flat != 0;

  Image* colourImage = usableImage(m.texture, bits);
  Image* alphaImage = m.colourKeyed ? nullptr : usableImage(m.alphaTexture, bits);
  Image* masks = colourImage != nullptr ? colourImage : alphaImage;
  s_.texture = colourImage != nullptr ? colourImage->pixels() : nullptr;
  s_.alpha = nullptr;
  if (masks != nullptr) {
    s_.log2w = floorLog2(uint32_t(masks->width()));
    s_.log2h = floorLog2(uint32_t(masks->height()));
    s_.wmask = (1 << s_.log2w) - 1;
    s_.hmask = (1 << s_.log2h) - 1;
    s_.rowShift = floorLog2(uint32_t(masks->rowStep() / masks->pixelStep()));
    // The alpha texture is read at the colour texture's texel index, so it is only
    // used when it has the same layout.
    if (alphaImage != nullptr && alphaImage->width() == masks->width() && alphaImage->height() == masks->height() &&
        alphaImage->rowStep() == masks->rowStep())
      s_.alpha = alphaImage->pixels();
  } else {
    s_.log2w = s_.log2h = 0;
    s_.wmask = s_.hmask = 0;
    s_.rowShift = 0;
  }
  s_.textured = s_.texture != nullptr || s_.alpha != nullptr;
  s_.key = (m.colourKeyed && s_.texture != nullptr) ? toPixel(m.keyColour, bits) : kNoKey;
  s_.lighting = s_.level >= 3;

  s_.reflection = nullptr;
  if (Image* r = usableImage(m.reflectionMap, bits)) {
    int w = r->width(), h = r->height();
    int mask = (w - 1 < h ? w - 1 : h) - 1;
    if (mask > 255) mask = 255;
    if (mask >= 0) {
      // Rows are addressed with the map's own length, so maps narrower than 256 texels
      // stay inside their pixels (the mask keeps row and column below height and width).
      s_.reflection = r->pixels();
      s_.reflectionMask = mask;
      s_.reflectionStride = r->rowStep() / r->pixelStep();
    }
  }
  spanDirty_ = true;
}

void Rasterizer::setMesh(const Mesh& mesh) {
  s_.bias = truncScaled(mesh.depthBias * 65536.0f, 0);
  s_.fogActive = s_.fog && mesh.fogEnabled != 0;
  spanDirty_ = true;
}

void Rasterizer::setLightingRotation(const int32_t row0[3], const int32_t row1[3]) {
  for (int i = 0; i < 3; ++i) {
    rot0_[i] = row0[i];
    rot1_[i] = row1[i];
  }
}

void Rasterizer::setFaceNormal(int32_t nx, int32_t ny, int32_t nz) {
  faceNormal_[0] = nx;
  faceNormal_[1] = ny;
  faceNormal_[2] = nz;
}

void Rasterizer::chooseSpan() {
  fastPath_ = s_.level == 1 && s_.texture != nullptr && s_.alpha == nullptr && !s_.fogActive;
  const int tm = s_.texture != nullptr ? 2 : (s_.textured ? 1 : 0);
  using Rows = HalfRows;
  using Corrected = CorrectedRows;
  fastHalf_ = nullptr;
  correctedHalf_ = nullptr;
  const bool dither = target_.sampling == TextureSampling::Dithered;
  if (fastPath_ && dither && s_.key != kNoKey) {
    fastHalf_ = target_.bits == 16 ? &halfDithered<Px16, true, Rows> : &halfDithered<Px32, true, Rows>;
    correctedHalf_ =
        target_.bits == 16 ? &halfDithered<Px16, true, Corrected> : &halfDithered<Px32, true, Corrected>;
  } else if (fastPath_ && dither) {
    fastHalf_ = target_.bits == 16 ? &halfDithered<Px16, false, Rows> : &halfDithered<Px32, false, Rows>;
    correctedHalf_ =
        target_.bits == 16 ? &halfDithered<Px16, false, Corrected> : &halfDithered<Px32, false, Corrected>;
  } else if (fastPath_ && s_.key != kNoKey) {
    fastHalf_ = target_.bits == 16 ? &halfPlain<Px16, true, Rows> : &halfPlain<Px32, true, Rows>;
    correctedHalf_ = target_.bits == 16 ? &halfPlain<Px16, true, Corrected> : &halfPlain<Px32, true, Corrected>;
  } else if (fastPath_) {
    fastHalf_ = target_.bits == 16 ? &halfPlain<Px16, false, Rows> : &halfPlain<Px32, false, Rows>;
    correctedHalf_ = target_.bits == 16 ? &halfPlain<Px16, false, Corrected> : &halfPlain<Px32, false, Corrected>;
  } else if (s_.level == 1 && tm == 1 && !s_.fogActive) {
    fastHalf_ = target_.bits == 16 ? &halfAlpha<Px16> : &halfAlpha<Px32>;
  }
  if (!wholeHalves || fastHalf_ == nullptr) {
    fastHalf_ = nullptr;
    correctedHalf_ = nullptr;
    if (target_.bits == 16)
      span_ = pickLevel<Px16>(s_.level, tm, s_.fogActive);
    else
      span_ = pickLevel<Px32>(s_.level, tm, s_.fogActive);
  }
  attributes_ = (s_.lighting && !s_.flat) ? 5 : (s_.textured ? 3 : 1);
  spanDirty_ = false;
}

void Rasterizer::drawTriangle() {
  if (s_.wire) {
    drawWire();
    return;
  }
  drawFilled();
}

void Rasterizer::drawWire() {
  const uint32_t rgb = s_.colourRgb;
  if (s_.edgeMask & 1) drawLine(*b_, *c_, rgb, s_.bias);
  if (s_.edgeMask & 2) drawLine(*c_, *a_, rgb, s_.bias);
  if (s_.edgeMask & 4) drawLine(*a_, *b_, rgb, s_.bias);
}

void Rasterizer::drawLine(const MeshVertex& v1, const MeshVertex& v2, uint32_t colour, int32_t bias) {
  // The "already valid" bit of clipping and subdivision vertices is not a side.
  if ((v1.clip & v2.clip & 0x3F) != 0) return;
  const uint32_t c = toPixel(colour, target_.bits);
  int dx = v2.sx - v1.sx, dy = v2.sy - v1.sy;
  bool xMajor = std::abs(dx) > std::abs(dy);
  const MeshVertex* p = &v1;
  const MeshVertex* q = &v2;
  if ((xMajor ? dx : dy) < 0) {
    p = &v2;
    q = &v1;
  }
  int length = xMajor ? q->sx - p->sx : q->sy - p->sy;
  int minorDiff = xMajor ? q->sy - p->sy : q->sx - p->sx;
  int32_t minor = shiftLeft(xMajor ? p->sy : p->sx, 16);
  int32_t minorStep = length > 0 ? int32_t((int64_t(minorDiff) * 65536) / length) : 0;
  const uint32_t zFrom = s_.depthBand.store(uint32_t(p->cz) - uint32_t(bias));
  const uint32_t zTo = s_.depthBand.store(uint32_t(q->cz) - uint32_t(bias));
  int64_t z = zFrom;
  const int64_t zStep = length > 0 ? (int64_t(zTo) - int64_t(zFrom)) / length : 0;
  int major = xMajor ? p->sx : p->sy;
  for (int i = 0; i <= length; ++i, ++major, minor += minorStep, z += zStep) {
    int x = xMajor ? major : (minor >> 16);
    int y = xMajor ? (minor >> 16) : major;
    if (x < target_.clipLeft || x >= target_.width || y < target_.clipTop || y >= target_.height) continue;
    uint32_t* depth = target_.depth + intptr_t(y) * target_.depthPitch + x;
    const uint32_t zz = uint32_t(z);
    if (zz >= *depth) continue;
    if (y < rows_->top) rows_->top = y;
    if (y >= rows_->bottom) rows_->bottom = y + 1;
    uint8_t* pixel = target_.pixels + intptr_t(y) * target_.pitch;
    if (target_.bits == 16)
      reinterpret_cast<uint16_t*>(pixel)[x] = uint16_t(c);
    else
      reinterpret_cast<uint32_t*>(pixel)[x] = c;
    *depth = zz;
  }
}

void Rasterizer::drawFilled() {
  if (spanDirty_) chooseSpan();
  // The set-up and the edge walk carry only the attributes the span reads.
  switch (attributes_) {
    case 1: drawFilledN<1, false>(); break;
    case 3: drawFilledN<3, false>(); break;
    default: drawFilledN<5, false>(); break;
  }
}

void Rasterizer::drawPerspectiveTriangle() {
  if (s_.wire) {
    drawWire();
    return;
  }
  if (spanDirty_) chooseSpan();
  switch (attributes_) {
    case 1: drawFilledN<1, false>(); break;
    case 3: drawFilledN<3, true>(); break;
    default: drawFilledN<5, true>(); break;
  }
}

template <int N, bool Perspective>
void Rasterizer::drawFilledN() {
  s_.depthWrite = depthWrite;
  const MeshVertex* A = a_;
  const MeshVertex* B = b_;
  const MeshVertex* C = c_;
  if (A->sy > B->sy) std::swap(A, B);
  if (B->sy > C->sy) std::swap(B, C);
  if (A->sy > B->sy) std::swap(A, B);
  const int height = target_.height, top = target_.clipTop;
  if (A->sy >= height || C->sy < top || A->sy == C->sy) return;

  const int dyAB = B->sy - A->sy, dyAC = C->sy - A->sy, dyBC = C->sy - B->sy;
  // The long edge A-C at row B.y.
  const int32_t t = int32_t(mulDiv(dyAB, 256, dyAC));
  const int32_t xA = shiftLeft(A->sx, 16), xB = shiftLeft(B->sx, 16);
  const int32_t xAC = xA + int32_t(mulDiv((int64_t(C->sx - A->sx) * 65536) >> 8, dyAB, dyAC) * 256);
  const int32_t w = (xAC - xB) >> 16;
  if (w == 0) return;
  // A triangle thinner than a pixel at its middle row draws nothing: the attributes wait
  // until here.
  constexpr int n = N;
  int32_t qa[5], qb[5], qc[5];
  const int32_t bias = s_.bias;
  const int log2w = s_.log2w, log2h = s_.log2h;
  auto load = [&](const MeshVertex* v, int32_t* q) {
    q[0] = int32_t(s_.depthBand.store(uint32_t(v->cz) - uint32_t(bias)));
    if (N >= 3) {
      q[1] = shiftLeft(v->u, log2w);
      q[2] = shiftLeft(v->v, log2h);
    }
    if (N >= 5) {
      q[3] = shiftLeft(v->lu, 16);
      q[4] = shiftLeft(v->lv, 16);
    }
  };
  load(A, qa);
  load(B, qb);
  load(C, qc);
  if (Perspective) {
    // The weight 1/z, then every attribute times it. Texture coordinates are first
    // moved by whole texture periods to near zero (A's within one period, the others
    // by their differences from A's), so that their products with the weight stay small.
    const uint32_t uBase = periodBase(uint32_t(qa[1]), log2w), vBase = periodBase(uint32_t(qa[2]), log2h);
    const MeshVertex* const vertices[3] = {A, B, C};
    int32_t* const records[3] = {qa, qb, qc};
    for (int i = 0; i < 3; ++i) {
      int32_t* const q = records[i];
      const int32_t w = perspectiveWeight(vertices[i]->cz);
      q[0] = w;
      q[1] = weighted(int32_t(uint32_t(q[1]) - uBase), w);
      q[2] = weighted(int32_t(uint32_t(q[2]) - vBase), w);
      for (int k = 3; k < n; ++k) q[k] = weighted(q[k], w);
    }
  }

  // The sums of the set-up wrap at 32 bits as their results do, so they are made in 32.
  int32_t qAC[5];
  for (int k = 0; k < n; ++k)
    qAC[k] = int32_t(uint32_t(qa[k]) + uint32_t(differenceShifted(qc[k], qa[k])) * uint32_t(t));
  const int32_t recipW = reciprocal(w);
  for (int k = 0; k < n; ++k) s_.dq[k] = int32_t((int64_t(differenceShifted(qAC[k], qb[k])) * recipW) >> 8);
  for (int k = n; k < 5; ++k) s_.dq[k] = 0;
  // Corrected rows set their own per-pixel steps from these steps of the weighted values.
  int32_t dx[5];
  if (Perspective) copyWords<N>(dx, s_.dq);

  if (s_.flat && s_.lighting) {
    const int32_t nx = faceNormal_[0] >> 5, ny = faceNormal_[1] >> 5, nz = faceNormal_[2] >> 5;
    const int32_t rx = int32_t((int64_t(rot0_[0]) * nx + int64_t(rot0_[1]) * ny + int64_t(rot0_[2]) * nz) >> 6);
    const int32_t ry = int32_t((int64_t(rot1_[0]) * nx + int64_t(rot1_[1]) * ny + int64_t(rot1_[2]) * nz) >> 6);
    int row = int((int64_t(ry) * 31) >> 16) + 32, column = int((int64_t(rx) * 31) >> 16) + 32;
    // Scaled placements can push a rotated normal past unit length; stay on the map.
    row = row < 0 ? 0 : (row > 63 ? 63 : row);
    column = column < 0 ? 0 : (column > 63 ? 63 : column);
    const uint32_t index = uint32_t(row * 64 + column);
    s_.faceDiffuse = s_.diffuse[index];
    s_.faceSpecular = s_.specular[index];
    s_.faceU = rx;
    s_.faceV = ry;
  }

  // Corrected triangles are big: their edges step exactly, or two that share an edge
  // would part by a pixel far down it (the long edge restarts exactly at row B.y).
  auto edgeStep = [](int dx, int dy) -> int32_t {
    if (Perspective) return int32_t(mulDiv(dx, 65536, dy));
    return int32_t((int64_t(int32_t((int64_t(dx) * 65536) >> 10)) * (reciprocal(dy) >> 2)) >> 4);
  };
  auto attributeSteps = [](const int32_t* from, const int32_t* to, int dy, int32_t* out) {
    const int32_t r = reciprocal(dy);
    for (int k = 0; k < n; ++k) out[k] = int32_t((int64_t(differenceShifted(to[k], from[k])) * r) >> 8);
  };
  const int32_t sAC = edgeStep(C->sx - A->sx, dyAC);
  int32_t q[5], dq[5];

  // Upper half: rows A.y .. B.y - 1. The left edge carries the attributes: A-B when the
  // long edge is on the right (w > 0), else A-C.
  if (B->sy >= top && dyAB != 0) {
    const int32_t sAB = edgeStep(B->sx - A->sx, dyAB);
    copyWords<N>(q, qa);
    attributeSteps(qa, w > 0 ? qb : qc, w > 0 ? dyAB : dyAC, dq);
    if (Perspective)
      drawPerspectiveHalfN<N>(A->sy, B->sy, xA, w > 0 ? sAB : sAC, xA, w > 0 ? sAC : sAB, q, dq, dx);
    else
      drawHalfN<N>(A->sy, B->sy, xA, w > 0 ? sAB : sAC, xA, w > 0 ? sAC : sAB, q, dq);
  }
  // Lower half: rows B.y .. C.y - 1, the left edge B-C or the rest of A-C.
  if (B->sy < height && dyBC != 0) {
    const int32_t sBC = edgeStep(C->sx - B->sx, dyBC);
    const int32_t* const from = w > 0 ? qb : qAC;
    copyWords<N>(q, from);
    attributeSteps(from, qc, dyBC, dq);
    const int32_t xl = w > 0 ? xB : xAC, sl = w > 0 ? sBC : sAC, xr = w > 0 ? xAC : xB, sr = w > 0 ? sAC : sBC;
    if (Perspective)
      drawPerspectiveHalfN<N>(B->sy, C->sy, xl, sl, xr, sr, q, dq, dx);
    else
      drawHalfN<N>(B->sy, C->sy, xl, sl, xr, sr, q, dq);
  }
}

template <int N>
void Rasterizer::drawHalfN(int y0, int y1, int32_t xl, int32_t sl, int32_t xr, int32_t sr, int32_t* q,
                           const int32_t* dq) {
  constexpr int n = N;
  const int top = target_.clipTop, left = target_.clipLeft, right = target_.width;
  // The walk keeps its values in locals: the span is called through a pointer, so
  // anything left in members or behind pointers would be reloaded on every row.
  int32_t qq[5], dd[5], sq[5];
  copyWords<N>(qq, q);
  copyWords<N>(dd, dq);
  copyWords<N>(sq, s_.dq);
  if (y0 < top) {
    const int64_t skip = top - y0;
    xl = int32_t(xl + sl * skip);
    xr = int32_t(xr + sr * skip);
    for (int k = 0; k < n; ++k) qq[k] = int32_t(qq[k] + dd[k] * skip);
    y0 = top;
  }
  if (y1 > target_.height) y1 = target_.height;
  // The rows this half may write depth on (a translucent one that writes none too: a
  // few rows more to clear cost less than the test).
  if (y0 < rows_->top) rows_->top = y0;
  if (y1 > rows_->bottom) rows_->bottom = y1;
  if (N == 3 && fastHalf_ != nullptr) {
    HalfRows h{y0, y1, xl, sl, xr, sr, {qq[0], qq[1], qq[2]}, {dd[0], dd[1], dd[2]}};
    fastHalf_(s_, target_, h);
    return;
  }
  const intptr_t pitch = target_.pitch, depthPitch = target_.depthPitch;
  uint8_t* row = target_.pixels + intptr_t(y0) * pitch;
  uint32_t* depth = target_.depth + intptr_t(y0) * depthPitch;
  const int pixelShift = target_.bits == 16 ? 1 : 2;
  const SpanFunction span = span_;
  const Shade& shade = s_;
  int32_t p[5] = {0, 0, 0, 0, 0};
  for (int y = y0; y < y1; ++y) {
    int x0 = xl >> 16;
    int x1 = xr >> 16;
    if (x1 > right) x1 = right;
    if (x0 < x1 && x1 > left) {
      copyWords<N>(p, qq);
      if (x0 < left) {
        const int64_t skip = left - x0;
        for (int k = 0; k < n; ++k) p[k] = int32_t(p[k] + sq[k] * skip);
        x0 = left;
      }
      span(shade, row + (intptr_t(x0) << pixelShift), depth + x0, x1 - x0, p);
    }
    xl += sl;
    xr += sr;
    for (int k = 0; k < n; ++k) qq[k] = wrapped(qq[k], dd[k]);
    row += pitch;
    depth += depthPitch;
  }
}

template <int N>
void Rasterizer::drawPerspectiveHalfN(int y0, int y1, int32_t xl, int32_t sl, int32_t xr, int32_t sr, int32_t* q,
                                      const int32_t* dq, const int32_t* dx) {
  constexpr int n = N;
  const int top = target_.clipTop, left = target_.clipLeft, right = target_.width;
  int32_t qq[5], dd[5], sq[5];
  copyWords<N>(qq, q);
  copyWords<N>(dd, dq);
  copyWords<N>(sq, dx);
  auto skipRows = [&](int64_t k) {
    xl = int32_t(xl + sl * k);
    xr = int32_t(xr + sr * k);
    for (int i = 0; i < n; ++i) qq[i] = int32_t(qq[i] + dd[i] * k);
  };
  if (y0 < top) {
    skipRows(top - y0);
    y0 = top;
  }
  if (y1 > target_.height) y1 = target_.height;
  if (N == 3 && correctedHalf_ != nullptr) {
    CorrectedRows h;
    h.y = y0;
    h.y1 = y1;
    h.xl = xl;
    h.sl = sl;
    h.xr = xr;
    h.sr = sr;
    copyWords<3>(h.q, qq);
    copyWords<3>(h.dq, dd);
    copyWords<3>(h.dx, sq);
    h.drawn = rows_;
    correctedHalf_(s_, target_, h);
    return;
  }
  // Every other material: each row through the span routine, or a whole-half routine
  // for one row, with the row's own steps. The span steps all five attributes.
  int first = y1, last = y0 - 1;
  int32_t p[5] = {0, 0, 0, 0, 0};
  for (int y = y0; y < y1; ++y, xl += sl, xr += sr) {
    int x0 = xl >> 16;
    int x1 = xr >> 16;
    if (x1 > right) x1 = right;
    if (x0 >= x1 || x1 <= left) {
      const int64_t k = rowsBeside(xl, sl, xr, sr, left, right, y1 - 1 - y);
      if (k < 0) break;
      skipRows(k);
      y += int(k);
      for (int i = 0; i < n; ++i) qq[i] = wrapped(qq[i], dd[i]);
      continue;
    }
    if (y < first) first = y;
    last = y;
    const int32_t skip = x0 < left ? left - x0 : 0;
    x0 += skip;
    int32_t a[5];
    for (int k = 0; k < n; ++k) a[k] = int32_t(qq[k] + int64_t(sq[k]) * skip);
    correctRow<N>(a, sq, x1 - x0, s_, p, s_.dq);
    if (N == 3 && fastHalf_ != nullptr) {
      // Field by field: a braced record is cleared by a call of memset first on ARMv5.
      HalfRows h;
      h.y = y;
      h.y1 = y + 1;
      h.xl = x0 * 65536;
      h.xr = x1 * 65536;
      h.sl = h.sr = 0;
      copyWords<3>(h.q, p);
      h.dq[0] = h.dq[1] = h.dq[2] = 0;
      fastHalf_(s_, target_, h);
    } else {
      const int pixelShift = target_.bits == 16 ? 1 : 2;
      span_(s_, target_.pixels + intptr_t(y) * target_.pitch + (intptr_t(x0) << pixelShift),
            target_.depth + intptr_t(y) * target_.depthPitch + x0, x1 - x0, p);
    }
    for (int k = 0; k < n; ++k) qq[k] = wrapped(qq[k], dd[k]);
  }
  rows_->cover(first, last);
}
