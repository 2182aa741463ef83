// Image: the bitmap section with its memory DC, the pixel routines and the GDI
// operations. Pixel routines clip to both images and never touch memory outside them;
// the scaled routines step in 20.12 fixed point without per-pixel division.
#include "image/Image.h"

#include <algorithm>
#include <cstring>

#include "image/Gif.h"
#include "image/ImageMessages.h"
#include "image/Jpeg.h"
#include "platform/Rgb565.h"

namespace {

namespace rgb565 = os::rgb565;

// Reads one raw pixel in the image's own format. There is no bounds check, so callers clip first.
inline uint32_t load(const Image& img, int32_t x, int32_t y) {
  const uint8_t* p = img.pixelAddress(x, y);
  if (img.bitsPerPixel() == 16) return *reinterpret_cast<const uint16_t*>(p);
  return *reinterpret_cast<const uint32_t*>(p);
}

inline void store(Image& img, int32_t x, int32_t y, uint32_t v) {
  uint8_t* p = img.pixelAddress(x, y);
  if (img.bitsPerPixel() == 16) *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
  else *reinterpret_cast<uint32_t*>(p) = v;
}

// Converts 0x00RRGGBB to a stored pixel: RGB565 at 16 bits, and at 32 bits the top byte is
// dropped.
inline uint32_t nativeOf(uint32_t colour, int32_t bpp) {
  if (bpp == 16) return rgb565::fromRgb(colour);
  return colour & 0xFFFFFF;
}

inline uint32_t colourOf(uint32_t v, int32_t bpp) {
  if (bpp == 16) return rgb565::toRgb(v);
  return v & 0xFFFFFF;
}

// Per-channel average (a + b) >> 1.
inline uint32_t average(uint32_t a, uint32_t b, int32_t bpp) {
  if (bpp == 16) {
    return rgb565::pack((rgb565::red(a) + rgb565::red(b)) >> 1, (rgb565::green(a) + rgb565::green(b)) >> 1,
                        (rgb565::blue(a) + rgb565::blue(b)) >> 1);
  }
  // Each channel is halved before adding, and the mask stops a low bit from spilling into the next
  // channel. Example: blue 0xFF and 0x01 give 0x7F + 0x00 = 0x7F.
  return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
}

// The clipped plan of a scaled copy shared by stretchTo and blendTo.
struct StretchPlan {
  int32_t dx, dy;        // first destination pixel
  int32_t columns, rows; // visible destination size
  int32_t sx, sy;        // source start after clipping
  int32_t stepX, stepY;  // 20.12
  bool shrink;           // smaller both ways: average neighbours
};

// Clips a scaled copy to both images. Any negative source value means the whole source. False when
// nothing would be drawn.
bool planStretch(const Image& src, const Image& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                 int32_t sy, int32_t sw, int32_t sh, StretchPlan& plan) {
  if (!src.valid() || !dst.valid() || dw <= 0 || dh <= 0) return false;
  if (sx < 0 || sy < 0 || sw < 0 || sh < 0) {
    sx = 0;
    sy = 0;
    sw = src.width();
    sh = src.height();
  }
  // The source rectangle stays inside the source.
  if (sx >= src.width() || sy >= src.height()) return false;
  sw = std::min(sw, src.width() - sx);
  sh = std::min(sh, src.height() - sy);
  if (sw <= 0 || sh <= 0) return false;
  // Steps are 20.12 fixed point: sw 100 over dw 50 gives 8192, that is 2.0 source pixels per
  // destination pixel.
  plan.stepX = int32_t((int64_t(sw) << 12) / dw);
  plan.stepY = int32_t((int64_t(sh) << 12) / dh);
  // Averaging is used only when the copy shrinks both ways.
  plan.shrink = dw < sw && dh < sh;
  int32_t columns = dw, rows = dh;
  // Clipping the left edge advances the source start in proportion. Example: dx -10, sw 100, dw 50
  // moves sx by 20.
  if (dx < 0) {
    sx += int32_t((int64_t(-dx) * sw) / dw);
    columns += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy += int32_t((int64_t(-dy) * sh) / dh);
    rows += dy;
    dy = 0;
  }
  columns = std::min(columns, dst.width() - dx);
  rows = std::min(rows, dst.height() - dy);
  if (columns <= 0 || rows <= 0) return false;
  plan.dx = dx;
  plan.dy = dy;
  plan.columns = columns;
  plan.rows = rows;
  plan.sx = sx;
  plan.sy = sy;
  return true;
}

// The source sample for destination pixel (i, j) of a plan; false when it is skipped
// (key colour). With averaging, a pixel takes in its left neighbour when the source
// column advanced by more than one and the pixel below when the row did; key-coloured
// neighbours are left out.
inline bool sample(const Image& src, const StretchPlan& plan, int32_t i, int32_t j, bool averaging, bool keyed,
                   uint32_t key, uint32_t& out, int32_t& srcX, int32_t& srcY) {
  // The offset is taken from the pixel index each time, so rounding never accumulates. The clamp
  // keeps the sample inside the source.
  int32_t offX = int32_t((int64_t(i) * plan.stepX) >> 12);
  int32_t offY = int32_t((int64_t(j) * plan.stepY) >> 12);
  srcX = plan.sx + offX;
  srcY = plan.sy + offY;
  if (srcX >= src.width()) srcX = src.width() - 1;
  if (srcY >= src.height()) srcY = src.height() - 1;
  uint32_t v = load(src, srcX, srcY);
  if (keyed && v == key) return false;
  if (averaging) {
    int32_t bpp = src.bitsPerPixel();
    // The first column uses the step rounded up, and later columns use the actual jump from the
    // previous column. A step of 8192 gives 2, so each pixel takes in its left neighbour.
    int32_t advanceX = i == 0 ? (plan.stepX + 4095) >> 12 : offX - int32_t((int64_t(i - 1) * plan.stepX) >> 12);
    if (advanceX > 1 && srcX >= 1) {
      uint32_t left = load(src, srcX - 1, srcY);
      if (!(keyed && left == key)) v = average(v, left, bpp);
    }
    // Rows look ahead instead of back. With a step of 6144 (1.5), row 0 advances 1 and is not
    // averaged, while row 1 advances from 1 to 3 and is averaged with the row below.
    int32_t advanceY = int32_t((int64_t(j + 1) * plan.stepY) >> 12) - offY;
    if (advanceY > 1 && srcY + 1 < src.height()) {
      uint32_t below = load(src, srcX, srcY + 1);
      if (!(keyed && below == key)) v = average(v, below, bpp);
    }
  }
  out = v;
  return true;
}

// The samples of sample() without averaging, a row at a time, for pictures of one
// format.
template <class T>
void stretchRows(const Image& src, Image& dst, const StretchPlan& plan, bool keyed, uint32_t key) {
  // Gives the same samples as sample() without averaging. The column offset is summed as i times
  // stepX in 64 bits, so it equals the multiplied form exactly. Keys are compared as stored
  // pixels.
  const int32_t lastX = src.width() - 1, lastY = src.height() - 1;
  for (int32_t j = plan.rows - 1; j >= 0; --j) {
    int32_t srcY = plan.sy + int32_t((int64_t(j) * plan.stepY) >> 12);
    if (srcY > lastY) srcY = lastY;
    const T* from = reinterpret_cast<const T*>(src.pixelAddress(0, srcY));
    T* to = reinterpret_cast<T*>(dst.pixelAddress(plan.dx, plan.dy + j));
    int64_t offset = 0;
    for (int32_t i = 0; i < plan.columns; ++i, offset += plan.stepX) {
      int32_t srcX = plan.sx + int32_t(offset >> 12);
      if (srcX > lastX) srcX = lastX;
      const T v = from[srcX];
      if (keyed && v == key) continue;
      to[i] = v;
    }
  }
}

// Brightness 0-254 of a mask pixel.
inline int32_t brightness(uint32_t m, int32_t bpp) {
  // A 16-bit channel sum of at most 125 is doubled, so white gives 250. A 32-bit sum of at most
  // 765 is scaled by 2730/8192, so white gives 254.
  if (bpp == 16) return int32_t(2 * (rgb565::red(m) + rgb565::green(m) + rgb565::blue(m)));
  uint32_t sum = ((m >> 16) & 0xFF) + ((m >> 8) & 0xFF) + (m & 0xFF);
  return int32_t((sum * 0xAAA) >> 13);
}

// d moves toward s by weight/256 of the difference. Example: d 0, s 200, weight 128 gives 100, and
// weight 256 gives s exactly.
inline int32_t blendChannel(int32_t d, int32_t s, int32_t weight) { return d + (((s - d) * weight) >> 8); }

inline uint32_t blendPixel(uint32_t d, uint32_t s, int32_t weight, int32_t bpp) {
  if (bpp == 16) {
    int32_t r = blendChannel(int32_t(rgb565::red(d)), int32_t(rgb565::red(s)), weight);
    int32_t g = blendChannel(int32_t(rgb565::green(d)), int32_t(rgb565::green(s)), weight);
    int32_t b = blendChannel(int32_t(rgb565::blue(d)), int32_t(rgb565::blue(s)), weight);
    return rgb565::pack(uint32_t(r), uint32_t(g), uint32_t(b));
  }
  int32_t r = blendChannel(int32_t((d >> 16) & 0xFF), int32_t((s >> 16) & 0xFF), weight);
  int32_t g = blendChannel(int32_t((d >> 8) & 0xFF), int32_t((s >> 8) & 0xFF), weight);
  int32_t b = blendChannel(int32_t(d & 0xFF), int32_t(s & 0xFF), weight);
  return uint32_t((r << 16) | (g << 8) | b);
}

os::COLORREF colorRefOf(uint32_t colour) {
  return os::rgb(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF));
}

