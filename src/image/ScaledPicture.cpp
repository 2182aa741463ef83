// The kept scaled picture: taken on the second draw with an unchanged key and source,
// made by stretching into a picture of the destination's format prefilled with the key,
// and drawn by a keyed copy. The source region is compared byte for byte at every draw,
// so a picture changed in place (or another picture at the same address) is noticed.
#include "image/ScaledPicture.h"

#include <algorithm>
#include <cstring>

bool ScaledPicture::Key::operator==(const Key& o) const {
  return source == o.source && sourceWidth == o.sourceWidth && sourceHeight == o.sourceHeight &&
         sourceBits == o.sourceBits && sourceKey == o.sourceKey && targetBits == o.targetBits && edgeX == o.edgeX &&
         edgeY == o.edgeY && dw == o.dw && dh == o.dh && sx == o.sx && sy == o.sy && sw == o.sw && sh == o.sh;
}

void ScaledPicture::draw(const Image& src, Image& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                         int32_t sy, int32_t sw, int32_t sh) {
  lastKept_ = false;
  if (dw <= 0 || dh <= 0 || !src.valid() || !dst.valid()) return;  // stretchTo draws nothing either
  if (sx < 0 || sy < 0 || sw < 0 || sh < 0) {
    sx = 0;
    sy = 0;
    sw = src.width();
    sh = src.height();
  }
  // A plain copy, or a rectangle outside the source: nothing worth keeping.
  if ((dw == sw && dh == sh) || sx >= src.width() || sy >= src.height() || sw == 0 || sh == 0) {
    Image::stretchTo(src, dst, dx, dy, dw, dh, sx, sy, sw, sh, false);
    return;
  }
  // The part of the picture cut off at the destination's left and top edges changes the
  // samples; what is cut at its right and bottom only shortens the rows copied.
  const int32_t edgeX = std::min(dx, 0), edgeY = std::min(dy, 0);
  const int32_t toX = std::max(dx, 0), toY = std::max(dy, 0);
  const int32_t columns = dw + edgeX, rows = dh + edgeY;
  if (std::min(columns, dst.width() - toX) <= 0 || std::min(rows, dst.height() - toY) <= 0) return;
  // Checking the source at each draw reads its pixels: a picture drawn no larger than its
  // source (the race's progress bar squeezed) gains nothing from being kept, so it takes
  // no memory either.
  if (int64_t(columns) * rows > mostKeptPixels(dst) || int64_t(dw) * dh <= int64_t(sw) * sh) {
    Image::stretchTo(src, dst, dx, dy, dw, dh, sx, sy, sw, sh, false);
    return;
  }

  Key key;
  key.source = &src;
  key.sourceWidth = src.width();
  key.sourceHeight = src.height();
  key.sourceBits = src.bitsPerPixel();
  key.sourceKey = src.transparentColour();
  key.targetBits = dst.bitsPerPixel();
  key.edgeX = edgeX;
  key.edgeY = edgeY;
  key.dw = dw;
  key.dh = dh;
  key.sx = sx;
  key.sy = sy;
  key.sw = sw;
  key.sh = sh;
  if (state_ != State::None && key == key_ && sameSource(src)) {
    if (state_ == State::Seen) {
      columns_ = columns;
      rows_ = rows;
      state_ = build(src, dst) ? State::Kept : State::Inexact;
    }
    if (state_ == State::Kept) {
      drawKept(dst, toX, toY);
      lastKept_ = true;
      return;
    }
  } else {
    key_ = key;
    keepSource(src);
    state_ = State::Seen;
  }
  Image::stretchTo(src, dst, dx, dy, dw, dh, sx, sy, sw, sh, false);
}

void ScaledPicture::keepSource(const Image& src) {
  // Averaging reads one column left of a sample and one row below it.
  regionX_ = std::max(0, key_.sx - 1);
  regionY_ = key_.sy;
  regionW_ = std::min(src.width(), key_.sx + key_.sw) - regionX_;
  regionH_ = std::min(src.height(), key_.sy + key_.sh + 1) - regionY_;
  source_.resize(size_t(regionW_) * size_t(src.pixelStep()) * size_t(regionH_));
  src.readRegion(regionX_, regionY_, regionW_, regionH_, source_.data());
}

bool ScaledPicture::sameSource(const Image& src) const {
  return src.regionEquals(regionX_, regionY_, regionW_, regionH_, source_.data());
}

namespace {

void fillNative(Image& image, uint32_t value, int32_t columns, int32_t rows) {
  image.fill(image.fromNative(value), 0, 0, columns, rows, false);
}

bool holdsValue(const Image& image, uint32_t value, int32_t columns, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = image.pixelAddress(0, y);
    for (int32_t x = 0; x < columns; ++x) {
      const uint32_t v = image.bitsPerPixel() == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                    : reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
      if (v == value) return true;
    }
  }
  return false;
}

}  // namespace

void ScaledPicture::reserve(int32_t width, int32_t height, bool deviceDepth) {
  if (picture_.valid() && picture_.deviceDepth() == deviceDepth && picture_.width() >= width &&
      picture_.height() >= height)
    return;
  makeRoom(width, height, deviceDepth);
}

