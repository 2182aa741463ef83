// ColourOverlay: per-channel blend of every pixel towards a colour, rounded down.
#include "shell/ColourOverlay.h"

#include "image/Imaging.h"
#include "platform/Rgb565.h"

namespace {

namespace rgb565 = os::rgb565;

// channel + floor((target - channel) * amount / 256), kept inside 0..max so an amount
// outside 0-256 cannot spill into the neighbouring channel.
inline int32_t towards(int32_t channel, int32_t target, int32_t amount, int32_t max) {
  int32_t product = (target - channel) * amount;
  // Rounds towards minus infinity in both directions, so any nonzero step moves at least one unit.
  // For example, channel 10, target 0 and amount 1 give product -10 and step -((10 + 255) / 256) =
  // -1.
  int32_t step = product >= 0 ? product / 256 : -((-product + 255) / 256);
  int32_t v = channel + step;
  // An amount of 256 lands exactly on the target. Larger amounts overshoot it, so the clamp is
  // what keeps them inside the channel.
  return v < 0 ? 0 : v > max ? max : v;
}

}  // namespace

void ColourOverlay::draw() {
  if (surface_) blend(*surface_, colour_, amount_);
}

void ColourOverlay::blend(Image& image, uint32_t colour, int32_t amount) {
  // With amount 0, towards returns every channel unchanged, so the pass is skipped.
  if (!image.valid() || amount == 0) return;
  int32_t cr = int32_t((colour >> 16) & 0xFF), cg = int32_t((colour >> 8) & 0xFF), cb = int32_t(colour & 0xFF);
  for (int32_t y = 0; y < image.height(); ++y) {
    uint8_t* row = image.pixelAddress(0, y);
    if (image.bitsPerPixel() == 16) {
      uint16_t* p = reinterpret_cast<uint16_t*>(row);
      // The target is cut to the 5/6/5 channel widths, so 255 becomes 31, 63 and 31.
      int32_t tr = cr >> 3, tg = cg >> 2, tb = cb >> 3;
      for (int32_t x = 0; x < image.width(); ++x) {
        uint32_t v = p[x];
        int32_t r = towards(int32_t(rgb565::red(v)), tr, amount, 31);
        int32_t g = towards(int32_t(rgb565::green(v)), tg, amount, 63);
        int32_t b = towards(int32_t(rgb565::blue(v)), tb, amount, 31);
        p[x] = uint16_t(rgb565::pack(uint32_t(r), uint32_t(g), uint32_t(b)));
      }
    } else {
      // Any depth other than 16 is walked as 32-bit 0x00RRGGBB, and the top byte is written as
      // zero.
      uint32_t* p = reinterpret_cast<uint32_t*>(row);
      for (int32_t x = 0; x < image.width(); ++x) {
        uint32_t v = p[x];
        int32_t r = towards(int32_t((v >> 16) & 0xFF), cr, amount, 255);
        int32_t g = towards(int32_t((v >> 8) & 0xFF), cg, amount, 255);
        int32_t b = towards(int32_t(v & 0xFF), cb, amount, 255);
        p[x] = uint32_t((r << 16) | (g << 8) | b);
      }
    }
  }
}