// Matches anywhere in the path, not only at its end.
bool containsAny(const os::WString& path, std::initializer_list<const char16_t*> parts) {
  for (const char16_t* part : parts)
    if (path.find(part) != os::WString::npos) return true;
  return false;
}

}  // namespace

Image::Image(int32_t width, int32_t height, bool deviceDepth) { create(width, height, deviceDepth); }

Image::Image(const os::WString& path, bool deviceDepth) {
  // The JPEG test comes first, so "a.jpeg.gif" is a JPEG.
  if (containsAny(path, {u".jpg", u".JPG", u".jpeg", u".JPEG"})) {
    loadJpeg(path, deviceDepth, *this);
  } else if (containsAny(path, {u".gif", u".GIF"})) {
    loadGifFirstFrame(path, deviceDepth, *this);
  } else {
    showImageMessage(os::format(u"Error: %s is not a supported image.", path.c_str()), u"Error");
  }
}

Image::~Image() { destroy(); }

// Probed once and then cached. A depth under 24 bits is treated as 16 and anything more as 32. A
// failed query counts as 16.
int32_t Image::displayDepth() {
  static int32_t depth = 0;
  if (depth == 0) {
    os::HDC screen = os::getDC(0);
    os::HBITMAP probe = os::createCompatibleBitmap(screen, 1, 1);
    os::BITMAP info;
    int32_t bits = os::getBitmapInfo(probe, info) ? info.bitsPerPixel : 16;
    os::deleteObject(probe);
    os::releaseDC(0, screen);
    depth = bits < 16 ? 16 : bits < 24 ? 16 : 32;
  }
  return depth;
}

