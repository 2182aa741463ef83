// The game's own GIF decoder: reads a whole GIF file from memory and decodes its frames
// with LZW into Images of the logical screen size, converting palette entries to the
// image format as pixels are written. Either the first frame into a given Image, or
// every frame (composed by disposal methods 1 and 2) into a new array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/Image.h"
#include "platform/Text.h"

using GifFrames = std::vector<std::unique_ptr<Image>>;

// What one picture may cost. The largest picture the game shows is a page background
// of a high-resolution screen (480 x 640) and the largest texture 256 x 256, and the
// handheld had a few tens of megabytes in all; so screens and frames wider or higher
// than kGifMaxSide are refused as corrupt, and one file decodes into at most
// kGifMaxPixels pixels of frames all told (16 MB at 32 bits; the rest of an animation
// beyond that is refused once, as corrupt). A hostile file of a few kilobytes can
// therefore never make the game allocate more than that.
constexpr int32_t kGifMaxSide = 2048;
constexpr int64_t kGifMaxPixels = int64_t(2048) * 2048;

// Load the file (through the picture file reader) and decode it: the first frame into
// target, or every frame appended to frames, at the display's depth when deviceDepth is
// set. True once the file was found, even when no frame could be decoded.
bool loadGifFirstFrame(const os::WString& path, bool deviceDepth, Image& target);
bool loadGifFrames(const os::WString& path, bool deviceDepth, GifFrames& frames);

// The same for GIF bytes already in memory; path is used for messages only. Return the
// number of frames decoded.
int decodeGifFirstFrame(const uint8_t* data, size_t size, os::WStringView path, bool deviceDepth, Image& target);
int decodeGifFrames(const uint8_t* data, size_t size, os::WStringView path, bool deviceDepth, GifFrames& frames);
