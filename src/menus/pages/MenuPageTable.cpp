// The table of menu page kinds by page name. Names are matched whole: the layout
// variants (_L, _S) are chosen under the same name when the template is read, so one
// entry serves every screen shape. The options page ("gsetting") and the message box
// have nothing of their own and are left to the plain page.
#include "menus/pages/MenuPageTable.h"

#include "menus/pages/MenuPage.h"

namespace {

struct Entry {
  const char16_t* name;  // between the file prefix and ".properties"
  const MenuPage& (*page)();
};

const Entry kMenuPages[] = {
    {u"cover", coverPage},  // the title page
    {u"intro", introPage},  // the main menu with the title movie
    {u"VehicleMenu", vehiclePage},
    {u"TrackMenu", trackPage},
    {u"PlayerMenu", playerPage},  // the name, and the race and practice buttons
    {u"back", aboutPage},         // the about page
    {u"scoreboard", scoreBoardPage},
};

constexpr os::WStringView kExtension = u".properties";

}  // namespace

const MenuPage& menuPageFor(os::WStringView pageName, os::WStringView filePrefix) {
  if (pageName.size() < filePrefix.size() + kExtension.size()) return plainMenuPage();
  if (pageName.substr(0, filePrefix.size()) != filePrefix) return plainMenuPage();
  if (pageName.substr(pageName.size() - kExtension.size()) != kExtension) return plainMenuPage();
  const os::WStringView kind =
      pageName.substr(filePrefix.size(), pageName.size() - filePrefix.size() - kExtension.size());
  for (const Entry& entry : kMenuPages)
    if (kind == entry.name) return entry.page();
  return plainMenuPage();
}
