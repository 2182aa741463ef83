// JPEG loading through libjpeg (interface 62) from an in-memory copy of the file, with
// the game's memory source and error managers, straight into an Image of the display's
// depth. Colour and greyscale pictures are converted; a fatal library error shows the
// loading message and fails the load instead of ending the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/Image.h"
#include "platform/Text.h"

// Pictures larger than this either way are refused (the largest the game shows is a
// 480 x 640 page background), and the library may use at most kJpegMaxWorkBytes for its
// own buffers (a progressive picture keeps all its coefficients), so a hostile file
// costs at most a few tens of megabytes.
constexpr int32_t kJpegMaxSide = 2048;
constexpr long kJpegMaxWorkBytes = 48L * 1024 * 1024;

bool loadJpeg(const os::WString& path, bool deviceDepth, Image& target);
// Decodes JPEG bytes already in memory; path is used for messages only.
bool decodeJpeg(const uint8_t* data, size_t size, os::WStringView path, bool deviceDepth, Image& target);