// The old surfaces are freed first, so a failure leaves an empty image. Negative sizes count as
// positive. Size, depth and row bytes are read back from the created bitmap, not taken from the
// arguments.
bool Image::create(int32_t width, int32_t height, bool deviceDepth) {
  destroy();
  int32_t w = width < 0 ? -width : width;
  int32_t h = height < 0 ? -height : height;
  int32_t bpp = deviceDepth ? displayDepth() : 32;
  void* bits = nullptr;
  os::HBITMAP bitmap = os::createDIBSection(w, h, bpp, &bits);
  if (!bitmap) return false;
  os::HDC dc = os::createCompatibleDC(0);
  if (!dc) {
    os::deleteObject(bitmap);
    return false;
  }
  os::BITMAP info;
  os::getBitmapInfo(bitmap, info);
  bitmap_ = bitmap;
  memoryDC_ = dc;
  // The DC's previous bitmap is kept so that destroy() can select it back before deleting the DC.
  previousBitmap_ = os::selectObject(dc, bitmap);
  pixels_ = static_cast<uint8_t*>(info.bits);
  width_ = info.width;
  height_ = info.height;
  bitsPerPixel_ = info.bitsPerPixel;
  pixelStep_ = info.bitsPerPixel / 8;
  rowStep_ = info.widthBytes;
  size_ = info.widthBytes * info.height;
  deviceDepth_ = deviceDepth;
  return true;
}

