// The object factory table and the built-in object types: page defaults, 2D scenes with
// their placement, sprites with every key, and bitmap fonts.
#include "gui/PageFactory.h"

#include <algorithm>
#include <memory>

#include "data/Data.h"
#include "gui/BitmapFont.h"
#include "gui/GuiState.h"
#include "gui/Page3D.h"
#include "gui/PageCaches.h"
#include "gui/PageContent.h"
#include "gui/Scene.h"
#include "gui/Sprite.h"
#include "gui/Texture.h"

namespace {

// The object types: 2D, 3D and sound; a type not listed is the page host's custom object.
const PageObjectType kPageObjectTypes[] = {
    {u"PageSetting", &createPageSetting},
    {u"SceneSprite", &createSceneSprite},
    {u"Scene3D", &createScene3D},
    {u"Sprite", &createSprite},
    {u"Group3D", &createGroup3D},
    {u"Chip3D", &createChip3D},
    {u"Fog", &createFog},
    {u"Light", &createLight},
    {u"LOD", &createLOD},
    {u"BitmapFont", &createBitmapFont},
    {u"Sound", &createSound},
    {u"WaveSound", &createSound},
};

bool has(const ValueList& items, const char16_t* key) { return items.lookup(key) != nullptr; }

int scaled(const ValueList& items, const char16_t* key, int defaultValue) {
  return has(items, key) ? scaleToScreen(items.getInt(key, 0)) : defaultValue;
}

uint16_t storedOffset(int offset) {
  // Label offsets live in 16 bits as offset + 10000.
  return uint16_t(std::max(0, std::min(65535, offset + 10000)));
}

// The picture of a template key from the page's image cache, or null when the key is
// absent or the picture could not be loaded.
Texture* picture(PageContent& page, const ValueList& items, const char16_t* key) {
  const char16_t* name = items.lookup(key);
  if (!name || !*name) return nullptr;
  Texture* texture = page.imageCache().get(page.pageFolder(), name, TextureSizing::AsLoaded);
  return texture && texture->valid() ? texture : nullptr;
}

int placeLength(const ValueList& items, const char16_t* key, int pageLength) {
  const char16_t* text = items.lookup(key);
  if (!text) return pageLength;
  if (os::WStringView(text).find(u'%') != os::WStringView::npos)
    return int(textToFloat(text, 0.0f) * float(pageLength) * 0.01f + 0.5f);
  return scaleToScreen(textToInt(text, 0));
}

int placeOrigin(const ValueList& items, const char16_t* key, const char16_t* containerKey, int pageLength,
                int length) {
  const char16_t* text = items.lookup(key);
  if (text && os::WStringView(trimBlanks(text)) == u"CENTER") return (pageLength - length) >> 1;
  int origin = scaleToScreen(textToInt(text, 0));
  int container = items.getInt(containerKey, 0);
  if (container > 0) origin += (pageLength - scaleToScreen(container)) >> 1;
  return origin;
}

uint16_t upperLetter(uint16_t key) { return (key >= 'a' && key <= 'z') ? uint16_t(key - 32) : key; }

bool isLink(const Sprite& sprite) {
  return sprite.widgetKind == kWidgetHyperlink || sprite.widgetKind == kWidgetTiplink;
}

// The widget kind of GUIType and its parameter: a check box's group and persistence, a
// link's target.
void readWidgetKeys(Sprite& sprite, const ValueList& items) {
  if (const char16_t* guiType = items.lookup(u"GUIType")) {
    os::WString kind = os::toLowerAscii(guiType);
    if (kind == u"button") sprite.widgetKind = kWidgetButton;
    else if (kind == u"checkbox") sprite.widgetKind = kWidgetCheckbox;
    else if (kind == u"hyperlink") sprite.widgetKind = kWidgetHyperlink;
    else if (kind == u"tiplink") sprite.widgetKind = kWidgetTiplink;
    else if (kind == u"editbox") sprite.widgetKind = kWidgetEditbox;
  }
  const char16_t* parameter = nullptr;
  if (sprite.widgetKind == kWidgetCheckbox) {
    parameter = items.lookup(u"group");
    sprite.persistent = items.getBool(u"persistent", false);
  } else if (isLink(sprite)) {
    parameter = items.lookup(u"href");
  }
  if (parameter) {
    sprite.widgetParameter = parameter;
    sprite.hasWidgetParameter = true;
  }
}

// The language table's text for LTID when it has one, else the text key.
os::WString spriteText(const ValueList& items) {
  const char16_t* ltid = items.lookup(u"LTID");
  if (TemplateFile* language = guiState().languageTable; ltid && language) {
    auto translated = language->getString(ltid);
    if (translated && !translated->empty()) return *translated;
  }
  const char16_t* plain = items.lookup(u"text");
  return plain ? os::WString(plain) : os::WString();
}

// An edit box's text may end in its pad title in parentheses (else the title key); its
// parameter becomes "<limit>,<title>", the limit negative when the box may not be left
// empty.
void splitEditboxText(Sprite& sprite, os::WString& text, const ValueList& items) {
  os::WString title;
  bool titleFromText = false;
  size_t paren = text.find(u'(');
  if (paren != os::WString::npos) {
    os::WString part = text.substr(paren);
    size_t b = 0, e = part.size();
    auto strip = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'(' || c == u')'; };
    while (b < e && strip(part[b])) ++b;
    while (e > b && strip(part[e - 1])) --e;
    title = part.substr(b, e - b);
    titleFromText = true;
    text.resize(paren);
  }
  text = os::WString(trimBlanks(text));
  if (!titleFromText) {
    if (const char16_t* t = items.lookup(u"title")) title = t;
  }
  int n = std::max(1, items.getInt(u"maxLength", 20));
  if (!items.getBool(u"allowEmpty", true)) n = -n;
  sprite.widgetParameter = os::format(u"%d,", n) + title;
  sprite.hasWidgetParameter = true;
}

