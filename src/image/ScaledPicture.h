// A scaled copy of a picture kept for drawing it again: what Image::stretchTo writes for
// one source rectangle, size and clip at the destination's top-left edges, drawn with a
// keyed copy (a row's span without the key colour copied whole) while the source pixels
// it read stay the same. Made by stretchTo itself, so drawing it gives the same pixels;
// where a written pixel could not be told from the key (averaging, or a converted
// format) the picture is stretched every time instead.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Image.h"

class ScaledPicture {
 public:
  // Larger pictures are stretched every time: a full-screen panel or a movie kept scaled
  // would cost as much memory as the screen (the race's gauges are a quarter of this).
  // A destination of more than eight times this (a desktop screen) keeps pictures up to
  // an eighth of itself: its gauges alone grow past the handheld's limit, and stretching
  // them every frame cost more than a tenth of a race frame there.
  static constexpr int64_t kMostKeptPixels = 65536;
  static int64_t mostKeptPixels(const Image& dst) {
    const int64_t eighth = int64_t(dst.width()) * dst.height() / 8;
    return eighth > kMostKeptPixels ? eighth : kMostKeptPixels;
  }

  ScaledPicture() = default;
  // A copy keeps nothing: it makes its own picture when it first draws.
  ScaledPicture(const ScaledPicture&) {}
  ScaledPicture& operator=(const ScaledPicture&) {
    release();
    return *this;
  }

  // Draws exactly what Image::stretchTo(src, dst, dx, dy, dw, dh, sx, sy, sw, sh, false)
  // draws. A picture is kept from the second draw with the same source pixels, size and
  // edge clip on: one that changes at every draw is only stretched.
  void draw(const Image& src, Image& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
            int32_t sw, int32_t sh);
  // Makes room for kept pictures up to width x height (surfaces of that depth flag), so
  // that a size that grows up to it (a progress bar) allocates nothing as it draws.
  void reserve(int32_t width, int32_t height, bool deviceDepth);
  void release();
  // Whether the last draw came from the kept picture.
  bool lastDrawKept() const { return lastKept_; }

 private:
  // What the samples depend on besides the source pixels.
  struct Key {
    const Image* source = nullptr;
    int32_t sourceWidth = 0, sourceHeight = 0, sourceBits = 0, sourceKey = -1;
    int32_t targetBits = 0;
    int32_t edgeX = 0, edgeY = 0;  // the part cut off at the destination's left and top
    int32_t dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    bool operator==(const Key& o) const;
  };
  bool sameSource(const Image& src) const;
  void keepSource(const Image& src);
  bool build(const Image& src, const Image& dst);
  bool makeRoom(int32_t width, int32_t height, bool deviceDepth);

  enum class State { None, Seen, Kept, Inexact };
  State state_ = State::None;
  Key key_;
  // The source region the samples read (one column left and one row below the rectangle
  // included, for averaging), as it was when the key was taken.
  int32_t regionX_ = 0, regionY_ = 0, regionW_ = 0, regionH_ = 0;
  std::vector<uint8_t> source_;
  Image picture_;                // at least columns_ x rows_, the destination's format
  int32_t columns_ = 0, rows_ = 0;  // the kept picture's size
  // Per row of a keyed picture: its pixels from the first to the last not of the key
  // colour, and whether all between are (then the row is one plain copy).
  struct RowSpan {
    int32_t first = 0, end = 0;
    bool solid = false;
  };
  std::vector<RowSpan> spans_;  // as many as picture_ has rows
  void findSpans();
  void drawKept(Image& dst, int32_t toX, int32_t toY) const;
  bool lastKept_ = false;
};
