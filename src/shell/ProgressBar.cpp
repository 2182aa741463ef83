// The loading bar shown while a race is built: drawn straight onto the canvas's
// drawing surface and presented at once, since no frames run during loading. It sits
// in a framed panel in the game's colours in the lower part of the page, below the
// loading message, with the current step written above the bar.
#include <algorithm>

#include "platform/Gdi.h"
#include "shell/Display.h"
#include "shell/SystemServices.h"
#include "shell/Window.h"

namespace {

void fill(os::HDC dc, const os::RECT& r, os::COLORREF colour) {
  os::HBRUSH brush = os::createSolidBrush(colour);
  os::fillRect(dc, r, brush);
  os::deleteObject(brush);
}

// A one-pixel outline just inside the rectangle.
void outline(os::HDC dc, const os::RECT& r, os::COLORREF colour) {
  fill(dc, os::RECT{r.left, r.top, r.right, r.top + 1}, colour);
  fill(dc, os::RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  fill(dc, os::RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  fill(dc, os::RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

}  // namespace

void drawProgressBar(Window* canvas, os::WStringView text, int percent) {
  if (!canvas || !canvas->drawingDC()) return;
  os::HDC dc = canvas->drawingDC();
  const int width = canvas->clientWidth(), height = canvas->clientHeight();
  const os::COLORREF night = os::rgb(10, 22, 48), trough = os::rgb(15, 33, 66), ice = os::rgb(127, 183, 224),
                     amber = os::rgb(255, 176, 58), snow = os::rgb(244, 249, 255);

  // The panel: as wide as three quarters of the page, at most 220 design pixels.
  const int panelWidth = std::min(width * 3 / 4, scaleToScreen(220));
  const int pad = scaleToScreen(6), textHeight = scaleToScreen(16), barHeight = scaleToScreen(10);
  const int panelHeight = pad + textHeight + scaleToScreen(3) + barHeight + pad;
  const int left = (width - panelWidth) / 2;
  const int top = height - panelHeight - scaleToScreen(14);
  const os::RECT panel{left, top, left + panelWidth, top + panelHeight};
  const os::RECT bar{left + pad, panel.bottom - pad - barHeight, panel.right - pad, panel.bottom - pad};
  const int filled = (bar.right - bar.left - 2) * std::clamp(percent, 0, 100) / 100;

  // The builders report progress hundreds of times, mostly without changing the text
  // and moving the bar by a pixel or none: then only the new piece of the bar is drawn
  // and shown, which leaves the same picture as drawing the whole panel again.
  struct Shown {
    Window* canvas = nullptr;
    os::HDC dc{};
    int width = 0, height = 0, filled = -1, percent = 0;
    os::WString text;
  };
  static Shown shown;
  if (shown.canvas == canvas && shown.dc == dc && shown.width == width && shown.height == height &&
      filled >= shown.filled && percent >= shown.percent && os::WStringView(shown.text) == text) {
    if (filled > shown.filled) {
      os::RECT piece{bar.left + 1 + shown.filled, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1};
      fill(dc, piece, amber);
      canvas->paint(&piece);
    }
    shown.filled = filled;
    shown.percent = percent;
    return;
  }
  // A bar that goes back (a new loading run, perhaps on a new canvas at the old
  // address) or a new text is drawn whole.
  shown.canvas = canvas;
  shown.dc = dc;
  shown.width = width;
  shown.height = height;
  shown.filled = filled;
  shown.percent = percent;
  shown.text.assign(text.data(), text.size());

  fill(dc, panel, night);
  outline(dc, panel, ice);

  fill(dc, bar, trough);
  if (filled > 0) fill(dc, os::RECT{bar.left + 1, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1}, amber);
  outline(dc, bar, ice);

  // The platform keeps this font: every update of the bar reuses it.
  os::HFONT font = os::sharedFont(scaleToScreen(13), os::FW_BOLD, false, false, u"Arial");
  os::HGDIOBJ oldFont = os::selectObject(dc, font);
  os::setBkMode(dc, os::TRANSPARENT);
  os::RECT line{bar.left, panel.top + pad, bar.right, panel.top + pad + textHeight};
  os::selectClipRect(dc, &line);
  os::COLORREF oldColour = os::setTextColor(dc, snow);
  os::drawText(dc, text, line, os::DT_LEFT | os::DT_SINGLELINE);
  os::selectClipRect(dc, nullptr);
  os::setTextColor(dc, oldColour);
  os::selectObject(dc, oldFont);

  os::RECT area = panel;
  canvas->paint(&area);
}
