// Device contexts on DIB sections, caller surfaces and the screen: fills, outlines,
// lines, clipping, block copies across depths, colour-keyed copies and FreeType text.
#include <gtest/gtest.h>

#include "platform/Gdi.h"
#include "platform/NativeWindows.h"
#include "platform/Screen.h"

using namespace os;

namespace {

// Owns a DIB section selected into a fresh memory DC. The destructor puts the DC's previous object
// back before deleting the bitmap, because a bitmap that is still selected cannot be deleted (see
// the next tests).
struct MemoryDc {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ previous = 0;
  void* bits = nullptr;
  MemoryDc(int w, int h, int bpp) {
    bitmap = createDIBSection(w, h, bpp, &bits);
    dc = createCompatibleDC(0);
    previous = selectObject(dc, bitmap);
  }
  ~MemoryDc() {
    selectObject(dc, previous);
    deleteObject(bitmap);
    deleteDC(dc);
  }
};

// Counts the pixels in a w by h area whose colour is not c. A pixel that reads as CLR_INVALID,
// because it is clipped or outside the bitmap, also counts as different.
int countNot(HDC dc, int w, int h, COLORREF c) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += getPixel(dc, x, y) != c;
  return n;
}

}  // namespace

TEST(Gdi, DibSectionIsTopDownPaddedAndBlack) {
  void* bits = nullptr;
  HBITMAP bm = createDIBSection(3, 2, 16, &bits);
  ASSERT_NE(bm, 0u);
  BITMAP info;
  ASSERT_TRUE(getBitmapInfo(bm, info));
  // A 16-bit row of 3 pixels is 6 bytes, rounded up to the next multiple of 4, giving 8.
  EXPECT_EQ(info.widthBytes, 8);  // 3 * 2 bytes padded to 4
  EXPECT_EQ(info.bits, bits);
  EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 0);
  // A zero width and a 24-bit depth are both refused with a null handle.
  EXPECT_EQ(createDIBSection(0, 5, 16, nullptr), 0u);
  EXPECT_EQ(createDIBSection(5, 5, 24, nullptr), 0u);
  EXPECT_TRUE(deleteObject(bm));
}

TEST(Gdi, SelectedBitmapCannotBeDeletedUntilReleased) {
  MemoryDc m(4, 4, 32);
  EXPECT_FALSE(deleteObject(m.bitmap));
  HDC other = createCompatibleDC(0);
  // A bitmap can be selected into only one DC at a time, so selecting it into a second DC returns
  // 0.
  EXPECT_EQ(selectObject(other, m.bitmap), 0u);  // one DC at a time
  deleteDC(other);
}

TEST(Gdi, FillRectAndPixelsInBothDepths) {
  for (int bpp : {16, 32}) {
    MemoryDc m(8, 6, bpp);
    HBRUSH brush = createSolidBrush(rgb(255, 0, 0));
    // The right and bottom edges are exclusive: columns 2..4 and rows 1..2 give 3 * 2 = 6 filled
    // pixels, the count checked below.
    EXPECT_EQ(fillRect(m.dc, RECT{2, 1, 5, 3}, brush), 1);
    // At 16 bits red keeps only its top 5 bits, so 255 & 0xF8 = 248 is what reads back.
    EXPECT_EQ(getPixel(m.dc, 2, 1), rgb(255 & (bpp == 16 ? 0xF8 : 0xFF), 0, 0));
    EXPECT_EQ(getPixel(m.dc, 4, 2), getPixel(m.dc, 2, 1));
    EXPECT_EQ(getPixel(m.dc, 5, 2), rgb(0, 0, 0));
    EXPECT_EQ(getPixel(m.dc, 1, 1), rgb(0, 0, 0));
    EXPECT_EQ(countNot(m.dc, 8, 6, rgb(0, 0, 0)), 6);
    // Pixel (2,1) is at index 1 * 8 + 2 = 10 in both depths. At 16 bits, 0xF800 is full red in the
    // top 5 bits. At 32 bits, 0xFF0000 is red in bits 16..23.
    if (bpp == 16) EXPECT_EQ(static_cast<uint16_t*>(m.bits)[1 * 8 + 2], 0xF800);  // row step 16 bytes
    else EXPECT_EQ(static_cast<uint32_t*>(m.bits)[1 * 8 + 2], 0xFF0000u);
    // Fills outside the bitmap are clipped, not written past it.
    fillRect(m.dc, RECT{-100, -100, 100, 100}, reinterpret_cast<HBRUSH>(getStockObject(WHITE_BRUSH)));
    // White at 16 bits reads back as 248,252,248 because green keeps 6 bits and red and blue keep
    // 5.
    EXPECT_EQ(countNot(m.dc, 8, 6, bpp == 16 ? rgb(248, 252, 248) : rgb(255, 255, 255)), 0);
    // x = 8 is one past the 8-pixel width, so the read fails with CLR_INVALID.
    EXPECT_EQ(getPixel(m.dc, 8, 0), CLR_INVALID);
    deleteObject(brush);
  }
}

