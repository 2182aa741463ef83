// The page image cache: textures by the name they were asked for, each with the count of
// requests not yet released.
#include "gui/PageCaches.h"

#include "data/Data.h"
#include "gui/Texture.h"

// Clearing here drops every entry whatever its holder count.
ImageCache::~ImageCache() { clear(); }

namespace {

// A backslash is added only between a non-empty folder and a name not already separated. For
// example, "pics" and "a.png" give "pics\a.png", and an empty folder gives the name alone.
os::WString pathOf(os::WStringView folder, os::WStringView name) {
  os::WString path(folder);
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += name;
  return path;
}

}  // namespace

// A hit adds one holder and one to hits. A miss stores the texture with one holder even when its
// load failed, so a later request reuses the failed texture rather than loading again.
Texture* ImageCache::get(os::WStringView folder, const char16_t* name, TextureSizing sizing) {
  if (!name) return nullptr;
  os::WString key(name);
  auto found = textures_.find(key);
  if (found != textures_.end()) {
    ++hits_;
    ++found->second.holders;
    return found->second.texture.get();
  }
  const os::WString path = pathOf(folder, key);
  auto texture = std::make_shared<Texture>();
  texture->load(path, sizing);
  Texture* result = texture.get();
  textures_.emplace(std::move(key), Entry{std::move(texture), 1, normalizeArchivePath(path), sizing});
  return result;
}

// Sharing is tried only for a name not yet stored. A matching entry whose texture is not valid
// stops the search, and get then loads a separate copy.
Texture* ImageCache::getShared(os::WStringView folder, const char16_t* name, TextureSizing sizing) {
  if (!name) return nullptr;
  if (textures_.count(os::WString(name)) == 0) {
    const os::WString file = normalizeArchivePath(pathOf(folder, name));
    for (const auto& [otherName, entry] : textures_) {
      if (entry.file != file || entry.sizing != sizing) continue;
      if (!entry.texture->valid()) break;  // a failed load is tried (and reported) again
      std::shared_ptr<Texture> shared = entry.texture;
      // The new name gets its own holder count, so releasing it never destroys the texture the
      // other name still holds.
      textures_.emplace(os::WString(name), Entry{shared, 1, file, sizing});
      return shared.get();
    }
  }
  return get(folder, name, sizing);
}

MaterialTexture* ImageCache::acquire(os::WStringView folder, os::WStringView name) {
  os::WString key(name);
  return get(folder, key.c_str(), TextureSizing::NearestPowerOfTwo);
}

Texture* ImageCache::stored(os::WStringView name) const {
  auto found = textures_.find(os::WString(name));
  return found == textures_.end() ? nullptr : found->second.texture.get();
}

// The lookup is a linear search by pointer. With a shared texture, the first matching entry in
// name order loses the holder, and erasing it drops only that entry's share of the texture.
bool ImageCache::release(const MaterialTexture* texture) {
  if (!texture) return false;
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (static_cast<const MaterialTexture*>(it->second.texture.get()) != texture) continue;
    if (--it->second.holders <= 0) textures_.erase(it);
    return true;
  }
  return false;
}

int ImageCache::holders(os::WStringView name) const {
  auto found = textures_.find(os::WString(name));
  return found == textures_.end() ? 0 : found->second.holders;
}

void ImageCache::clear() {
  textures_.clear();
  hits_ = 0;
}
