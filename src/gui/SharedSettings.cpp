// The shared settings of pages drawn for several screen shapes: which values are settings
// (the page's persistent check boxes and their groups), copying them between templates,
// and taking over what each shape's page saved on its own before settings were shared.
#include "gui/SharedSettings.h"

#include <cstdint>
#include <optional>

#include "data/Data.h"
#include "platform/Files.h"

namespace {

// One item of a key's value list, copied when it differs.
bool copyItem(TemplateFile& from, TemplateFile& to, os::WStringView key, os::WStringView subkey) {
  std::optional<os::WString> value = from.getString(key, subkey);
  if (!value) return false;
  if (to.getString(key, subkey) == value) return false;
  if (to.getString(key)) to.setSubValue(key, subkey, *value);
  else to.set(key, os::WString(subkey) + u":" + *value);
  return true;
}

// folder\name with the screen shape's suffix before the extension.
os::WString variantName(os::WStringView name, ScreenLayout layout) {
  os::WString variant(name);
  const size_t dot = variant.rfind(u'.');
  variant.insert(dot == os::WString::npos ? variant.size() : dot, layoutSuffix(layout));
  return variant;
}

}  // namespace

os::WString sharedSettingsFile(TemplateFile& page) {
  for (const os::WString& key : page.keys()) {
    std::optional<os::WString> value = page.getString(key);
    if (!value) continue;
    ValueList items(*value, u',', u':');
    const char16_t* type = items.lookup(u"type");
    if (!type || os::WStringView(type) != u"PageSetting") continue;
    const char16_t* file = items.lookup(u"settingsFile");
    return file ? os::WString(file) : os::WString();
  }
  return {};
}

bool copySettings(TemplateFile& page, TemplateFile& from, TemplateFile& to) {
  bool changed = false;
  for (const os::WString& key : page.keys()) {
    std::optional<os::WString> value = page.getString(key);
    if (!value) continue;
    ValueList items(*value, u',', u':');
    if (!items.getBool(u"persistent", false)) continue;
    changed = copyItem(from, to, key, u"status") || changed;
    if (const char16_t* group = items.lookup(u"group")) changed = copyItem(from, to, group, u"selected") || changed;
  }
  return changed;
}

bool adoptShapeSettings(os::WStringView folder, os::WStringView name) {
  // A file only in an archive has no time: it is older than anything the player saved.
  int64_t plainTime = 0, newestTime = 0;
  os::fileModifiedTime(TemplateFile::composePath(folder, name, false), plainTime);
  os::WString newest;
  for (ScreenLayout layout : {ScreenLayout::Portrait, ScreenLayout::Square, ScreenLayout::Landscape}) {
    const os::WString variant = variantName(name, layout);
    int64_t time = 0;
    if (os::fileModifiedTime(TemplateFile::composePath(folder, variant, false), time) && time > newestTime) {
      newestTime = time;
      newest = variant;
    }
  }
  if (newest.empty() || newestTime <= plainTime) return false;
  TemplateFile saved, shared;
  if (!saved.load(folder, newest) || !shared.load(folder, name)) return false;
  return copySettings(saved, saved, shared) && shared.save();
}