TEST(Gdi, RectangleOutlineAndLinesExcludeTheEndPoint) {
  MemoryDc m(10, 10, 32);
  selectObject(m.dc, getStockObject(WHITE_PEN));
  selectObject(m.dc, getStockObject(NULL_BRUSH));
  ASSERT_TRUE(rectangle(m.dc, 1, 1, 5, 4));
  // Outline from (1,1) to (4,3) inclusive: 4 + 4 + 2 + 2 = 12 pixels.
  EXPECT_EQ(countNot(m.dc, 10, 10, rgb(0, 0, 0)), 10);
  // The bottom-right corner is drawn at (right-1, bottom-1), so (4,3) is lit.
  EXPECT_EQ(getPixel(m.dc, 4, 3), rgb(255, 255, 255));
  EXPECT_EQ(getPixel(m.dc, 2, 2), rgb(0, 0, 0));

  MemoryDc l(10, 10, 16);
  selectObject(l.dc, getStockObject(WHITE_PEN));
  moveToEx(l.dc, 0, 9, nullptr);
  lineTo(l.dc, 9, 0);
  // From (0,9) to (9,0) the start pixel is drawn and the end pixel is not, which leaves 9 pixels.
  EXPECT_EQ(countNot(l.dc, 10, 10, rgb(0, 0, 0)), 9);
  EXPECT_EQ(getPixel(l.dc, 9, 0), rgb(0, 0, 0));
  EXPECT_EQ(getPixel(l.dc, 0, 9), rgb(248, 252, 248));
  POINT pts[3] = {{0, 0}, {5, 0}, {5, 5}};
  // Two segments, (0,0)-(5,0) and (5,0)-(5,5). Pixel (4,0) is the last one drawn on the first
  // segment and (5,4) the last one drawn on the second.
  polyline(l.dc, pts, 3);
  EXPECT_EQ(getPixel(l.dc, 4, 0), rgb(248, 252, 248));
  EXPECT_EQ(getPixel(l.dc, 5, 4), rgb(248, 252, 248));
}

TEST(Gdi, WidePensAndDashes) {
  MemoryDc m(12, 12, 32);
  HPEN wide = createPen(PS_SOLID, 2, rgb(255, 255, 255));
  selectObject(m.dc, wide);
  selectObject(m.dc, getStockObject(NULL_BRUSH));
  rectangle(m.dc, 2, 2, 10, 10);
  // A two-pixel frame: both (2, 5) and (3, 5) on the left edge, the inside untouched.
  EXPECT_EQ(getPixel(m.dc, 2, 5), rgb(255, 255, 255));
  EXPECT_EQ(getPixel(m.dc, 3, 5), rgb(255, 255, 255));
  EXPECT_EQ(getPixel(m.dc, 5, 5), rgb(0, 0, 0));
  EXPECT_EQ(getPixel(m.dc, 1, 5), rgb(0, 0, 0));
  HPEN dash = createPen(PS_DASH, 1, rgb(255, 0, 0));
  selectObject(m.dc, dash);
  moveToEx(m.dc, 0, 11, nullptr);
  lineTo(m.dc, 12, 11);
  int lit = 0;
  for (int x = 0; x < 12; ++x) lit += getPixel(m.dc, x, 11) == rgb(255, 0, 0);
  // Some but not all of the 12 pixels on row 11 are lit, which shows the dash pattern leaves gaps.
  EXPECT_GT(lit, 4);
  EXPECT_LT(lit, 12);
  selectObject(m.dc, getStockObject(BLACK_PEN));
  deleteObject(wide);
  deleteObject(dash);
}