// The text and how it is drawn: font face or bitmap fonts, size, style, offsets,
// alignment and colours (the page's defaults where a key is absent).
void readText(PageContent& page, Sprite& sprite, const ValueList& items) {
  os::WString text = spriteText(items);
  if (sprite.widgetKind == kWidgetEditbox) splitEditboxText(sprite, text, items);
  sprite.setText(text, false);

  if (const char16_t* face = items.lookup(u"textFont")) sprite.setFontFace(face);
  sprite.textSize = std::max(11, scaleToScreen(items.getInt(u"textSize", page.defaultTextSize)));
  sprite.italic = items.getBool(u"textItalic", false);
  sprite.underline = items.getBool(u"textUnderline", isLink(sprite));
  sprite.textWeight = items.getBool(u"textBold", false) ? 700 : 400;
  sprite.textOffsetX = scaled(items, u"textOffsetX", 0);
  sprite.textOffsetY = scaled(items, u"textOffsetY", 0);
  sprite.formatted = items.getInt(u"textFormatted", 1) != 0;
  if (const char16_t* align = items.lookup(u"textAlignment")) {
    os::WStringView a(align);
    if (a == u"LEFT") sprite.textAlignment = 0;
    else if (a == u"CENTER") sprite.textAlignment = 1;
    else if (a == u"RIGHT") sprite.textAlignment = 2;
  }
  sprite.textColour = items.getColor(u"textColor", page.defaultTextColour);
  sprite.brightTextColour = items.getColor(u"textColorBright", page.defaultBrightTextColour);
  const char16_t* fontName = items.lookup(u"BitmapFont");
  if (!fontName) fontName = items.lookup(u"BitmapFontNormal");
  if (fontName) sprite.bitmapFont = page.findFont(fontName);
  const char16_t* brightFontName = items.lookup(u"BitmapFontBright");
  sprite.brightBitmapFont = brightFontName ? page.findFont(brightFontName) : sprite.bitmapFont;
}

