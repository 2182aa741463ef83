// Display output and input devices: reading the device facts once at start-up (they and
// the page layout live in data/ScreenLayout.h, where pages read them), direct display and key
// access, finding the frame buffer, and presentDirect, which copies the 16-bit back
// buffer into the frame buffer in rotation 0, 1, 2 or 4, optionally doubling pixels.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "data/Data.h"
#include "platform/Gapi.h"
#include "platform/Types.h"

class Image;

struct DisplayProperties {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t xPitch = 0;  // bytes
  int32_t yPitch = 0;  // bytes
  uint32_t bitsPerPixel = 0;
  uint32_t format = 0;
};

struct DirectDisplay {
  bool displayOpen = false;
  bool inputOpen = false;
  bool drawingBegun = false;      // the frame buffer came from GXBeginDraw
  uint16_t* frameBuffer = nullptr;
  DisplayProperties properties;
  int32_t rotation = 0;           // 0, 1, 2 or 4
  os::GXKeyList keys{};
};

// Reads the device facts from the platform and sets them (setDeviceFacts).
void detectDevice();
bool openDirect(os::HWND hwnd, bool openDisplay, bool openInput);
void closeDirect();
void suspendDirect();
void resumeDirect();
void beginDraw();
void endDraw();
bool isDirectDisplayOpen();
bool isDirectInputOpen();
DirectDisplay& directDisplay();

// The virtual keys of the GAPI buttons A, B, C and Start while input is open.
int16_t gapiKeyA();
int16_t gapiKeyB();
int16_t gapiKeyC();
int16_t gapiKeyStart();
// The held-keys bit of a virtual key (0 for keys without one); the GAPI buttons take
// precedence while direct input is open.
uint32_t keyMaskBit(uint32_t virtualKey);

// Copies a 16-bit surface (or its rectangle, clamped to the surface; the caller sees
// the clamped rectangle) into the frame buffer. Nothing without a frame buffer, and
// nothing when the copy would not fit inside the display.
void presentDirect(const Image& surface, os::RECT* rect);
void presentDirect(const uint16_t* pixels, int32_t width, int32_t height, int32_t xPitch, int32_t yPitch,
                   os::RECT* rect);

void setFullScreen(os::HWND hwnd, bool on);
int32_t queryOrientation();
void restoreOrientation();
