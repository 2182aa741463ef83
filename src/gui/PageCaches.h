// The per-page resource caches, keyed by the file name as the template writes it (not
// the full path) and emptied with the page. The image cache is built here; the model and
// sound caches belong to the 3D and sound code, which plug their cache types into a
// page through CacheSlot (a page only needs to clear and destroy them). Every request of
// a picture counts as one holder; a holder that is done with it before the page goes
// (a preview that changes) releases it, and the last release destroys the picture.
// getShared lets a caller take a picture already loaded under another name from the
// same file instead of decoding it again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine3d/MaterialTexture.h"
#include "platform/Text.h"

class Texture;
enum class TextureSizing;  // gui/Texture.h

class ImageCache : public TextureSource {
 public:
  ImageCache() = default;
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The texture of folder + '\' + name, loaded on first request. A picture that cannot
  // be loaded is kept as a texture without frames (so it is reported once per page);
  // null only for a null name.
  Texture* get(os::WStringView folder, const char16_t* name, TextureSizing sizing);
  // Like get, but a name not yet stored whose file was already loaded (under another
  // name, with the same sizing) shares that texture: one decode, one picture, so what
  // one holder does to it (tint, resize, animate) the other sees. For callers that
  // replace the other holder's use of it anyway.
  Texture* getShared(os::WStringView folder, const char16_t* name, TextureSizing sizing);
  Texture* stored(os::WStringView name) const;
  // Textures of 3D models and chips: power-of-two sizes, rounded to the nearest.
  MaterialTexture* acquire(os::WStringView folder, os::WStringView name) override;
  // Gives back one request of a texture this cache handed out; the last holder's release
  // destroys it, so a later request loads the file again. False (and nothing done) for
  // null or a texture that is not this cache's.
  bool release(const MaterialTexture* texture);
  int hits() const { return hits_; }
  size_t size() const { return textures_.size(); }
  int holders(os::WStringView name) const;  // outstanding requests of a name, 0 when absent
  void clear();

 private:
  struct Entry {
    std::shared_ptr<Texture> texture;  // shared by the names getShared joined
    int holders = 0;
    os::WString file;                  // the file it was loaded from, normalised
    TextureSizing sizing{};            // how it was sized when loaded
  };
  std::map<os::WString, Entry> textures_;
  int hits_ = 0;
};

// A page's slot for a cache type owned by another subsystem.
class CacheSlot {
 public:
  virtual ~CacheSlot() = default;
  virtual void clear() = 0;
};

template <class Cache>
class CacheSlotOf : public CacheSlot {
 public:
  template <class... Args>
  explicit CacheSlotOf(Args&&... args) : cache(std::forward<Args>(args)...) {}
  void clear() override { cache.clear(); }
  Cache cache;
};