// Every handle and size is zeroed, so a second call, or the destructor after one, does nothing.
void Image::destroy() {
  if (memoryDC_) {
    if (previousBitmap_) os::selectObject(memoryDC_, previousBitmap_);
    os::deleteDC(memoryDC_);
  }
  if (bitmap_) os::deleteObject(bitmap_);
  memoryDC_ = 0;
  bitmap_ = 0;
  previousBitmap_ = 0;
  pixels_ = nullptr;
  width_ = height_ = pixelStep_ = rowStep_ = bitsPerPixel_ = size_ = 0;
}

uint32_t Image::toNative(uint32_t colour) const { return nativeOf(colour, bitsPerPixel_); }
uint32_t Image::fromNative(uint32_t pixel) const { return colourOf(pixel, bitsPerPixel_); }

uint32_t Image::getPixel(int32_t x, int32_t y) const {
  // Outside the image the result is 0, the same as black.
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return colourOf(load(*this, x, y), bitsPerPixel_);
}

void Image::setPixel(int32_t x, int32_t y, uint32_t colour) {
  if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  store(*this, x, y, nativeOf(colour, bitsPerPixel_));
}

namespace {

// One 16-bit row, four pixels a store once the address is 8-byte aligned, two stores a
// step: the race fills most of its back buffer under the sky every frame. The alignment
// is promised to the compiler at each store: without it a processor that has no
// unaligned stores (ARMv5) calls the library's memcpy for every four pixels.
void fillRow16(uint16_t* p, int32_t w, uint16_t v) {
  // Single pixels are written until the address is 8-byte aligned. After that, each 64-bit store
  // holds four copies of v; 0xF800, for example, becomes 0xF800F800F800F800.
  for (; w > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; --w) *p++ = v;
  const uint64_t four = uint64_t(v) * 0x0001000100010001ull;
  for (; w >= 8; w -= 8, p += 8) {
    std::memcpy(__builtin_assume_aligned(p, 8), &four, sizeof four);
    std::memcpy(__builtin_assume_aligned(p + 4, 8), &four, sizeof four);
  }
  for (; w >= 4; w -= 4, p += 4) std::memcpy(__builtin_assume_aligned(p, 8), &four, sizeof four);
  for (; w > 0; --w) *p++ = v;
}

}  // namespace

// A negative w or h means the whole image. The rectangle is then clipped to the image.
void Image::fill(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h, bool wholeFastPath) {
  if (!pixels_) return;
  if (w < 0 || h < 0) {
    x = 0;
    y = 0;
    w = width_;
    h = height_;
  }
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  w = std::min(w, width_ - x);
  h = std::min(h, height_ - y);
  if (w <= 0 || h <= 0) return;
  uint32_t v = nativeOf(colour, bitsPerPixel_);
  if (wholeFastPath && x == 0 && y == 0 && w == width_ && h == height_) {
    // Write one pixel, then keep copying the filled part onto the next part.
    store(*this, 0, 0, v);
    size_t filled = size_t(pixelStep_);
    size_t total = size_t(size_);
    // Each copy doubles the filled part. With 4-byte pixels and 16 bytes, this copies 4, then 8,
    // and the row padding is filled too.
    while (filled < total) {
      size_t chunk = std::min(filled, total - filled);
      std::memcpy(pixels_ + filled, pixels_, chunk);
      filled += chunk;
    }
    return;
  }
  for (int32_t row = y; row < y + h; ++row) {
    if (bitsPerPixel_ == 16) {
      fillRow16(reinterpret_cast<uint16_t*>(pixelAddress(x, row)), w, uint16_t(v));
    } else {
      uint32_t* p = reinterpret_cast<uint32_t*>(pixelAddress(x, row));
      std::fill(p, p + w, v);
    }
  }
}

