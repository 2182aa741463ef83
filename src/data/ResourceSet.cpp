// The picture and model set switch of the resource layer (see ResourceSet.h).
#include "data/ResourceSet.h"

#include "data/Resources.h"

namespace {

bool desktopActive = false;

// Handheld screens end here; anything larger is a desktop monitor or window.
constexpr int kLargestHandheldWidth = 800;
constexpr int kLargestHandheldHeight = 640;

}  // namespace

bool screenWantsDesktopSet(int width, int height) {
  return width > kLargestHandheldWidth || height > kLargestHandheldHeight;
}

void setDesktopSetActive(bool active) { desktopActive = active; }

bool desktopSetActive() { return desktopActive; }

os::WString desktopSetPath(os::WStringView path) {
  const size_t slash = path.find_last_of(u"\\/");
  if (slash == os::WStringView::npos) return os::WString(u"desktop\\") + os::WString(path);
  os::WString out(path.substr(0, slash + 1));
  out += u"desktop";
  out += path[slash];
  out += path.substr(slash + 1);
  return out;
}

bool loadSetResource(os::WStringView path, std::vector<uint8_t>& out) {
  if (desktopActive && loadResource(desktopSetPath(path), out)) return true;
  return loadResource(path, out);
}
