// Template files from arbitrary bytes: load (plain and as the language table reads it),
// every typed read of every key and of the subkeys its value lists name, a set and a
// subkey change, save, and a reload that must give back the same keys in the same order.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/TemplateFile.h"
#include "platform/Files.h"
#include "data/ValueList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzzsupport::freshFolder("template");
  fuzzsupport::writeFile(folder + "t.properties", data, size);
  const os::WString gameFolder = os::gamePathFromHost(folder);

  TemplateFile languageTable;
  languageTable.load(gameFolder, u"t.properties", false, nullptr, true, true);

  TemplateFile file;
  std::vector<os::WString> keyList;
  if (!file.load(gameFolder, u"t.properties", false, &keyList)) __builtin_trap();
  const std::vector<os::WString> keys = file.keys();
  if (int(keys.size()) != file.settingCount()) __builtin_trap();
  for (const os::WString& key : keys) {
    file.getInt(key, {}, 7);
    file.getFloat(key, {}, 0.5f);
    file.getBool(key, {}, true);
    file.getColor(key, {}, 0x123456);
    if (std::optional<os::WString> value = file.getString(key)) {
      ValueList items;
      items.parse(*value, u',', u':');
      for (int i = 0; i < items.count() && i < 16; ++i) {
        const os::WString subkey(items.subkeyAt(i));
        file.getString(key, subkey);
        file.getInt(key, subkey, 0);
        file.getFloat(key, subkey, 0.0f);
        file.getColor(key, subkey, 0);
      }
    }
  }
  if (!keys.empty()) file.setSubValue(keys.front(), u"status", u"1");
  file.set(u"fuzzAdded", u"type:Sprite, x:{fuzzAdded}");
  if (!file.save()) __builtin_trap();

  const std::vector<os::WString> saved = file.keys();
  TemplateFile again;
  if (!again.load(gameFolder, u"t.properties")) __builtin_trap();
  // Saving writes one line per setting, so its keys read back in order. (A key that
  // holds a line feed or a blank at its edge cannot be written as one line.)
  bool plain = true;
  for (const os::WString& key : saved)
    if (key.empty() || key.find_first_of(u"\n\r=") != os::WString::npos || key.find(u"//") != os::WString::npos ||
        key.front() == u' ' || key.front() == u'\t' || key.front() == u'#' || key.back() == u' ' ||
        key.back() == u'\t' || key.back() == u'\\' || key.find(u'{') != os::WString::npos)
      plain = false;
  if (plain && again.keys() != saved) __builtin_trap();
  return 0;
}