bool ScaledPicture::makeRoom(int32_t width, int32_t height, bool deviceDepth) {
  const bool grow = picture_.valid() && picture_.deviceDepth() == deviceDepth;
  if (!picture_.create(std::max(width, grow ? picture_.width() : 0), std::max(height, grow ? picture_.height() : 0),
                       deviceDepth))
    return false;
  spans_.resize(size_t(picture_.height()));
  return true;
}

bool ScaledPicture::build(const Image& src, const Image& dst) {
  if (!picture_.valid() || picture_.bitsPerPixel() != dst.bitsPerPixel() || picture_.width() < columns_ ||
      picture_.height() < rows_) {
    if (!makeRoom(columns_, rows_, dst.deviceDepth()) || picture_.bitsPerPixel() != dst.bitsPerPixel()) {
      picture_.destroy();
      return false;
    }
  }
  // Stretched at the same edge clip into a picture at least as large as what shows, the
  // plan (start, steps, columns and rows) is the one of drawing it on the destination.
  const bool keyed = key_.sourceKey != -1;
  picture_.setTransparentColour(key_.sourceKey);
  if (keyed) {
    const uint32_t marker = picture_.toNative(uint32_t(key_.sourceKey));
    // In one format and without averaging only source pixels other than the key are
    // written. Otherwise a written pixel may equal the key: stretched once over another
    // value, any key-coloured pixel left is one the keyed copy would skip.
    const bool mayHoldKey = key_.sourceBits != key_.targetBits || (key_.dw < key_.sw && key_.dh < key_.sh);
    if (mayHoldKey) {
      fillNative(picture_, marker ^ 1, columns_, rows_);
      Image::stretchTo(src, picture_, key_.edgeX, key_.edgeY, key_.dw, key_.dh, key_.sx, key_.sy, key_.sw, key_.sh,
                       false);
      if (holdsValue(picture_, marker, columns_, rows_)) return false;
    }
    fillNative(picture_, marker, columns_, rows_);
  }
  Image::stretchTo(src, picture_, key_.edgeX, key_.edgeY, key_.dw, key_.dh, key_.sx, key_.sy, key_.sw, key_.sh,
                   false);
  if (keyed) findSpans();
  return true;
}

namespace {

template <class T, class Span>
void findRowSpans(const Image& picture, T key, int32_t columns, int32_t rows, Span* spans) {
  for (int32_t y = 0; y < rows; ++y) {
    const T* row = reinterpret_cast<const T*>(picture.pixelAddress(0, y));
    int32_t first = 0, end = columns;
    while (first < columns && row[first] == key) ++first;
    while (end > first && row[end - 1] == key) --end;
    bool solid = true;
    for (int32_t x = first; x < end && solid; ++x) solid = row[x] != key;
    spans[y].first = first;
    spans[y].end = end;
    spans[y].solid = solid;
  }
}

template <class T>
void keyedSpan(const T* from, T* to, int32_t count, T key) {
  for (int32_t x = 0; x < count; ++x)
    if (from[x] != key) to[x] = from[x];
}

}  // namespace

void ScaledPicture::findSpans() {
  const uint32_t key = picture_.toNative(uint32_t(key_.sourceKey));
  if (picture_.bitsPerPixel() == 16)
    findRowSpans<uint16_t>(picture_, uint16_t(key), columns_, rows_, spans_.data());
  else
    findRowSpans<uint32_t>(picture_, key, columns_, rows_, spans_.data());
}

void ScaledPicture::drawKept(Image& dst, int32_t toX, int32_t toY) const {
  const int32_t columns = std::min(columns_, dst.width() - toX), rows = std::min(rows_, dst.height() - toY);
  const size_t step = size_t(dst.pixelStep());
  if (key_.sourceKey == -1) {
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(dst.pixelAddress(toX, toY + y), picture_.pixelAddress(0, y), size_t(columns) * step);
    return;
  }
  const uint32_t key = picture_.toNative(uint32_t(key_.sourceKey));
  for (int32_t y = 0; y < rows; ++y) {
    const RowSpan& span = spans_[size_t(y)];
    const int32_t end = std::min(span.end, columns);
    if (end <= span.first) continue;
    const uint8_t* from = picture_.pixelAddress(span.first, y);
    uint8_t* to = dst.pixelAddress(toX + span.first, toY + y);
    if (span.solid)
      std::memcpy(to, from, size_t(end - span.first) * step);
    else if (step == 2)
      keyedSpan(reinterpret_cast<const uint16_t*>(from), reinterpret_cast<uint16_t*>(to), end - span.first,
                uint16_t(key));
    else
      keyedSpan(reinterpret_cast<const uint32_t*>(from), reinterpret_cast<uint32_t*>(to), end - span.first, key);
  }
}

void ScaledPicture::release() {
  state_ = State::None;
  spans_ = std::vector<RowSpan>();
  key_ = Key();
  source_ = std::vector<uint8_t>();
  picture_.destroy();
  columns_ = rows_ = 0;
  lastKept_ = false;
}
