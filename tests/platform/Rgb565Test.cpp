// The 5-6-5 pixel format: packing keeps the top bits of each channel; the two ways back
// to 8 bits differ only in the low bits (zero, or the top bits repeated).
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Rgb565.h"

namespace {

namespace rgb565 = os::rgb565;

TEST(Rgb565, PacksAndExpandsEachChannel) {
  struct Case {
    uint32_t rgb;      // 0xRRGGBB
    uint32_t pixel;    // packed
    uint32_t plain;    // toRgb: low bits zero
    uint8_t full[3];   // expand5/6: full range
  };
  const Case cases[] = {
      {0x000000, 0x0000, 0x000000, {0, 0, 0}},
      {0xFFFFFF, 0xFFFF, 0xF8FCF8, {255, 255, 255}},
      {0xFF0000, 0xF800, 0xF80000, {255, 0, 0}},
      {0x00FF00, 0x07E0, 0x00FC00, {0, 255, 0}},
      {0x0000FF, 0x001F, 0x0000F8, {0, 0, 255}},
      {0x808080, 0x8410, 0x808080, {132, 130, 132}},
      {0x07030F, 0x0001, 0x000008, {0, 0, 8}},      // only blue keeps a bit
      {0x123456, 0x11AA, 0x103450, {16, 52, 82}},
  };
  for (const Case& c : cases) {
    uint32_t pixel = rgb565::fromRgb(c.rgb | 0xAB000000);  // the top byte is ignored
    EXPECT_EQ(pixel, c.pixel) << std::hex << c.rgb;
    EXPECT_EQ(rgb565::fromBytes((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF), c.pixel);
    EXPECT_EQ(rgb565::pack(rgb565::red(pixel), rgb565::green(pixel), rgb565::blue(pixel)), pixel);
    EXPECT_EQ(rgb565::toRgb(pixel), c.plain) << std::hex << c.rgb;
    EXPECT_EQ(rgb565::fromRgb(rgb565::toRgb(pixel)), pixel);  // either way back packs the same
    EXPECT_EQ(rgb565::expand5(rgb565::red(pixel)), c.full[0]) << std::hex << c.rgb;
    EXPECT_EQ(rgb565::expand6(rgb565::green(pixel)), c.full[1]) << std::hex << c.rgb;
    EXPECT_EQ(rgb565::expand5(rgb565::blue(pixel)), c.full[2]) << std::hex << c.rgb;
  }
}

}  // namespace
