// The screen around a page that does not fill it (a 4:3 menu page on a wide screen): it
// shows the page's own background continued past the page's edges as a soft glow of its
// colours, so the page sits in its own light instead of between black bars. Built once for each
// background and screen size; painting copies only the parts outside the page.
#pragma once

#include <memory>

#include "platform/Types.h"

class Image;
class PageContent;

class PageSurround {
 public:
  PageSurround();
  ~PageSurround();
  PageSurround(const PageSurround&) = delete;
  PageSurround& operator=(const PageSurround&) = delete;

  // Paints the screen outside the page window (whose client area lies at the layout's
  // offsets) through the screen's device context. Nothing when the page fills the
  // screen or has no background picture over its whole area.
  void paint(const PageContent& page, int pageWidth, int pageHeight);

 private:
  std::unique_ptr<Image> picture_;  // the whole screen; only the outside of the page is used
  const void* source_ = nullptr;    // the background picture it was made from
  int pageWidth_ = 0, pageHeight_ = 0;
  void build(const Image& background, int pageWidth, int pageHeight, int screenWidth, int screenHeight);
};
