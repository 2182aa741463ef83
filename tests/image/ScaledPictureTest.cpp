// The kept scaled picture draws what stretching draws: in every pair of formats, growing,
// shrinking (averaging), with a source rectangle and cut at each edge of the destination,
// keyed or not; a picture larger than its source is kept from the second draw on, except
// where a written pixel equals the key, and a source changed in place is noticed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/ScaledPicture.h"

namespace {

void paintSource(Image& img, uint32_t key) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      img.setPixel(x, y, (x + 2 * y) % 5 == 0 ? key : uint32_t((x * 20) << 16 | (y * 24) << 8 | ((x * 7 + y * 3) & 0xF8)));
}

void paintBackground(Image& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, uint32_t(0x102030 + ((x ^ y) & 7) * 0x080808));
}

// Pixels where two pictures of one size differ.
int differing(const Image& a, const Image& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getPixel(x, y) != b.getPixel(x, y);
  return n;
}

}  // namespace

TEST(ScaledPicture, DrawsWhatStretchingDraws) {
  struct Case {
    const char* what;
    int sx, sy, sw, sh, dx, dy, dw, dh;
    int32_t key;  // -1: none
    bool kept;    // from the second draw on
  } cases[] = {
      {"twice the size, keyed", -1, -1, -1, -1, 3, 4, 24, 20, 0xFF00FF, true},
      {"twice the size, no key", -1, -1, -1, -1, 3, 4, 24, 20, -1, true},
      {"odd ratio from a rectangle", 2, 1, 7, 6, 5, 2, 23, 17, 0xFF00FF, true},
      {"cut at the left and top", -1, -1, -1, -1, -7, -5, 25, 21, 0xFF00FF, true},
      {"cut at the right and bottom", 1, 1, 9, 8, 30, 22, 27, 19, 0xFF00FF, true},
      {"narrower, taller", -1, -1, -1, -1, 2, 2, 7, 22, 0xFF00FF, true},
      // No larger than the source: checking the source would cost what stretching does.
      {"narrower, as tall", -1, -1, -1, -1, 2, 2, 7, 10, 0xFF00FF, false},
      {"shrunk both ways (averaging)", -1, -1, -1, -1, 4, 4, 5, 4, 0xFF00FF, false},
      {"shrunk, cut at the top", 0, 0, 12, 10, 6, -2, 9, 7, 0xFF00FF, false},
      {"nothing shows", -1, -1, -1, -1, -40, 3, 30, 10, 0xFF00FF, false},
  };
  for (bool sourceDevice : {true, false})
    for (bool targetDevice : {true, false})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (sourceDevice ? ", 16-bit source" : ", 32-bit source") +
                     (targetDevice ? " onto 16 bits" : " onto 32 bits"));
        Image src(12, 10, sourceDevice), plain(48, 36, targetDevice), kept(48, 36, targetDevice);
        paintSource(src, c.key == -1 ? 0xFF00FF : uint32_t(c.key));
        src.setTransparentColour(c.key);
        ScaledPicture picture;
        for (int draw = 0; draw < 3; ++draw) {
          paintBackground(plain);
          paintBackground(kept);
          Image::stretchTo(src, plain, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, false);
          picture.draw(src, kept, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh);
          ASSERT_EQ(differing(plain, kept), 0) << "draw " << draw;
          if (draw > 0) {
            EXPECT_EQ(picture.lastDrawKept(), c.kept) << "draw " << draw;
          }
        }
      }
}

// A 32-bit colour that a 16-bit surface cannot tell from the key: stretched, it is
// written; kept, the keyed copy would skip it. So that picture is stretched every time.
TEST(ScaledPicture, AWrittenPixelThatLooksLikeTheKeyIsNeverKept) {
  Image src(6, 6, false), plain(20, 20, true), kept(20, 20, true);
  paintSource(src, 0xFF00FF);
  src.setTransparentColour(0xFF00FF);
  src.setPixel(2, 2, 0xFF03FF);  // 5-6-5 drops the low two bits of green
  ScaledPicture picture;
  for (int draw = 0; draw < 3; ++draw) {
    paintBackground(plain);
    paintBackground(kept);
    Image::stretchTo(src, plain, 1, 1, 15, 14, -1, -1, -1, -1, false);
    picture.draw(src, kept, 1, 1, 15, 14, -1, -1, -1, -1);
    ASSERT_EQ(differing(plain, kept), 0) << "draw " << draw;
    EXPECT_FALSE(picture.lastDrawKept());
  }
}

