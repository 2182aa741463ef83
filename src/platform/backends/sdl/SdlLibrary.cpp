// Loads SDL 2 by its shared-object name and looks up the functions the backend calls;
// all or nothing, once.
#include "platform/backends/sdl/SdlLibrary.h"

#include <dlfcn.h>

namespace os {
namespace detail {

namespace {

const SdlLibrary* load() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) handle = dlopen("libSDL2.so", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto* library = new SdlLibrary;
  bool complete = true;
#define KS_SDL_LOOKUP(name)                                                    \
  library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, #name)); \
  complete = complete && library->name != nullptr;
  KS_SDL_FUNCTIONS(KS_SDL_LOOKUP)
#undef KS_SDL_LOOKUP
  if (!complete) {
    delete library;
    dlclose(handle);
    return nullptr;
  }
  return library;  // never unloaded: SDL's threads and exit handlers may still run
}

}  // namespace

const SdlLibrary* sdlLibrary() {
  static const SdlLibrary* const library = load();
  return library;
}

}  // namespace detail
}  // namespace os
