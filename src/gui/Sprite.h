// A sprite: the rectangle every 2D thing of a page is made of. It shows a texture (or a
// colour fill), an optional outline and an optional text, each in a normal and a bright
// variant (status non-zero), and may be a widget (button, check box, hyperlink, tip
// link, edit box). Draws onto a pixel surface or a device context without allocating
// per frame; textures are shared with the page's image cache. A wrapped platform text
// drawn onto a surface is kept as a picture of its box (the pixels before and after) and
// copied back while nothing it depends on changed; a picture drawn scaled is kept scaled
// and copied while its pixels, size and clip stay the same.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/SceneObject.h"
#include "gui/PageObject.h"
#include "image/Imaging.h"
#include "platform/Text.h"
#include "platform/Types.h"

class BitmapFont;
class Texture;

enum WidgetKind : int {
  kWidgetNone = 0,
  kWidgetButton = 1,
  kWidgetCheckbox = 2,
  kWidgetHyperlink = 3,
  kWidgetTiplink = 4,
  kWidgetEditbox = 5,
};

// The rectangle of the reference picture a sprite shows, in the picture's pixels. Any
// negative value (the default) means the whole picture.
struct TextureClip {
  int x = -1, y = -1, width = -1, height = -1;
};

class Sprite : public PageObject {
 public:
  Sprite(int x, int y, int width, int height);
  ~Sprite() override;

  // Copies the text (reallocating only when forced or too small), then turns every
  // "\n" into a line feed plus carriage return and every "^c" into ": ".
  void setText(os::WStringView text, bool force = false);
  const os::WString& text() const { return text_; }
  void setFontFace(os::WStringView face) { fontFace = os::WString(face); }
  // Stores the textures; a negative sprite size takes the reference texture's (the
  // normal one, else the bright one); an alpha texture of another size is refused with a
  // message.
  void setTextures(Texture* texture, Texture* bright = nullptr, Texture* alpha = nullptr, TextureClip clip = {});
  // Stretches every texture of another size to the sprite's size (shared textures too).
  void normalizeTextures();
  std::unique_ptr<Sprite> clone() const;

  // Draws at (x, y) of the target: a surface when given, otherwise the DC; then the
  // texture shown steps its animation (advance).
  void draw(Image* surface, os::HDC dc, int x, int y, float elapsed, int frameNumber);
  // Steps the animation of the texture shown (bright or normal) by the elapsed time,
  // once per scene frame: a texture shared by several sprites advances only for the
  // first of them whose frame number differs from the texture's stamp. A frame that
  // draws nothing calls this alone, so animations keep their pace.
  void advance(float elapsed, int frameNumber);
  // Makes room for the kept scaled picture up to width x height, for a sprite whose size
  // grows as it runs (a progress bar): its frames then allocate nothing.
  void reserveScaledPicture(int w, int h);
  const ScaledPicture& scaledPicture() const { return scaledPicture_; }
  // Counts setText calls, so a page can tell that a text changed without keeping a copy.
  uint32_t textVersion() const { return textVersion_; }
  bool contains(int px, int py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }

  int x, y, width, height;
  int inputLocked = 0;
  int status = 0;
  bool isClone = false;
  bool persistent = false;
  Texture* texture = nullptr;
  Texture* brightTexture = nullptr;
  Texture* alphaTexture = nullptr;
  int textureTransparency = 0;    // 0 keyed copy, else blended with 255 - value
  int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
  int32_t colour = -1, brightColour = -1;            // 0xRRGGBB or -1
  int32_t frameColour = -1, brightFrameColour = -1;
  int textSize;                   // pixels
  int textWeight = 400;
  uint32_t textColour = 0xFFFFFF, brightTextColour = 0xFFFFFF;
  int textAlignment = 0;          // 0 left, 1 centre, 2 right
  bool italic = false, underline = false;
  int textOffsetX = 0, textOffsetY = 0;
  bool formatted = true;
  int widgetKind = kWidgetNone;
  BitmapFont* bitmapFont = nullptr;
  BitmapFont* brightBitmapFont = nullptr;
  uint16_t index = 0, index2 = 0;  // hot keys
  uint16_t labelOffsetX = 10000, labelOffsetY = 10000;  // offset + 10000
  os::WString widgetParameter;
  bool hasWidgetParameter = false;
  int textCapacity = 5;
  os::WString fontFace;

 private:
  void drawTexture(Image* surface, os::HDC dc, Texture* tex, int x, int y);
  void drawOutline(Image* surface, os::HDC dc, int x, int y, uint32_t colour);
  void drawText(Image* surface, os::HDC dc, int x, int y);

  // The last wrapped platform text drawn onto a surface: what it was drawn with, the box
  // region of the surface (its clip applied) before and after. When the key and the
  // region's pixels before are equal again (on any surface of that depth), the pixels
  // after are what drawing would give, byte for byte, so they are copied instead
  // (blending the glyphs is most of a text's cost).
  struct TextPicture {
    bool valid = false;
    int32_t pixelStep = 0;        // the surface's bytes per pixel
    os::RECT box{0, 0, 0, 0};     // the text's box on the surface
    os::RECT region{0, 0, 0, 0};  // box within the surface's clip: the pixels kept
    uint32_t textVersion = 0;
    int size = 0, weight = 0, alignment = 0;
    bool italic = false, underline = false;
    uint32_t colour = 0;
    os::WString face;
    std::vector<uint8_t> before, after;
  };
  bool textPictureFits(const Image& surface, const os::RECT& box, const os::RECT& region, uint32_t colour,
                       os::WStringView face) const;

  os::WString text_;
  TextPicture textPicture_;
  ScaledPicture scaledPicture_;  // the texture as last drawn scaled onto a surface
  uint32_t textVersion_ = 0;
};

// 0x00RRGGBB to a GDI colour.
inline os::COLORREF colourRef(uint32_t rrggbb) {
  return os::rgb(int((rrggbb >> 16) & 0xFF), int((rrggbb >> 8) & 0xFF), int(rrggbb & 0xFF));
}