void Image::clear(uint32_t colour) {
  if (!pixels_) return;
  if (colour == 0) std::memset(pixels_, 0, size_t(size_));
  else fill(colour, 0, 0, -1, -1, true);
}

// Nothing is clipped here: the region must lie inside the image. The buffer holds w * pixelStep
// bytes per row, with no padding.
void Image::readRegion(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* to) const {
  const size_t rowBytes = size_t(w) * size_t(pixelStep_);
  for (int32_t row = 0; row < h; ++row, to += rowBytes) std::memcpy(to, pixelAddress(x, y + row), rowBytes);
}

// Uses the same packed layout as readRegion. It stops at the first row that differs.
bool Image::regionEquals(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* block) const {
  const size_t rowBytes = size_t(w) * size_t(pixelStep_);
  for (int32_t row = 0; row < h; ++row, block += rowBytes)
    if (std::memcmp(block, pixelAddress(x, y + row), rowBytes) != 0) return false;
  return true;
}

void Image::writeRegion(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* from) {
  const size_t rowBytes = size_t(w) * size_t(pixelStep_);
  for (int32_t row = 0; row < h; ++row, from += rowBytes) std::memcpy(pixelAddress(x, y + row), from, rowBytes);
}

// A negative source value means the whole source. A negative destination offset moves the source
// start by the same amount.
void Image::copyTo(const Image& src, Image& dst, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                   int32_t h, bool opaque) {
  if (!src.valid() || !dst.valid()) return;
  if (sx < 0 || sy < 0 || w < 0 || h < 0) {
    sx = 0;
    sy = 0;
    w = src.width();
    h = src.height();
  }
  // Read only inside the source.
  if (sx >= src.width() || sy >= src.height()) return;
  w = std::min(w, src.width() - sx);
  h = std::min(h, src.height() - sy);
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min(w, dst.width() - dx);
  h = std::min(h, dst.height() - dy);
  if (w <= 0 || h <= 0) return;
  int32_t sbpp = src.bitsPerPixel(), dbpp = dst.bitsPerPixel();
  bool keyed = !opaque && src.transparentColour() != -1;
  // memmove allows the source and destination rows to be parts of the same image.
  if (!keyed && sbpp == dbpp) {
    size_t bytes = size_t(w) * size_t(src.pixelStep());
    for (int32_t row = 0; row < h; ++row)
      std::memmove(dst.pixelAddress(dx, dy + row), src.pixelAddress(sx, sy + row), bytes);
    return;
  }
  // The key is turned into the source's stored form, so raw pixels are compared without converting
  // each one.
  uint32_t key = nativeOf(uint32_t(src.transparentColour()), sbpp);
  if (sbpp == dbpp) {
    // Keyed sprites of the pages' own format (buttons, covers, the movie) every frame.
    auto keyedRows = [&](auto pixelType) {
      using T = decltype(pixelType);
      const T k = T(key);
      for (int32_t row = 0; row < h; ++row) {
        const T* from = reinterpret_cast<const T*>(src.pixelAddress(sx, sy + row));
        T* to = reinterpret_cast<T*>(dst.pixelAddress(dx, dy + row));
        for (int32_t col = 0; col < w; ++col)
          if (from[col] != k) to[col] = from[col];
      }
    };
    if (sbpp == 16) keyedRows(uint16_t());
    else keyedRows(uint32_t());
    return;
  }
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      uint32_t v = load(src, sx + col, sy + row);
      if (keyed && v == key) continue;
      // Mixed formats go through 0x00RRGGBB for each pixel.
      if (sbpp != dbpp) v = nativeOf(colourOf(v, sbpp), dbpp);
      store(dst, dx + col, dy + row, v);
    }
  }
}

