// Sprite text, textures, cloning and drawing in both variants onto surfaces and DCs; a
// wrapped text on a surface is kept as a picture of its box and copied back while unchanged,
// a scaled texture as its scaled picture.
#include "gui/Sprite.h"

#include <algorithm>

#include "data/Data.h"
#include "gui/BitmapFont.h"
#include "gui/Scene.h"
#include "gui/Texture.h"
#include "image/Imaging.h"
#include "platform/Gdi.h"

Sprite::Sprite(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {
  type = kPageObjectSprite;
  clipW = width_;
  clipH = height_;
  textSize = scaleToScreen(16);
  text_.reserve(size_t(textCapacity));
}

Sprite::~Sprite() = default;

// The clip starts as the whole sprite, and setTextures replaces it later. The text buffer is
// reserved at textCapacity (5 unless changed), so short texts set later reuse it.
void Sprite::setText(os::WStringView text, bool force) {
  // Counted on every call, even for the same text, so a kept text picture is always drawn anew
  // after any setText.
  ++textVersion_;
  // A fresh buffer is made only when forced or when the text plus one does not fit. For example,
  // with capacity 5, "Hello" needs 6, so the capacity becomes 6. Swapping with the fresh string
  // drops the old buffer; otherwise assign reuses it.
  if (force || int(text.size()) + 1 > textCapacity) {
    textCapacity = int(text.size()) + 1;
    os::WString fresh;
    fresh.reserve(size_t(textCapacity));
    text_.swap(fresh);
  }
  text_.assign(text);
  // A template item cannot hold a line break or a colon: "\n" and "^c" stand for them.
  for (size_t i = 0; i + 1 < text_.size(); ++i) {
    if (text_[i] == u'\\' && text_[i + 1] == u'n') {
      text_[i] = u'\n';
      text_[i + 1] = u'\r';
      ++i;
    } else if (text_[i] == u'^' && text_[i + 1] == u'c') {
      text_[i] = u':';
      text_[i + 1] = u' ';
      ++i;
    }
  }
}

// The pointers are stored even when both pictures are null; the size and clip are then left as
// they were. A negative width or height replaces both with the reference's size. The default clip
// (all -1) becomes 0, 0 and the whole reference picture.
void Sprite::setTextures(Texture* t, Texture* b, Texture* a, TextureClip clip) {
  texture = t;
  brightTexture = b;
  alphaTexture = a;
  if (!t && !b) return;
  Texture* reference = t ? t : b;
  if (width < 0 || height < 0) {
    width = reference->width();
    height = reference->height();
  }
  if (a && (a->width() != reference->width() || a->height() != reference->height())) {
    showImageMessage(0,
                     os::format(u"The texture alpha image \"%s\" has different dimension to the texture image.",
                                a->fileName.c_str()),
                     u"Error", os::MB_OK | os::MB_ICONERROR);
    alphaTexture = nullptr;
  }
  if (clip.x >= 0 && clip.y >= 0 && clip.width >= 0 && clip.height >= 0) {
    clipX = clip.x;
    clipY = clip.y;
    clipW = clip.width;
    clipH = clip.height;
  } else {
    clipX = clipY = 0;
    clipW = reference->width();
    clipH = reference->height();
  }
}

// The stretch (pad false) changes the texture itself, so every sprite sharing it sees the new
// size. The setTextures call then resets the clip to the whole, now resized, reference picture.
void Sprite::normalizeTextures() {
  for (Texture* t : {texture, brightTexture, alphaTexture})
    if (t && t->valid() && (t->width() != width || t->height() != height)) t->resize(width, height, false);
  setTextures(texture, brightTexture, alphaTexture);
}

// The implicit copy copies the pointer members, so the clone shares its textures and fonts with
// the original.
std::unique_ptr<Sprite> Sprite::clone() const {
  auto copy = std::make_unique<Sprite>(*this);
  copy->isClone = true;
  return copy;
}

// The body is the texture when it is valid, else the fill colour unless -1, else nothing. Outline
// and text are drawn over it, and the animation steps only after drawing, so this frame shows the
// current picture.
void Sprite::draw(Image* surface, os::HDC dc, int px, int py, float elapsed, int frameNumber) {
  bool bright = status != 0;
  Texture* tex = bright ? brightTexture : texture;
  int32_t fill = bright ? brightColour : colour;
  int32_t frame = bright ? brightFrameColour : frameColour;
  if (tex && tex->valid()) {
    drawTexture(surface, dc, tex, px, py);
  } else if (fill != -1) {
    if (surface) {
      surface->fill(uint32_t(fill), px, py, width, height);
    } else {
      os::RECT r{px, py, px + width, py + height};
      dcops::fillRect(dc, r, colourRef(uint32_t(fill)));
    }
  }
  if (frame != -1) drawOutline(surface, dc, px, py, uint32_t(frame));
  if (!text_.empty()) drawText(surface, dc, px, py);
  advance(elapsed, frameNumber);
}

void Sprite::advance(float elapsed, int frameNumber) {
  Texture* tex = status != 0 ? brightTexture : texture;
  // A texture shared by several sprites advances once per scene frame.
  if (tex && tex->valid() && tex->animated && tex->lastAdvanced != frameNumber) {
    tex->animate(elapsed);
    tex->lastAdvanced = frameNumber;
  }
}

void Sprite::drawTexture(Image* surface, os::HDC dc, Texture* tex, int px, int py) {
  Image* picture = tex->currentImage();
  if (surface) {
    Image* mask = nullptr;
    // The alpha picture is taken at the shown texture's frame number, so an animated mask follows
    // the animation. frameImage clamps the number when the mask has fewer frames.
    if (alphaTexture && alphaTexture->valid()) mask = alphaTexture->frameImage(tex->currentFrame);
    if (mask) {
      Image::blendTo(*picture, *surface, mask, textureTransparency, px, py, width, height, clipX, clipY, clipW, clipH);
    } else if (textureTransparency == 0) {
      // At unscaled size a keyed copy is made; a scaled one goes through scaledPicture_, which
      // keeps its last scaled result.
      if (width == clipW && height == clipH)
        Image::copyTo(*picture, *surface, px, py, clipX, clipY, clipW, clipH, false);
      else
        scaledPicture_.draw(*picture, *surface, px, py, width, height, clipX, clipY, clipW, clipH);
    } else {
      Image::blendTo(*picture, *surface, nullptr, textureTransparency, px, py, width, height, clipX, clipY, clipW,
                     clipH);
    }
  } else if (width == clipW && height == clipH) {
    picture->drawToDC(dc, px, py, clipX, clipY, clipW, clipH, false);
  } else {
    picture->stretchToDC(dc, px, py, width, height, clipX, clipY, clipW, clipH, false);
  }
}

void Sprite::reserveScaledPicture(int w, int h) { scaledPicture_.reserve(w, h, true); }

void Sprite::drawOutline(Image* surface, os::HDC dc, int px, int py, uint32_t c) {
  // One pixel outside the sprite all round; two pixels wide on screens of twice the
  // design size or more.
  int pen = displayLayout().scale >= 2 * 65536 ? 2 : 1;
  // The right and bottom are exclusive. A 20x20 sprite at (10, 10) gets an outline from (9, 9) to
  // (31, 31), covering pixels 9 to 30 on each axis.
  drawRectOutline(surface, dc, px - 1, py - 1, px + width + 1, py + height + 1, c, pen);
}

void Sprite::drawText(Image* surface, os::HDC dc, int px, int py) {
  bool bright = status != 0;
  int tx = px + textOffsetX + 1, ty = py + textOffsetY;
  BitmapFont* font = bright ? brightBitmapFont : bitmapFont;
  bool ascii = true;
  for (char16_t c : text_)
    if (c >= 128) {
      ascii = false;
      break;
    }
  // The bitmap font is used only when it is valid and every character is below 128; any other text
  // falls through to the platform font.
  if (font && font->valid() && ascii) {
    if (formatted) {
      os::RECT r{tx, ty, px + textOffsetX + width - 2, py + textOffsetY + height};
      font->drawFormatted(surface, dc, r, text_, textSize, textAlignment);
    } else {
      font->drawLine(surface, dc, tx, ty, text_, textSize);
    }
    return;
  }
  // With a surface, its own DC is drawn into; with neither a surface DC nor a DC, no text is
  // drawn.
  os::HDC target = surface ? surface->dc() : dc;
  if (!target) return;
  os::WStringView face = fontFace.empty() ? os::WStringView(u"Arial") : os::WStringView(fontFace);
  // A font is created only when the target does not already hold a matching one, so sprites drawn
  // in a row with the same font reuse it.
  if (!dcops::hasFont(target, textSize, textWeight, italic, underline, face)) {
    os::HFONT font = dcops::createFont(textSize, textWeight, italic, underline, face);
    os::HGDIOBJ old = os::selectObject(target, font);
    if (old) os::deleteObject(old);
  }
  // Only status 1 (pressed, checked) switches the platform text colour.
  const uint32_t colour = colourRef(status == 1 ? brightTextColour : textColour);
  os::setTextColor(target, colour);
  // With a transparent background only the glyph pixels change, which is what lets the kept
  // picture stand for the drawing.
  os::setBkMode(target, os::TRANSPARENT);
  os::RECT box{tx, ty, px + textOffsetX + width - 2, py + textOffsetY + height};
  if (!formatted) {
    dcops::textOut(target, tx, ty, text_);
    return;
  }
  // Alignment 1 centres and 2 right-aligns; any other value aligns left.
  uint32_t align = textAlignment == 1 ? os::DT_CENTER : textAlignment == 2 ? os::DT_RIGHT : os::DT_LEFT;
  // A wrapped text is clipped to its box, so the box region of the surface holds all it
  // writes: the kept picture of it stands in for drawing while nothing changed.
  os::RECT clip;
  // The kept picture needs a surface with pixel memory and a clip box; otherwise the text is drawn
  // every time.
  if (!surface || !surface->pixels() || !os::getClipBox(target, clip)) {
    dcops::drawText(target, text_, box, align | os::DT_WORDBREAK);
    return;
  }
  // The region is the box cut to the clip. For example, a box spanning x 0 to 100 with a clip
  // spanning x 50 to 200 keeps x 50 to 100.
  os::RECT region{std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
                  std::min(box.bottom, clip.bottom)};
  if (region.right <= region.left || region.bottom <= region.top) return;  // nothing of it shows
  TextPicture& kept = textPicture_;
  const int32_t rx = region.left, ry = region.top, rw = region.right - region.left, rh = region.bottom - region.top;
  // Reused only when every key field matches and the pixels now under the region equal those saved
  // before the last drawing.
  if (textPictureFits(*surface, box, region, colour, face) &&
      surface->regionEquals(rx, ry, rw, rh, kept.before.data())) {
    surface->writeRegion(rx, ry, rw, rh, kept.after.data());
    return;
  }
  // For example, a region of 100 x 20 at 2 bytes per pixel needs 4000 bytes. The buffers only
  // grow, so a smaller text later allocates nothing.
  const size_t bytes = size_t(rw) * size_t(surface->pixelStep()) * size_t(rh);
  // The picture stays invalid while its buffers are being rewritten.
  kept.valid = false;
  if (kept.before.size() < bytes) kept.before.resize(bytes);
  if (kept.after.size() < bytes) kept.after.resize(bytes);
  surface->readRegion(rx, ry, rw, rh, kept.before.data());
  os::RECT drawn = box;
  dcops::drawText(target, text_, drawn, align | os::DT_WORDBREAK);
  surface->readRegion(rx, ry, rw, rh, kept.after.data());
  kept.valid = true;
  // These are the same fields textPictureFits compares, so the next identical drawing is
  // recognised.
  kept.pixelStep = surface->pixelStep();
  kept.box = box;
  kept.region = region;
  kept.textVersion = textVersion_;
  kept.size = textSize;
  kept.weight = textWeight;
  kept.alignment = textAlignment;
  kept.italic = italic;
  kept.underline = underline;
  kept.colour = colour;
  kept.face.assign(face);
}

bool Sprite::textPictureFits(const Image& surface, const os::RECT& box, const os::RECT& region, uint32_t colour,
                             os::WStringView face) const {
  const TextPicture& k = textPicture_;
  auto same = [](const os::RECT& a, const os::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // The text itself is not compared, only its version, which every setText call changes.
  return k.valid && k.pixelStep == surface.pixelStep() && same(k.box, box) && same(k.region, region) &&
         k.textVersion == textVersion_ && k.size == textSize && k.weight == textWeight &&
         k.alignment == textAlignment && k.italic == italic && k.underline == underline && k.colour == colour &&
         os::WStringView(k.face) == face;
}