TEST(Gdi, ClipRectangleLimitsDrawing) {
  MemoryDc m(10, 10, 32);
  // Only the 2 x 2 block from (2,2) to (3,3) stays drawable, so the full fill below writes just 4
  // pixels.
  EXPECT_EQ(intersectClipRect(m.dc, 2, 2, 4, 4), SIMPLEREGION);
  fillRect(m.dc, RECT{0, 0, 10, 10}, getStockObject(WHITE_BRUSH));
  EXPECT_EQ(getPixel(m.dc, 1, 1), CLR_INVALID);  // reads are clipped as well
  // A null rectangle removes the clip. Reads outside the old clip then work again, and the second
  // fill covers the whole bitmap.
  selectClipRect(m.dc, nullptr);
  EXPECT_EQ(countNot(m.dc, 10, 10, rgb(0, 0, 0)), 4);
  EXPECT_EQ(getPixel(m.dc, 3, 3), rgb(255, 255, 255));
  fillRect(m.dc, RECT{0, 0, 10, 10}, getStockObject(WHITE_BRUSH));
  EXPECT_EQ(countNot(m.dc, 10, 10, rgb(255, 255, 255)), 0);
}

TEST(Gdi, BlitsConvertDepthStretchAndSkipTheKey) {
  MemoryDc src(4, 4, 32);
  // The source pixel at (x,y) is rgb(x * 64, y * 64, 0). For example, (3,2) is 192,128,0.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) setPixel(src.dc, x, y, rgb(x * 64, y * 64, 0));
  MemoryDc dst(8, 8, 16);
  ASSERT_TRUE(bitBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, SRCCOPY));
  // Destination (4,3) takes source (3,2). Both 192 and 128 fit exactly in the 16-bit red and green
  // fields, so the colour survives the depth change.
  EXPECT_EQ(getPixel(dst.dc, 1 + 3, 1 + 2), rgb(192, 128, 0));
  EXPECT_EQ(getPixel(dst.dc, 0, 0), rgb(0, 0, 0));

  MemoryDc big(8, 8, 32);
  ASSERT_TRUE(stretchBlt(big.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY));
  // Doubling maps destination (x,y) to source (x/2, y/2): (7,6) reads from (3,3), giving 192,192,
  // and (2,1) reads from (1,0), giving 64,0.
  EXPECT_EQ(getPixel(big.dc, 7, 6), rgb(192, 192, 0));
  EXPECT_EQ(getPixel(big.dc, 2, 1), rgb(64, 0, 0));

  MemoryDc keyed(4, 4, 32);
  fillRect(keyed.dc, RECT{0, 0, 4, 4}, getStockObject(WHITE_BRUSH));
  // The key rgb(64,64,0) is source pixel (1,1). That pixel is skipped and stays white, while (2,1)
  // copies as 128,64.
  ASSERT_TRUE(transparentImage(keyed.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4, rgb(64, 64, 0)));
  EXPECT_EQ(getPixel(keyed.dc, 1, 1), rgb(255, 255, 255));
  EXPECT_EQ(getPixel(keyed.dc, 2, 1), rgb(128, 64, 0));

  // A copy from outside the source writes nothing for those pixels.
  MemoryDc edge(4, 4, 32);
  ASSERT_TRUE(bitBlt(edge.dc, 0, 0, 4, 4, src.dc, -2, 0, SRCCOPY));
  EXPECT_EQ(getPixel(edge.dc, 2, 0), rgb(0, 0, 0));
  // Destination columns 0..1 would read source columns -2 and -1, so the copy shifts by 2 and
  // destination (3,1) gets source (1,1).
  EXPECT_EQ(getPixel(edge.dc, 3, 1), rgb(64, 64, 0));
}

TEST(Gdi, SurfaceDcDrawsIntoCallerPixels) {
  uint32_t pixels[6] = {};
  // With 8 bytes to a row and 32 bits to a pixel, pixel (1,2) is word 2 * 2 + 1 = 5.
  PixelSurface s{pixels, 2, 3, 8, 32};
  HDC dc = createDCForSurface(s);
  ASSERT_NE(dc, 0u);
  setPixel(dc, 1, 2, rgb(1, 2, 3));
  // At 32 bits the colour is stored with red in the high byte: rgb(1,2,3) becomes 0x010203.
  EXPECT_EQ(pixels[5], 0x010203u);
  deleteDC(dc);
}