void Image::stretchTo(const Image& src, Image& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                      int32_t sy, int32_t sw, int32_t sh, bool opaque) {
  if (dw <= 0 || dh <= 0 || !src.valid()) return;
  if (sx < 0 || sy < 0 || sw < 0 || sh < 0) {
    sx = 0;
    sy = 0;
    sw = src.width();
    sh = src.height();
  }
  // A copy of equal size needs no sampling.
  if (dw == sw && dh == sh) {
    copyTo(src, dst, dx, dy, sx, sy, sw, sh, opaque);
    return;
  }
  StretchPlan plan;
  if (!planStretch(src, dst, dx, dy, dw, dh, sx, sy, sw, sh, plan)) return;
  int32_t sbpp = src.bitsPerPixel(), dbpp = dst.bitsPerPixel();
  bool keyed = !opaque && src.transparentColour() != -1;
  uint32_t key = nativeOf(uint32_t(src.transparentColour()), sbpp);
  if (!plan.shrink && sbpp == dbpp) {
    // Enlarging in one format (the HUD at every frame on big screens): whole rows with
    // the column walk kept incrementally; the same samples as the general loop below.
    if (sbpp == 16)
      stretchRows<uint16_t>(src, dst, plan, keyed, key);
    else
      stretchRows<uint32_t>(src, dst, plan, keyed, key);
    return;
  }
  // From the last visible row upwards.
  for (int32_t j = plan.rows - 1; j >= 0; --j) {
    for (int32_t i = 0; i < plan.columns; ++i) {
      uint32_t v;
      int32_t srcX, srcY;
      if (!sample(src, plan, i, j, plan.shrink, keyed, key, v, srcX, srcY)) continue;
      if (sbpp != dbpp) v = nativeOf(colourOf(v, sbpp), dbpp);
      store(dst, plan.dx + i, plan.dy + j, v);
    }
  }
}

// Blends with a weight of up to 256 per pixel: transparency 0 gives a scale of 256, and 128 gives
// 127. At 32 bits and with no mask, that is a weight of 254 (nearly all source) or 126 (about
// half). The source key is always honoured.
void Image::blendTo(const Image& src, Image& dst, const Image* mask, int32_t transparency, int32_t dx, int32_t dy,
                    int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  StretchPlan plan;
  if (!planStretch(src, dst, dx, dy, dw, dh, sx, sy, sw, sh, plan)) return;
  if (mask && !mask->valid()) mask = nullptr;
  transparency = std::max(0, std::min(255, transparency));
  int32_t w = transparency == 0 ? 256 : 255 - transparency;
  int32_t sbpp = src.bitsPerPixel(), dbpp = dst.bitsPerPixel();
  bool keyed = src.transparentColour() != -1;
  uint32_t key = nativeOf(uint32_t(src.transparentColour()), sbpp);
  int32_t white = sbpp == 16 ? brightness(0xFFFF, 16) : brightness(0xFFFFFF, 32);  // no mask: white
  for (int32_t j = plan.rows - 1; j >= 0; --j) {
    for (int32_t i = 0; i < plan.columns; ++i) {
      uint32_t v;
      int32_t srcX, srcY;
      if (!sample(src, plan, i, j, plan.shrink, keyed, key, v, srcX, srcY)) continue;
      int32_t bright = white;
      // The mask is read at the source coordinates, and any pixel outside it counts as white.
      if (mask && srcX < mask->width() && srcY < mask->height())
        bright = brightness(load(*mask, srcX, srcY), mask->bitsPerPixel());
      int32_t weight = (bright * w) >> 8;
      if (sbpp != dbpp) v = nativeOf(colourOf(v, sbpp), dbpp);
      uint32_t d = load(dst, plan.dx + i, plan.dy + j);
      store(dst, plan.dx + i, plan.dy + j, blendPixel(d, v, weight, dbpp));
    }
  }
}

