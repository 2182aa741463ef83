// Texture loading, power-of-two adjustment, resizing and GIF animation.
#include "gui/Texture.h"

#include "image/Imaging.h"
#include "platform/Random.h"

namespace {

// Textures are drawn onto the 16-bit display, so their pictures are decoded at its depth.
constexpr bool kTextureDeviceDepth = true;

// This matches ".gif" or ".GIF" anywhere in the path, not only at the end; other mixed-case
// spellings are not matched.
bool isGifPath(const os::WString& path) {
  return path.find(u".gif") != os::WString::npos || path.find(u".GIF") != os::WString::npos;
}

}  // namespace

// For example, size 48 without rounding up: e becomes 6 (64); 48 - 32 = 16 is not more than 64 -
// 48 = 16, so the result is 5 (32). Size 100 gives 7, since 36 > 28. Sizes below 2 give 0, and e
// stops at 30.
int Texture::exponentFor(int size, bool roundUp) {
  if (size < 2) return 0;
  int e = 0;
  while ((1 << e) < size && e < 30) ++e;  // smallest power not below size
  if (roundUp || (1 << e) == size) return e;
  int lower = 1 << (e - 1), upper = 1 << e;
  // Nearest power; exactly between the two takes the lower one.
  return (size - lower <= upper - size) ? e - 1 : e;
}

bool Texture::load(const os::WString& path, TextureSizing sizing) {
  size_t cut = path.find_last_of(u"\\/");
  // fileName is the part after the last slash or backslash, or the whole path when there is none.
  fileName = cut == os::WString::npos ? path : path.substr(cut + 1);
  std::vector<std::unique_ptr<Image>> frames;
  if (isGifPath(path)) {
    GifFrames decoded;
    loadGifFrames(path, kTextureDeviceDepth, decoded);
    for (auto& frame : decoded)
      if (frame && frame->valid()) frames.push_back(std::move(frame));
  } else {
    auto picture = std::make_unique<Image>(path, kTextureDeviceDepth);
    if (picture->valid()) frames.push_back(std::move(picture));
  }
  setFrames(std::move(frames));
  // Undecodable frames were dropped; when setFrames leaves the texture invalid, loading fails.
  if (!valid()) return false;
  if (sizing != TextureSizing::AsLoaded) {
    // The padded mode rounds up and pads with the key colour; the other mode takes the nearest
    // power and stretches.
    const bool roundUp = sizing == TextureSizing::PaddedToPowerOfTwo;
    widthExponent = exponentFor(width_, roundUp);
    heightExponent = exponentFor(height_, roundUp);
    int w = 1 << widthExponent, h = 1 << heightExponent;
    if (w != width_ || h != height_) resize(w, h, roundUp);
  }
  return true;
}

// Replacing the frames resets the animation. A lastAdvanced of -1 lets the first advance of any
// scene frame number run. Two or more frames make the texture animated and looping, and the sizes
// come from the first frame.
void Texture::setFrames(std::vector<std::unique_ptr<Image>> frames) {
  frames_ = std::move(frames);
  frameCount = int(frames_.size());
  animated = looping = frameCount >= 2;
  currentFrame = 0;
  frameTime = 0;
  lastAdvanced = -1;
  width_ = sourceWidth = frameCount ? frames_[0]->width() : 0;
  height_ = sourceHeight = frameCount ? frames_[0]->height() : 0;
}

Image* Texture::frameImage(int index) const {
  if (frames_.empty()) return nullptr;
  if (index < 0) index = 0;
  // Indices are clamped: with 3 frames, frame 5 gives frame 2.
  if (index >= int(frames_.size())) index = int(frames_.size()) - 1;
  return frames_[size_t(index)].get();
}

void Texture::setFrame(int index) {
  if (frames_.empty()) return;
  if (index < 0) index = 0;
  if (index > frameCount - 1) index = frameCount - 1;
  currentFrame = index;
  // The listener is told even when the frame did not change.
  if (frameListener) frameListener->onTextureFrame(this, index);
}

void Texture::animate(float elapsedSeconds) {
  if (frameCount == 1 || frames_.empty()) return;
  bool step = elapsedSeconds < 0;
  if (!step) {
    frameTime += elapsedSeconds;
    if (frameTime > frames_[size_t(currentFrame)]->frameDelay()) step = true;
  }
  if (!step) return;
  frameTime = 0;
  int next = currentFrame + 1;
  if (next >= frameCount) {
    if (!looping) return;
    next = 0;
  }
  setFrame(next);
}

// This mirrors animate's test without changing anything; adding in a float gives the same rounding
// as animate.
bool Texture::wouldStep(float elapsedSeconds) const {
  if (frameCount == 1 || frames_.empty()) return false;
  if (elapsedSeconds < 0) return currentFrame + 1 < frameCount || looping;
  float time = frameTime;
  time += elapsedSeconds;  // as animate adds it
  return time > frames_[size_t(currentFrame)]->frameDelay() && (currentFrame + 1 < frameCount || looping);
}

void Texture::randomFrame() {
  if (frameCount > 0) setFrame(os::random() % frameCount);
}

// The key and frame delay carry over to each new picture. Padding copies the old picture to the
// top-left over a key-filled image; otherwise it is stretched over the whole. A key of -1 leaves
// the new image unfilled.
void Texture::resize(int newWidth, int newHeight, bool pad) {
  if (newWidth <= 0 || newHeight <= 0) return;
  for (auto& frame : frames_) {
    auto resized = std::make_unique<Image>(newWidth, newHeight, frame->deviceDepth());
    if (!resized->valid()) continue;
    int32_t key = frame->transparentColour();
    resized->setTransparentColour(key);
    resized->setFrameDelay(frame->frameDelay());
    if (pad) {
      if (key != -1) resized->clear(uint32_t(key));
      Image::copyTo(*frame, *resized, 0, 0, 0, 0, frame->width(), frame->height(), true);
    } else {
      if (key != -1) resized->clear(uint32_t(key));
      Image::stretchTo(*frame, *resized, 0, 0, newWidth, newHeight, 0, 0, frame->width(), frame->height(), true);
    }
    frame = std::move(resized);
  }
  width_ = newWidth;
  height_ = newHeight;
}

int32_t Texture::transparentColour() const {
  Image* image = currentImage();
  return image ? image->transparentColour() : -1;
}

// This stamps the frame number like Sprite::advance, so sprites sharing this texture skip it for
// the rest of that scene frame.
void Texture::advance(float seconds, int frame) {
  animate(seconds);
  lastAdvanced = frame;
}
