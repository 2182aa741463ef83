// The desktop set's scale of a loaded picture (see PictureSetScale.h).
#include "image/PictureSetScale.h"

#include "data/Data.h"

int pictureSetScale(const os::WString& path, const Image& loaded) {
  if (!desktopSetActive() || !loaded.valid()) return 1;
  // The handheld file of the same name, read past the desktop set for a moment (the
  // resource layer runs on the UI thread only).
  setDesktopSetActive(false);
  Image handheld(path, true);
  setDesktopSetActive(true);
  if (!handheld.valid() || handheld.width() <= 0 || handheld.height() <= 0) return 1;
  const int scale = loaded.width() / handheld.width();
  const bool exact = scale >= 1 && loaded.width() == handheld.width() * scale && loaded.height() == handheld.height() * scale;
  return exact ? scale : 1;
}