// Numbers 0, 1, 3, 5 and 6 leave the picture unchanged. Numbers outside 0 to 6 have no mode.
std::optional<TintMode> tintModeFromNumber(int32_t number) {
  switch (number) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 6:
      return TintMode::Unchanged;
    case 2:
      return TintMode::AddSaturated;
    case 4:
      return TintMode::Multiply;
    default:
      return std::nullopt;
  }
}

void Image::tint(TintMode mode, uint32_t colour) {
  if (mode == TintMode::Unchanged || !pixels_) return;
  const bool add = mode == TintMode::AddSaturated;
  bool keyed = transparentColour_ != -1;
  uint32_t key = nativeOf(uint32_t(transparentColour_), bitsPerPixel_);
  uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
  // In 16-bit images the colour is cut to the RGB565 channel widths, so adding and multiplying
  // work at the same scale as the pixel.
  if (bitsPerPixel_ == 16) {
    cr >>= 3;
    cg >>= 2;
    cb >>= 3;
  }
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      uint32_t v = load(*this, x, y);
      if (keyed && v == key) continue;
      uint32_t r, g, b;
      if (bitsPerPixel_ == 16) {
        r = rgb565::red(v);
        g = rgb565::green(v);
        b = rgb565::blue(v);
        if (add) {
          r = std::min(r + cr, 31u);
          g = std::min(g + cg, 63u);
          b = std::min(b + cb, 31u);
        } else {
          // Multiplying by a full channel darkens a little: at 32 bits, 255 times 255 >> 8 gives
          // 254.
          r = (r * cr) >> 5;
          g = (g * cg) >> 6;
          b = (b * cb) >> 5;
        }
        store(*this, x, y, rgb565::pack(r, g, b));
      } else {
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        if (add) {
          r = std::min(r + cr, 255u);
          g = std::min(g + cg, 255u);
          b = std::min(b + cb, 255u);
        } else {
          r = (r * cr) >> 8;
          g = (g * cg) >> 8;
          b = (b * cb) >> 8;
        }
        store(*this, x, y, (r << 16) | (g << 8) | b);
      }
    }
  }
}

void Image::transformInto(const Image& src, Image& dst, ImageTransform how) {
  if (!src.valid() || !dst.valid()) return;
  const bool rotate = how == ImageTransform::TurnCounterClockwise || how == ImageTransform::TurnClockwise;
  int32_t W = dst.width(), H = dst.height();
  // The destination must fit the turned or flipped source exactly.
  if (rotate ? (W != src.height() || H != src.width()) : (W != src.width() || H != src.height())) return;
  int32_t sbpp = src.bitsPerPixel(), dbpp = dst.bitsPerPixel();
  for (int32_t y = 0; y < src.height(); ++y) {
    for (int32_t x = 0; x < src.width(); ++x) {
      uint32_t v = load(src, x, y);
      if (sbpp != dbpp) v = nativeOf(colourOf(v, sbpp), dbpp);
      int32_t tx = x, ty = y;
      switch (how) {
        case ImageTransform::TurnCounterClockwise:
          // Counter-clockwise sends the source's top-left to the bottom-left. Clockwise sends it
          // to the top-right.
          tx = y, ty = H - 1 - x;
          break;
        case ImageTransform::TurnClockwise:
          tx = W - 1 - y, ty = x;
          break;
        case ImageTransform::UpsideDown:
          ty = H - 1 - y;
          break;
        case ImageTransform::Mirror:
          tx = W - 1 - x;
          break;
      }
      store(dst, tx, ty, v);
    }
  }
}

