// Bitmap font drawing: code page conversion, cell lookup, scaled glyph copies and the
// word-wrapping layout of formatted text.
#include "gui/BitmapFont.h"

#include <algorithm>

BitmapFont::BitmapFont(const os::WString& picturePath, int columns_, int rows_, int caseConversion_,
                       int startCode_)
    : picture_(picturePath, true) {
  // Cell sizes are set only when the picture loaded and the grid has at least one column and one
  // row; otherwise they stay 0, valid() is false and every draw call returns at once. Integer
  // division drops any leftover pixels at the right and bottom of the picture.
  columns = columns_;
  rows = rows_;
  caseConversion = caseConversion_;
  startCode = startCode_;
  glyphCount = columns * rows;
  if (picture_.valid() && columns > 0 && rows > 0) {
    cellWidth = picture_.width() / columns;
    cellHeight = picture_.height() / rows;
  }
}

int BitmapFont::glyphIndex(int code) const {
  // Codes before startCode or past the last cell fall back to cell 0: with startCode 32 and a 16
  // by 6 grid (96 cells), code 65 draws cell 33 and code 200 draws cell 0.
  int index = code - startCode;
  return (index < 0 || index >= glyphCount) ? 0 : index;
}

int BitmapFont::convert(os::WStringView text) {
  // Character by character into the font's own buffer: drawing text allocates nothing.
  int n = int(std::min<size_t>(text.size(), kBufferChars));
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(os::toCp1252(text[size_t(i)]));
    if (caseConversion == 1 && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (caseConversion == 2 && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    buffer_[i] = c;
  }
  buffer_[n] = 0;
  return n;
}

void BitmapFont::drawGlyph(Image* surface, os::HDC dc, int index, int x, int y, int w, int h) {
  // Cells are read row by row: index 13 in a 10-column grid is column 3 of row 1.
  int sx = (index % columns) * cellWidth, sy = (index / columns) * cellHeight;
  // A surface always gets a stretched copy; a DC gets a plain copy when the size matches the cell
  // and a stretch otherwise.
  if (surface) {
    Image::stretchTo(picture_, *surface, x, y, w, h, sx, sy, cellWidth, cellHeight, false);
  } else if (w == cellWidth && h == cellHeight) {
    picture_.drawToDC(dc, x, y, sx, sy, w, h, false);
  } else {
    picture_.stretchToDC(dc, x, y, w, h, sx, sy, cellWidth, cellHeight, false);
  }
}

void BitmapFont::drawConverted(Image* surface, os::HDC dc, int x, int y, int from, int to, int gw, int gh) {
  for (int i = from; i < to; ++i) {
    int c = buffer_[i];
    // Spaces draw nothing but still advance x by one glyph width.
    if (c != ' ') drawGlyph(surface, dc, glyphIndex(c), x, y, gw, gh);
    x += gw;
  }
}

void BitmapFont::drawLine(Image* surface, os::HDC dc, int x, int y, os::WStringView text, int glyphHeight) {
  if (!valid()) return;
  int n = convert(text);
  int gw = cellWidth, gh = cellHeight;
  if (glyphHeight != 0) {
    gh = glyphHeight;
    // The width follows the height ratio in integer arithmetic: 12 by 16 cells at glyphHeight 24
    // give glyphs 18 wide.
    gw = cellWidth * glyphHeight / cellHeight;
  }
  drawConverted(surface, dc, x, y, 0, n, gw, gh);
}

void BitmapFont::drawFormatted(Image* surface, os::HDC dc, const os::RECT& rect, os::WStringView text,
                               int glyphHeight, int alignment) {
  if (!valid()) return;
  int n = convert(text);
  int gw = cellWidth, gh = cellHeight;
  if (glyphHeight != 0) {
    gh = glyphHeight;
    gw = cellWidth * glyphHeight / cellHeight;
  }
  // Scaling can round the width down to 0 (3-wide, 16-high cells at height 4 give 3 * 4 / 16 = 0),
  // and then nothing is drawn.
  if (gw <= 0 || gh <= 0) return;
  int top = rect.top;
  int i = 0;
  while (i < n) {
    // A line that would start at or below the bottom is dropped, but a line starting above it is
    // drawn whole even if it crosses the bottom.
    if (top >= rect.bottom) return;
    // Collect one line: up to a "\n\r" break or until the next glyph would pass right.
    int start = i, end = i, next = i;
    int lastBreak = -1;
    int width = 0;
    for (;;) {
      if (end >= n) {
        next = end;
        break;
      }
      // Only '\n' followed by '\r' ends a line here, and next skips both characters; a lone '\n'
      // is just a break point, like a blank.
      if (buffer_[end] == '\n' && end + 1 < n && buffer_[end + 1] == '\r') {
        next = end + 2;
        break;
      }
      // The end > start test puts at least one glyph on every line, so a rectangle narrower than
      // one glyph still makes progress.
      if (rect.left + width + gw > rect.right && end > start) {
        if (lastBreak >= start) {
          // The blank stays at the end of this line and counts toward its width and alignment;
          // with no blank in the line it breaks mid-word at end.
          end = lastBreak + 1;  // break after the last blank or control inside the line
        }
        next = end;
        break;
      }
      // Codes below 33 (space and the control characters) are the places a long line may break.
      if (buffer_[end] < 33) lastBreak = end;
      width += gw;
      ++end;
    }
    int lineWidth = (end - start) * gw;
    int x = rect.left;
    // Centring splits the spare width: a 100-wide rectangle with a 40-wide line starts at left +
    // 30.
    if (alignment == 1) x += (rect.right - rect.left - lineWidth) / 2;
    else if (alignment == 2) x = rect.right - lineWidth;
    drawConverted(surface, dc, x, top, start, end, gw, gh);
    top += gh;
    // next is past the "\n\r" pair after a hard break, and equal to end otherwise.
    i = next;
  }
}
