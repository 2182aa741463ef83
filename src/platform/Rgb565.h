// The 16-bit pixel format of the screen and of 16-bit surfaces: red in the top 5 bits,
// green in the middle 6, blue in the low 5. Packing from 8-bit channels keeps their top
// bits. Expanding back has two roundings, each kept where pictures depend on it: toRgb
// leaves the low bits zero (31 -> 248; what the game's own colour reads and 16-to-32-bit
// copies give), expand5/expand6 repeat the top bits (31 -> 255; the screen as shown and
// in screenshots). Header only, no state.
#pragma once

#include <cstdint>

namespace os {
namespace rgb565 {

// The fields of a pixel: red 0-31, green 0-63, blue 0-31.
constexpr uint32_t red(uint32_t pixel) { return (pixel >> 11) & 31; }
constexpr uint32_t green(uint32_t pixel) { return (pixel >> 5) & 63; }
constexpr uint32_t blue(uint32_t pixel) { return pixel & 31; }
// A pixel of fields already in range.
constexpr uint32_t pack(uint32_t red5, uint32_t green6, uint32_t blue5) { return (red5 << 11) | (green6 << 5) | blue5; }

// A pixel of 8-bit channels (0-255 each), their top bits kept.
constexpr uint32_t fromBytes(uint32_t r, uint32_t g, uint32_t b) { return pack(r >> 3, g >> 2, b >> 3); }
// A pixel of a 0xRRGGBB colour (bits above 24 ignored).
constexpr uint32_t fromRgb(uint32_t rrggbb) {
  return fromBytes((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}
// The 0xRRGGBB colour of a pixel, the bits the pixel lacks zero.
constexpr uint32_t toRgb(uint32_t pixel) {
  return (red(pixel) << 19) | (green(pixel) << 10) | (blue(pixel) << 3);
}

// A 5- or 6-bit field over the full 8-bit range (0 -> 0, 31 or 63 -> 255).
constexpr uint8_t expand5(uint32_t field5) { return uint8_t((field5 << 3) | (field5 >> 2)); }
constexpr uint8_t expand6(uint32_t field6) { return uint8_t((field6 << 2) | (field6 >> 4)); }

}  // namespace rgb565
}  // namespace os