// What the kept picture depends on, changed one at a time between draws.
TEST(ScaledPicture, FollowsEveryChange) {
  for (bool device : {true, false}) {
    SCOPED_TRACE(device ? "16 bits" : "32 bits");
    Image first(10, 8, device), second(10, 8, device), wide(14, 8, device);
    paintSource(first, 0xFF00FF);
    paintSource(second, 0x00FF00);
    paintSource(wide, 0xFF00FF);
    second.setPixel(3, 3, 0x0000FF);
    for (Image* img : {&first, &second, &wide}) img->setTransparentColour(0xFF00FF);
    const Image* shown = &first;
    int dx = 4, dy = 3, dw = 20, dh = 16, sx = -1, sy = -1, sw = -1, sh = -1;
    struct Step {
      const char* what;
      std::function<void()> change;
    } steps[] = {
        {"first drawing", [] {}},
        {"nothing", [] {}},
        {"moved", [&] { dx = 9; }},
        {"another picture", [&] { shown = &second; }},
        {"its key", [&] { second.setTransparentColour(0x00FF00); }},
        {"its key gone", [&] { second.setTransparentColour(-1); }},
        {"a pixel changed in place", [&] { second.setPixel(0, 0, 0x123456); }},
        {"a source rectangle", [&] { sx = 2, sy = 1, sw = 6, sh = 5; }},
        {"a pixel outside it changed", [&] { second.setPixel(9, 7, 0x654321); }},
        {"a pixel inside it changed", [&] { second.setPixel(4, 2, 0x654321); }},
        {"the size", [&] { dw = 31; }},
        {"the rectangle", [&] { sx = 0, sw = 9; }},
        {"cut at the left", [&] { dx = -6; }},
        {"cut further", [&] { dx = -8; }},
        {"a wider picture", [&] { shown = &wide, sx = -1; }},
        {"back to the first", [&] { shown = &first, dx = 2, dy = 2; }},
    };
    Image plain(40, 30, device), kept(40, 30, device);
    ScaledPicture picture;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.change();
      for (int draw = 0; draw < 2; ++draw) {
        paintBackground(plain);
        paintBackground(kept);
        Image::stretchTo(*shown, plain, dx, dy, dw, dh, sx, sy, sw, sh, false);
        picture.draw(*shown, kept, dx, dy, dw, dh, sx, sy, sw, sh);
        ASSERT_EQ(differing(plain, kept), 0) << "draw " << draw;
      }
      EXPECT_TRUE(picture.lastDrawKept());
    }
  }
}

// A menu draws its rows from the top into band surfaces of varying heights: the kept
// picture serves every height and width of destination in the same format.
TEST(ScaledPicture, ServesDestinationsOfOtherSizes) {
  Image src(9, 7, true);
  paintSource(src, 0xFF00FF);
  src.setTransparentColour(0xFF00FF);
  ScaledPicture picture;
  const int sizes[][2] = {{40, 30}, {40, 30}, {40, 12}, {25, 30}, {40, 3}, {40, 30}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    Image plain(size[0], size[1], true), kept(size[0], size[1], true);
    paintBackground(plain);
    paintBackground(kept);
    Image::stretchTo(src, plain, 5, 2, 27, 25, -1, -1, -1, -1, false);
    picture.draw(src, kept, 5, 2, 27, 25, -1, -1, -1, -1);
    ASSERT_EQ(differing(plain, kept), 0);
  }
  EXPECT_TRUE(picture.lastDrawKept());
}

// A picture larger than the most kept is stretched at every draw, the same pixels; a
// desktop-sized destination keeps pictures up to an eighth of itself, so the same one is
// kept there from its second draw.
TEST(ScaledPicture, ALargePictureIsKeptOnlyOnABigDestination) {
  struct Case {
    int width, height;
    bool kept;
  };
  for (const Case& c : {Case{320, 240, false}, Case{1280, 800, true}}) {
    Image src(10, 10, true), plain(c.width, c.height, true), kept(c.width, c.height, true);
    paintSource(src, 0xFF00FF);
    src.setTransparentColour(0xFF00FF);
    ScaledPicture picture;
    for (int draw = 0; draw < 3; ++draw) {
      paintBackground(plain);
      paintBackground(kept);
      Image::stretchTo(src, plain, 0, -10, 300, 230, -1, -1, -1, -1, false);
      picture.draw(src, kept, 0, -10, 300, 230, -1, -1, -1, -1);
      ASSERT_EQ(differing(plain, kept), 0) << c.width << " draw " << draw;
      EXPECT_EQ(picture.lastDrawKept(), c.kept && draw > 0) << c.width << " draw " << draw;
    }
  }
}

// Room made beforehand is used for every size up to it.
TEST(ScaledPicture, ReservedRoomTakesGrowingSizes) {
  Image src(10, 4, true), plain(60, 20, true), kept(60, 20, true);
  paintSource(src, 0xFF00FF);
  ScaledPicture picture;
  picture.reserve(50, 8, true);
  for (int w = 1; w <= 50; w += 7)
    for (int draw = 0; draw < 2; ++draw) {
      paintBackground(plain);
      paintBackground(kept);
      Image::stretchTo(src, plain, 2, 2, w, 8, -1, -1, -1, -1, false);
      picture.draw(src, kept, 2, 2, w, 8, -1, -1, -1, -1);
      ASSERT_EQ(differing(plain, kept), 0) << w;
    }
}
