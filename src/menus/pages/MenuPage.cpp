// The plain menu page and the small thing every page kind shares: the clamping of a
// choice read back from its template.
#include "menus/pages/MenuPage.h"

#include <algorithm>

#include "menus/MenuCanvas.h"

void MenuPage::onLoaded(MenuCanvas& canvas) const { canvas.resume(); }

int MenuPage::clampIndex(int index, int count) { return std::max(0, std::min(index, count - 1)); }

const MenuPage& plainMenuPage() {
  static const MenuPage page;
  return page;
}