TEST(Gdi, ScreenDcDrawsIntoTheScreenSurface) {
  HDC dc = getDC(0);
  ASSERT_NE(dc, 0u);
  // The screen is 16 bits, so full green is 6 bits at bit 5 onward: 0x07E0.
  EXPECT_EQ(getDeviceBitsPerPixel(dc), 16);
  setPixel(dc, 3, 4, rgb(0, 255, 0));
  PixelSurface& screen = screenSurface();
  // The pitch is in bytes, so the row address is computed on a byte pointer before it is viewed as
  // 16-bit pixels.
  const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(screen.bits) + 4 * screen.pitch);
  EXPECT_EQ(row[3], 0x07E0);
  EXPECT_EQ(releaseDC(0, dc), 1);
}

TEST(Gdi, WindowDcIsOffsetAndClippedToTheWindow) {
  // Window classes persist across tests in this process, so registration happens only once.
  if (!isClassRegistered(u"GDITEST")) {
    WNDCLASS c;
    c.className = u"GDITEST";
    c.windowProc = defWindowProc;
    ASSERT_TRUE(registerClass(c));
  }
  // The window covers x 10..59 and y 20..59. The checks below probe one pixel on each side of that
  // area.
  HWND hwnd = createWindowEx(0, u"GDITEST", u"gdi probe", WS_POPUP | WS_VISIBLE, 10, 20, 50, 40, 0, 0, nullptr);
  ASSERT_NE(hwnd, 0u);
  PixelSurface& screen = screenSurface();
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(screen.bits) + y * screen.pitch)[x];
  };
  HDC whole = getDC(0);
  fillRect(whole, RECT{0, 0, 100, 100}, getStockObject(BLACK_BRUSH));
  releaseDC(0, whole);
  HDC dc = getDC(hwnd);
  // The oversized fill is clipped to the window, so the black screen outside it stays 0.
  fillRect(dc, RECT{-100, -100, 1000, 1000}, getStockObject(WHITE_BRUSH));
  EXPECT_EQ(at(10, 20), 0xFFFF);
  EXPECT_EQ(at(59, 59), 0xFFFF);
  EXPECT_EQ(at(9, 20), 0);
  EXPECT_EQ(at(60, 59), 0);
  EXPECT_EQ(at(10, 60), 0);
  setPixel(dc, 1, 2, rgb(255, 0, 0));
  // Window coordinates start at the window's top-left corner, so (1,2) lands at screen (11,22).
  EXPECT_EQ(at(11, 22), 0xF800);
  EXPECT_EQ(getPixel(dc, 1, 2), rgb(248, 0, 0));
  // x = 50 equals the window width, which is just outside it.
  EXPECT_EQ(getPixel(dc, 50, 0), CLR_INVALID);  // outside the window
  releaseDC(hwnd, dc);
  destroyWindow(hwnd);
  // Drains the messages left after destruction so they do not reach later tests.
  MSG m;
  while (peekMessage(m, true)) dispatchMessage(m);
}

TEST(Gdi, LiberationSansDrawsGlyphPixels) {
  MemoryDc m(120, 40, 16);
  HFONT font = createFont(-20, FW_BOLD, false, false, u"Arial");
  ASSERT_NE(font, 0u);
  selectObject(m.dc, font);
  setTextColor(m.dc, rgb(255, 255, 255));
  setBkMode(m.dc, TRANSPARENT);
  ASSERT_TRUE(textOut(m.dc, 2, 2, u"Kestrune"));
  int lit = countNot(m.dc, 120, 40, rgb(0, 0, 0));
  EXPECT_GT(lit, 100);
  SIZE extent;
  ASSERT_TRUE(getTextExtentPoint(m.dc, u"Kestrune", extent));
  EXPECT_GT(extent.cx, 60);
  // Eight glyphs have to fit within the 120-pixel bitmap drawn from x = 2, hence the upper bound.
  EXPECT_LT(extent.cx, 118);
  TEXTMETRIC tm;
  ASSERT_TRUE(getTextMetrics(m.dc, tm));
  EXPECT_GE(tm.height, 20);
  EXPECT_LE(tm.height, 26);
  // A single line of text is one text height tall.
  EXPECT_EQ(extent.cy, tm.height);
  // Nothing is drawn right of the text's extent.
  for (int y = 0; y < 40; ++y)
    for (int x = 2 + extent.cx + 2; x < 120; ++x) ASSERT_EQ(getPixel(m.dc, x, y), rgb(0, 0, 0));
  // The stock font is selected back before the font is deleted.
  selectObject(m.dc, getStockObject(SYSTEM_FONT));
  deleteObject(font);
}

