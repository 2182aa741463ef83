// The process-wide screen class, device facts and page layout; written at start-up, read
// afterwards.
#include "data/ScreenLayout.h"

namespace {

// Screen class read by template loading; setDeviceFacts sets it to the facts' layout, and
// setScreenLayout can change it on its own.
ScreenLayout currentLayout = ScreenLayout::Portrait;
DeviceFacts gFacts;
DisplayLayout gLayout;

}  // namespace

ScreenLayout screenLayoutOf(int width, int height) {
  if (width < height) return ScreenLayout::Portrait;
  return width == height ? ScreenLayout::Square : ScreenLayout::Landscape;
}

void setScreenLayout(ScreenLayout layout) { currentLayout = layout; }

ScreenLayout screenLayout() { return currentLayout; }

const char16_t* layoutSuffix(ScreenLayout layout) {
  switch (layout) {
    case ScreenLayout::Square: return u"_S";
    case ScreenLayout::Landscape: return u"_L";
    default: return u"_P";
  }
}

void setDeviceFacts(const DeviceFacts& facts) {
  gFacts = facts;
  // Compares areas in 64 bits: a raw 480x640 buffer against a 240x320 screen gives 307200 against
  // 76800, so highResolution is set; a raw size of zero never sets it.
  int64_t raw = int64_t(facts.raw.width) * facts.raw.height;
  gFacts.highResolution = raw != 0 && raw != int64_t(facts.screenWidth) * facts.screenHeight;
  gFacts.layout = screenLayoutOf(facts.screenWidth, facts.screenHeight);
  // Portrait and square pages are designed 240 wide, landscape ones 240 high.
  gFacts.designWidth = gFacts.layout == ScreenLayout::Landscape ? 320 : 240;
  gFacts.designHeight = gFacts.layout == ScreenLayout::Portrait ? 320 : 240;
  // Templates pick their layout variant from the same screen class.
  setScreenLayout(gFacts.layout);
}

const DeviceFacts& deviceFacts() { return gFacts; }

DisplayLayout computeLayout(int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  DisplayLayout l;
  l.screenWidth = sw;
  l.screenHeight = sh;
  // Rounds the 16.16 product to the nearest pixel: scale 98304 (1.5) times 240 gives 360.
  auto scaled = [&](int32_t n) { return int32_t((int64_t(l.scale) * n + 32768) >> 16); };
  // Equal sizes, or a non-positive design size or screen height, keep scale 1 with the page
  // filling the screen; this also keeps the divisions below from dividing by zero.
  if ((dw == sw && dh == sh) || dw <= 0 || dh <= 0 || sh <= 0) {
    l.scale = 65536;
    l.pageWidth = sw;
    l.pageHeight = sh;
    return l;
  }
  int32_t a = int32_t((int64_t(dw) << 16) / dh);
  int32_t s = int32_t((int64_t(sw) << 16) / sh);
  // Screen relatively wider than the design: fit the height and centre horizontally. Design
  // 240x320 on a 480x320 screen gives scale 65536, a page 240 wide and offsetX 120.
  if (s > a) {
    l.scale = int32_t((int64_t(sh) << 16) / dh);
    l.pageWidth = scaled(dw);
    l.pageHeight = sh;
    l.offsetX = (sw - l.pageWidth) >> 1;
  } else if (s == a) {
    l.scale = int32_t((int64_t(sw) << 16) / dw);
    l.pageWidth = sw;
    l.pageHeight = sh;
  } else {
    // Screen relatively narrower: fit the width and centre vertically.
    l.scale = int32_t((int64_t(sw) << 16) / dw);
    l.pageWidth = sw;
    l.pageHeight = scaled(dh);
    l.offsetY = (sh - l.pageHeight) >> 1;
  }
  return l;
}

void computeLayout() {
  gLayout = computeLayout(gFacts.designWidth, gFacts.designHeight, gFacts.screenWidth, gFacts.screenHeight);
}

const DisplayLayout& displayLayout() { return gLayout; }

// Uses the layout kept by the last computeLayout() call, or scale 1 before any call.
int32_t scaleToScreen(int32_t length) { return int32_t((int64_t(gLayout.scale) * length + 32768) >> 16); }

bool raceFillsScreen() {
  // A landscape page on a screen of its own shape fills it either way.
  return gFacts.layout == ScreenLayout::Landscape;
}

void setScreenSize(int32_t screenWidth, int32_t screenHeight) {
  gFacts.screenWidth = screenWidth;
  gFacts.screenHeight = screenHeight;
  gLayout.screenWidth = screenWidth;
  gLayout.screenHeight = screenHeight;
  // The page size from start-up is kept, so a screen smaller than the page gives a negative
  // offset.
  gLayout.offsetX = (screenWidth - gLayout.pageWidth) >> 1;
  gLayout.offsetY = (screenHeight - gLayout.pageHeight) >> 1;
}