void Image::drawToDC(os::HDC dc, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
                     bool opaque) const {
  if (!valid()) return;
  // Only -1 means the full size; negative source values do not mean the whole image here.
  if (w == -1) w = width_;
  if (h == -1) h = height_;
  if (transparentColour_ != -1 && !opaque)
    os::transparentImage(dc, x, y, w, h, memoryDC_, sx, sy, w, h, colorRefOf(uint32_t(transparentColour_)));
  else
    os::bitBlt(dc, x, y, w, h, memoryDC_, sx, sy, os::SRCCOPY);
}

void Image::stretchToDC(os::HDC dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                        int32_t sh, bool opaque) const {
  if (!valid()) return;
  if (sx < 0 || sy < 0 || sw < 0 || sh < 0) {
    sx = 0;
    sy = 0;
    sw = width_;
    sh = height_;
  }
  if (transparentColour_ != -1 && !opaque)
    os::transparentImage(dc, x, y, w, h, memoryDC_, sx, sy, sw, sh, colorRefOf(uint32_t(transparentColour_)));
  else
    os::stretchBlt(dc, x, y, w, h, memoryDC_, sx, sy, sw, sh, os::SRCCOPY);
}

namespace dcops {

// White and black use stock brushes. Any other colour gets a brush that is made and deleted on
// each call.
void fillRect(os::HDC dc, const os::RECT& rect, os::COLORREF colour) {
  colour &= 0xFFFFFF;
  if (colour == os::rgb(255, 255, 255)) {
    os::fillRect(dc, rect, os::getStockObject(os::WHITE_BRUSH));
  } else if (colour == 0) {
    os::fillRect(dc, rect, os::getStockObject(os::BLACK_BRUSH));
  } else {
    os::HBRUSH brush = os::createSolidBrush(colour);
    os::fillRect(dc, rect, brush);
    os::deleteObject(brush);
  }
}

void textMetrics(os::HDC dc, int32_t& averageWidth, int32_t& lineHeight) {
  os::TEXTMETRIC tm;
  if (!os::getTextMetrics(dc, tm)) {
    averageWidth = 0;
    lineHeight = 0;
    return;
  }
  averageWidth = tm.aveCharWidth;
  // The line height includes external leading. Both values are 0 when the query fails.
  lineHeight = tm.height + tm.externalLeading;
}

void textOut(os::HDC dc, int32_t x, int32_t y, os::WStringView text) { os::textOut(dc, x, y, text); }

int32_t drawText(os::HDC dc, os::WStringView text, os::RECT& rect, uint32_t format) {
  // Word breaking is always added to the caller's format.
  return os::drawText(dc, text, rect, format | os::DT_WORDBREAK);
}

void line(os::HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  os::moveToEx(dc, x0, y0, nullptr);
  os::lineTo(dc, x1, y1);
}

os::HFONT createFont(int32_t height, int32_t weight, bool italic, bool underline, os::WStringView face) {
  // An empty face means Arial, and longer names are cut to 31 characters. When no font can be had,
  // the system font is returned.
  os::WStringView name = face.empty() ? os::WStringView(u"Arial") : face.substr(0, 31);
  // Kept by the platform: pages select these every frame, so each is made only once.
  os::HFONT font = os::sharedFont(height, weight, italic, underline, name);
  return font ? font : os::getStockObject(os::SYSTEM_FONT);
}

bool hasFont(os::HDC dc, int32_t height, int32_t weight, bool italic, bool underline, os::WStringView face) {
  os::LOGFONT info;
  if (!os::getFontInfo(os::getCurrentObject(dc, os::OBJ_FONT), info)) return false;
  // Applies the same face rules as createFont, so a font from there matches its own request.
  os::WStringView name = face.empty() ? os::WStringView(u"Arial") : face.substr(0, 31);
  return info.height == height && info.weight == weight && info.italic == italic && info.underline == underline &&
         info.faceName == name;
}

os::SIZE textExtent(os::HDC dc, os::WStringView text) {
  os::SIZE size{-1, -1};
  // {-1, -1} means the extent could not be measured.
  if (!os::getTextExtentPoint(dc, text, size)) return os::SIZE{-1, -1};
  return size;
}

}  // namespace dcops
