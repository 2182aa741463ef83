// The screen the pages are laid out on: the screen class of the device (portrait, square
// or landscape, which picks the "_P"/"_S"/"_L" template variants), the device facts read
// once at start-up, and the page layout (16.16 scale from design units to pixels and the
// letterbox offsets) with scaleToScreen. The display output sets them at start-up; pages
// only read them. Portrait 240 x 320 at scale 1 until someone sets them. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Gapi.h"

enum class ScreenLayout : int { Portrait = 0, Square = 1, Landscape = 2 };

ScreenLayout screenLayoutOf(int width, int height);   // narrower: portrait, equal: square
void setScreenLayout(ScreenLayout layout);
ScreenLayout screenLayout();
const char16_t* layoutSuffix(ScreenLayout layout);    // u"_P", u"_S" or u"_L"

struct DeviceFacts {
  int32_t osMajor = 4;
  std::string oemInfo;             // lower-cased, at most 62 characters
  int32_t startupOrientation = 0;  // 0, 1, 2 or 4
  int32_t screenWidth = 240;
  int32_t screenHeight = 320;
  os::RawFrameBufferInfo raw;      // zero when the driver offers none
  bool highResolution = false;     // raw size differs from the screen: 2x2 pixels
  bool hasKeyboard = false;
  bool hasTouch = false;
  bool hasKeypad = false;
  ScreenLayout layout = ScreenLayout::Portrait;
  int32_t designWidth = 240;       // logical page size
  int32_t designHeight = 320;
};

struct DisplayLayout {
  int32_t scale = 65536;  // 16.16 design units to pixels
  int32_t offsetX = 0;    // letterbox offsets, pixels
  int32_t offsetY = 0;
  int32_t pageWidth = 240;
  int32_t pageHeight = 320;
  int32_t screenWidth = 240;   // the whole screen the page is centred on, pixels
  int32_t screenHeight = 320;
};

// Takes facts given by the caller (raw, screen, OEM, flags) and derives the
// high-resolution flag, the screen layout (also set as the screen class) and the design
// size.
void setDeviceFacts(const DeviceFacts& facts);
const DeviceFacts& deviceFacts();

// The layout of a design size on a screen size.
DisplayLayout computeLayout(int32_t designWidth, int32_t designHeight, int32_t screenWidth, int32_t screenHeight);
// Computes and keeps the layout of the device facts.
void computeLayout();
const DisplayLayout& displayLayout();
// (scale * length + 32768) >> 16 with the kept scale.
int32_t scaleToScreen(int32_t length);

// True on a landscape screen, whatever its shape (a desktop window, a wide panel): the
// race spreads over the whole screen rather than the page's 4:3 part of it. Portrait and
// square handhelds keep the race on the page.
bool raceFillsScreen();
// The screen changed size under a running page (the desktop window was resized): the
// facts take the new size and the page is centred on it anew. The scale stays: what a
// page laid out at start-up keeps its size; only where it sits changes.
void setScreenSize(int32_t screenWidth, int32_t screenHeight);
