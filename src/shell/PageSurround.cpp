// The page's background continued over the screen around the page: reduced to its
// colours, mirrored at the page's edges and smoothly enlarged, a little darker, so the
// page's light runs on without a seam and without repeating its shapes.
#include "shell/PageSurround.h"

#include <algorithm>
#include <vector>

#include "data/Data.h"
#include "gui/Gui.h"
#include "image/Imaging.h"
#include "platform/Gdi.h"

namespace {

// Mirrors a screen coordinate into 0..size-1 of a page starting at `offset`: the first
// pixel outside the page shows its last one, and so on (back and forth for a wide way).
int reflect(int screen, int offset, int size) {
  int at = screen - offset;
  const int period = 2 * size;
  at %= period;
  if (at < 0) at += period;
  return at < size ? at : period - 1 - at;
}

// The bottom-most visible scene over the whole page with a picture for a background.
const Image* pageBackground(const PageContent& page, int pageWidth, int pageHeight) {
  for (const Scene* scene : page.scenes()) {
    if (!scene->visible || scene->backgroundTexture == nullptr) continue;
    if (scene->x != 0 || scene->y != 0 || scene->width != pageWidth || scene->height != pageHeight) continue;
    const Image* picture = scene->backgroundTexture->currentImage();
    if (picture != nullptr && picture->valid()) return picture;
  }
  return nullptr;
}

}  // namespace

PageSurround::PageSurround() = default;
PageSurround::~PageSurround() = default;

void PageSurround::build(const Image& background, int pageWidth, int pageHeight, int screenWidth, int screenHeight) {
  // The background much reduced (averaged), so what continues past the page is its light
  // and colour, not its shapes: mirrored lettering or a cut tree would look broken.
  const int smallW = std::max(2, pageWidth / 80), smallH = std::max(2, pageHeight / 80);
  Image small(smallW, smallH, false);  // 32-bit 0x00RRGGBB
  Image::stretchTo(background, small, 0, 0, smallW, smallH, 0, 0, background.width(), background.height(), true);
  picture_ = std::make_unique<Image>(screenWidth, screenHeight, true);
  const DisplayLayout& layout = displayLayout();
  // Screen pixel to a point of the small picture (16.16), mirrored at the page's edges.
  auto place = [](int screen, int offset, int page, int smallSize) {
    const int at = reflect(screen, offset, page);
    const int64_t p = (int64_t(at) * 2 + 1) * smallSize * 32768 / page - 32768;
    return int32_t(std::clamp<int64_t>(p, 0, int64_t(smallSize - 1) << 16));
  };
  std::vector<int32_t> columns(static_cast<size_t>(screenWidth));
  for (int x = 0; x < screenWidth; ++x) columns[size_t(x)] = place(x, layout.offsetX, pageWidth, smallW);
  const int right = layout.offsetX + pageWidth, bottom = layout.offsetY + pageHeight;
  for (int y = 0; y < screenHeight; ++y) {
    const int32_t v = place(y, layout.offsetY, pageHeight, smallH);
    const int y0 = v >> 16, y1 = std::min(y0 + 1, smallH - 1), fy = (v >> 8) & 255;
    const bool besidePage = y >= layout.offsetY && y < bottom;
    for (int x = 0; x < screenWidth; ++x) {
      if (besidePage && x >= layout.offsetX && x < right) continue;  // the page itself
      const int32_t u = columns[size_t(x)];
      const int x0 = u >> 16, x1 = std::min(x0 + 1, smallW - 1), fx = (u >> 8) & 255;
      const uint32_t a = small.getPixel(x0, y0), b = small.getPixel(x1, y0);
      const uint32_t c = small.getPixel(x0, y1), d = small.getPixel(x1, y1);
      uint32_t colour = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int top = int((a >> shift) & 255) * (256 - fx) + int((b >> shift) & 255) * fx;
        const int low = int((c >> shift) & 255) * (256 - fx) + int((d >> shift) & 255) * fx;
        const int value = (top * (256 - fy) + low * fy) >> 16;
        // A little darker than the page, which stays the brightest part of the screen.
        colour |= uint32_t(value * 3 / 4) << shift;
      }
      picture_->setPixel(x, y, colour);
    }
  }
  pageWidth_ = pageWidth;
  pageHeight_ = pageHeight;
}

void PageSurround::paint(const PageContent& page, int pageWidth, int pageHeight) {
  const DisplayLayout& layout = displayLayout();
  const int sw = layout.screenWidth, sh = layout.screenHeight;
  const int left = layout.offsetX, top = layout.offsetY;
  if (pageWidth <= 0 || pageHeight <= 0 || (left <= 0 && top <= 0)) return;
  const Image* background = pageBackground(page, pageWidth, pageHeight);
  if (background == nullptr) return;
  if (!picture_ || source_ != background || pageWidth_ != pageWidth || pageHeight_ != pageHeight ||
      picture_->width() != sw || picture_->height() != sh) {
    build(*background, pageWidth, pageHeight, sw, sh);
    source_ = background;
  }
  // The four parts around the page, through the whole screen's context.
  const int right = left + pageWidth, bottom = top + pageHeight;
  const os::RECT parts[4] = {{0, 0, sw, top}, {0, bottom, sw, sh}, {0, top, left, bottom}, {right, top, sw, bottom}};
  os::HDC dc = os::getDC(0);
  for (const os::RECT& r : parts)
    if (r.right > r.left && r.bottom > r.top)
      picture_->drawToDC(dc, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  os::releaseDC(0, dc);
}