TEST(Gdi, FontsKeepTheirRequestAndFallBack) {
  HFONT odd = createFont(14, FW_NORMAL, true, true, u"No Such Face At All");
  ASSERT_NE(odd, 0u);  // falls back to the stock face file, never to nothing
  LOGFONT info;
  ASSERT_TRUE(getFontInfo(odd, info));
  // The stored request keeps the positive height 14 as given, even though the face falls back.
  EXPECT_EQ(info.height, 14);
  EXPECT_TRUE(info.italic);
  EXPECT_TRUE(info.underline);
  EXPECT_EQ(info.faceName, u"No Such Face At All");
  MemoryDc m(60, 30, 32);
  selectObject(m.dc, odd);
  TEXTMETRIC tm;
  ASSERT_TRUE(getTextMetrics(m.dc, tm));
  EXPECT_GE(tm.height, 13);
  EXPECT_LE(tm.height, 15);
  // The stock font draws text too.
  MemoryDc s(60, 30, 32);
  setTextColor(s.dc, rgb(255, 255, 255));
  setBkMode(s.dc, TRANSPARENT);
  textOut(s.dc, 0, 0, u"Hi");
  EXPECT_GT(countNot(s.dc, 60, 30, rgb(0, 0, 0)), 10);
  deleteObject(odd);  // while selected: the DC goes back to the stock font
  // Metrics still read after deleting the selected font, because the DC falls back to the stock
  // font.
  ASSERT_TRUE(getTextMetrics(m.dc, tm));
}

TEST(Gdi, DrawTextBreaksCentresAndMeasures) {
  MemoryDc m(100, 100, 32);
  HFONT font = createFont(-12, FW_NORMAL, false, false, u"Arial");
  selectObject(m.dc, font);
  TEXTMETRIC tm;
  getTextMetrics(m.dc, tm);
  RECT r{0, 0, 60, 0};
  // DT_CALCRECT only measures. Six words wrapped at 60 pixels take at least three lines, and the
  // returned height is written into r.bottom.
  int h = drawText(m.dc, u"one two three four five six", r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 3 * tm.height);
  EXPECT_EQ(r.bottom, h);
  EXPECT_LE(r.right, 60);
  RECT single{0, 0, 10, 0};
  // A single line measures to its own extent, so the 10-pixel width grows to extent.cx.
  drawText(m.dc, u"one two", single, DT_SINGLELINE | DT_CALCRECT);
  SIZE extent;
  getTextExtentPoint(m.dc, u"one two", extent);
  EXPECT_EQ(single.right, extent.cx);
  EXPECT_EQ(single.bottom, tm.height);

  // Centred in a rectangle: the lit pixels are balanced around its middle and clipped
  // to it.
  setTextColor(m.dc, rgb(255, 255, 255));
  setBkMode(m.dc, TRANSPARENT);
  RECT box{20, 20, 80, 80};
  drawText(m.dc, u"IIII", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int minX = 100, maxX = -1, minY = 100, maxY = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (getPixel(m.dc, x, y) != rgb(0, 0, 0)) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0);
  // The midpoint of the lit pixels lies within a few pixels of the box centre (50,50). Glyph side
  // bearings leave some slack.
  EXPECT_NEAR((minX + maxX) / 2.0, 50, 3);
  EXPECT_NEAR((minY + maxY) / 2.0, 50, 4);
  selectObject(m.dc, getStockObject(SYSTEM_FONT));
  deleteObject(font);
}

TEST(Gdi, OpaqueTextFillsItsCell) {
  MemoryDc m(80, 30, 32);
  setBkMode(m.dc, OPAQUE);
  setBkColor(m.dc, rgb(0, 0, 255));
  setTextColor(m.dc, rgb(255, 255, 255));
  textOut(m.dc, 0, 0, u"ab");
  SIZE extent;
  getTextExtentPoint(m.dc, u"ab", extent);
  // In opaque mode the whole cell up to extent.cy - 1 is filled with the background colour, while
  // column extent.cx just past the cell stays black.
  EXPECT_EQ(getPixel(m.dc, 0, extent.cy - 1), rgb(0, 0, 255));
  EXPECT_EQ(getPixel(m.dc, extent.cx, 0), rgb(0, 0, 0));
}