// Visibility, fill and outline colours (bright ones default to the normal ones), status.
void readColours(Sprite& sprite, const ValueList& items) {
  sprite.visible = items.getBool(u"visible", true) ? 1 : 0;
  sprite.colour = has(items, u"color") ? int32_t(items.getColor(u"color", 0)) : -1;
  sprite.brightColour = has(items, u"colorBright") ? int32_t(items.getColor(u"colorBright", 0)) : sprite.colour;
  sprite.frameColour = has(items, u"frame") ? int32_t(items.getColor(u"frame", 0)) : -1;
  sprite.brightFrameColour =
      has(items, u"frameBright") ? int32_t(items.getColor(u"frameBright", 0)) : sprite.frameColour;
  sprite.status = items.getInt(u"status", 0);
}

// The pictures and their clip; pictures that cannot be loaded are left out, so the
// sprite shows its colours instead. A sprite without a width or height takes the
// picture's size, scaled to the screen.
void readPictures(PageContent& page, Sprite& sprite, const ValueList& items, bool sizeMissing) {
  const TextureClip clip{items.getInt(u"clipX", -1), items.getInt(u"clipY", -1), items.getInt(u"clipW", -1),
                         items.getInt(u"clipH", -1)};
  Texture* texture = picture(page, items, u"texture");
  Texture* bright = picture(page, items, u"textureBright");
  if (!bright) bright = picture(page, items, u"bright");
  if (!bright) bright = texture;
  Texture* alpha = picture(page, items, u"textureAlpha");
  sprite.textureTransparency = std::max(0, std::min(255, items.getInt(u"textureTransparency", 0)));
  bool sizeFromTexture = sizeMissing && (texture || bright);
  sprite.setTextures(texture, bright, alpha, clip);
  if (sizeFromTexture) {
    sprite.width = scaleToScreen(sprite.width);
    sprite.height = scaleToScreen(sprite.height);
  }
  if (!items.getBool(u"animationEnabled", true)) {
    if (texture) texture->animated = false;
    if (bright) bright->animated = false;
  }
  if (items.getBool(u"normalizeTexture", false)) sprite.normalizeTextures();
}

// Hot keys and their label offsets (scenes in hot-key mode only).
void readHotKeys(Sprite& sprite, const ValueList& items) {
  sprite.index = parseKeyName(items.lookup(u"index"));
  sprite.index2 = upperLetter(parseKeyName(items.lookup(u"index2")));
  if (sprite.index != 0 && !(sprite.index >= '0' && sprite.index <= 'Z')) sprite.index2 = sprite.index;
  sprite.labelOffsetX = storedOffset(scaled(items, u"indexOffsetX", 0));
  sprite.labelOffsetY = storedOffset(scaled(items, u"indexOffsetY", 0));
}

// Puts the sprite into its scene under the key, or number copies of it named by the key
// with their decimal index appended (the key is never used as a format text, so a '%'
// in it is just a character). A sprite of the same name is replaced and destroyed.
void putSprites(PageContent& page, SpriteScene& scene, const os::WString& key, std::unique_ptr<Sprite> sprite,
                int number) {
  auto put = [&](const os::WString& name, std::unique_ptr<Sprite> object) {
    std::unique_ptr<PageObject> old(scene.putChild(name, object.release()));
    if (!old) return;
    if (page.focusedWidget() == old.get()) page.setFocusedWidget(nullptr);
    if (scene.focusedSprite == old.get()) scene.focusedSprite = nullptr;
  };
  if (number < 1) {
    put(key, std::move(sprite));
    return;
  }
  const Sprite* original = sprite.get();  // the scene owns it from here on
  put(key + u"0", std::move(sprite));
  for (int i = 1; i < number; ++i) put(key + os::format(u"%d", i), original->clone());
}

}  // namespace

PageObjectCreator findPageObjectCreator(os::WStringView type) {
  for (const PageObjectType& entry : kPageObjectTypes)
    if (type == entry.type) return entry.create;
  return nullptr;
}

void placeScene(Scene& scene, const ValueList& items, int pageWidth, int pageHeight) {
  scene.width = placeLength(items, u"width", pageWidth);
  scene.height = placeLength(items, u"height", pageHeight);
  scene.x = placeOrigin(items, u"x", u"containerWidth", pageWidth, scene.width);
  scene.y = placeOrigin(items, u"y", u"containerHeight", pageHeight, scene.height);
}

