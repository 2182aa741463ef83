// The fade's overlay: repeated blends reach 16-bit black in 21 passes at amount 32, and
// the 32-bit blend moves each channel towards the colour without touching the top byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/Image.h"
#include "shell/ColourOverlay.h"

TEST(ColourOverlay, At32Reaches16BitBlackIn21Passes) {
  Image img(4, 2, true);
  img.clear(0xFFFFFF);
  img.setPixel(0, 0, 0x808080);
  ColourOverlay overlay(0x000000, 32);
  overlay.attachSurface(&img);
  std::vector<int> green;
  for (int pass = 0; pass < 21; ++pass) {
    green.push_back((*reinterpret_cast<uint16_t*>(img.pixelAddress(1, 0)) >> 5) & 63);
    overlay.draw();
    if (pass == 19) {
      EXPECT_NE(img.getPixel(1, 1), 0u) << "black too early";
    }
  }
  EXPECT_EQ(std::vector<int>(green.begin(), green.begin() + 4), (std::vector<int>{63, 55, 48, 42}));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.getPixel(x, y), 0u);

  // Towards a colour, in 32 bits: a channel below the colour rises, the top byte is
  // not kept, and amount 0 or no image does nothing.
  Image deep(1, 1, false);
  *reinterpret_cast<uint32_t*>(deep.pixels()) = 0xFF000010;
  ColourOverlay::blend(deep, 0x0000FF, 128);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(deep.pixels()), 0x00000087u);  // 16 + (239 * 128) / 256
  ColourOverlay::blend(deep, 0xFFFFFF, 0);
  EXPECT_EQ(deep.getPixel(0, 0), 0x000087u);
  ColourOverlay none(0xFFFFFF, 100);
  none.draw();
}
