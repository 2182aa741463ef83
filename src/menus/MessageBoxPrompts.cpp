// The race's prompts on the message box page; the box is loaded into the race page on
// its first use, from the application's template prefix.
#include "menus/MessageBoxPrompts.h"

#include "menus/MessageBoxPage.h"
#include "shell/Shell.h"

void MessageBoxPrompts::showMessage(Canvas& race, os::WStringView text, os::WStringView id, int buttons) {
  showMessageBox(race, text, id, buttons, false, owner_.filePrefix(), u"messagebox.properties");
}

void MessageBoxPrompts::closeMessage(Canvas& race) { closeMessageBox(race, false); }
bool MessageBoxPrompts::isMessageShowing(const Canvas& race) const { return isMessageBoxShowing(race); }
os::WString MessageBoxPrompts::messageId(const Canvas& race) const { return messageBoxId(race); }