void readSceneKeys(PageContent& page, Scene& scene, const ValueList& items) {
  placeScene(scene, items, page.width(), page.height());
  scene.backgroundColour = has(items, u"bkgColor") ? int32_t(items.getColor(u"bkgColor", 0)) : -1;
  scene.backgroundTexture = picture(page, items, u"bkgTexture");
  scene.visible = items.getBool(u"visible", true);
  scene.buffered = items.getBool(u"buffered", false);
  scene.transparentColour = int32_t(items.getColor(u"transparentColor", 0));
}

void createPageSetting(PageContent& page, const os::WString& /*key*/, const ValueList& items) {
  page.defaultTextColour = items.getColor(u"defaultTextColor", page.defaultTextColour);
  page.defaultBrightTextColour = items.getColor(u"defaultTextColorBright", page.defaultBrightTextColour);
  page.defaultTextSize = items.getInt(u"defaultTextSize", page.defaultTextSize);
}

void createSceneSprite(PageContent& page, const os::WString& key, const ValueList& items) {
  // A scene defined again by a merged template keeps its objects and takes the new keys.
  Scene* existing = page.findScene(key);
  SpriteScene* scene = existing && existing->kind == kSceneKindSprite ? static_cast<SpriteScene*>(existing) : nullptr;
  bool fresh = !scene;
  if (fresh) scene = new SpriteScene;
  readSceneKeys(page, *scene, items);
  scene->labelColour = items.getColor(u"indexTextColor", 0xFFFF00);
  scene->labelSize = std::max(11, scaleToScreen(items.getInt(u"indexTextSize", 14)));
  int offsetX = items.getInt(u"indexOffsetX", 0), offsetY = items.getInt(u"indexOffsetY", 0);
  scene->labelOffsetX = storedOffset(scaleToScreen(items.getInt(u"indexTextOffsetX", offsetX)));
  scene->labelOffsetY = storedOffset(scaleToScreen(items.getInt(u"indexTextOffsetY", offsetY)));
  scene->navigationMode = items.getInt(u"navigationMode", 0);
  if (fresh) {
    page.addScene(key, scene);
  } else if (scene->buffered) {
    scene->surface.reset();
    scene->ensureSurface();
  }
}

void createSprite(PageContent& page, const os::WString& key, const ValueList& items) {
  int x = scaled(items, u"x", 0), y = scaled(items, u"y", 0);
  int width = scaled(items, u"width", -1), height = scaled(items, u"height", -1);
  auto sprite = std::make_unique<Sprite>(x, y, width, height);
  readWidgetKeys(*sprite, items);
  readText(page, *sprite, items);
  readColours(*sprite, items);
  readPictures(page, *sprite, items, width < 0 || height < 0);

  // A sprite without its scene would never be drawn or found.
  Scene* container = nullptr;
  if (const char16_t* containerName = items.lookup(u"container")) container = page.findScene(containerName);
  if (!container || container->kind != kSceneKindSprite) return;
  auto& scene = static_cast<SpriteScene&>(*container);
  if (scene.navigationMode == 0) readHotKeys(*sprite, items);
  Sprite* first = sprite.get();
  putSprites(page, scene, key, std::move(sprite), items.getInt(u"number", 0));
  if (first->widgetKind != kWidgetNone && items.getBool(u"defaultFocus", false)) scene.focusedSprite = first;
}

void createBitmapFont(PageContent& page, const os::WString& key, const ValueList& items) {
  if (page.fontsDisabled() || page.findFont(key)) return;
  const char16_t* bitmap = items.lookup(u"bitmap");
  if (!bitmap) return;
  auto* font = new BitmapFont(page.pagePath(bitmap), items.getInt(u"columns", 0), items.getInt(u"rows", 0),
                              items.getInt(u"caseConvertion", 1), items.getInt(u"startCode", 32));
  page.addFont(key, font);
}
