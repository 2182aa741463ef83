// The race's prompts on the message box page; the box is loaded into the race page on
// its first use, from the application's template prefix.
#include "menus/MessageBoxPrompts.h"

#include "menus/MessageBoxPage.h"
#include "shell/Shell.h"

// The prompt's answers are the message box page's button sets, number for number.
static_assert(int(PromptButtons::Ok) == kMessageBoxOk && int(PromptButtons::YesNo) == kMessageBoxYesNo &&
                  int(PromptButtons::None) == kMessageBoxNoButtons && int(PromptButtons::NoYes) == kMessageBoxNoYes,
              "the race's prompt buttons are the message box page's");

void MessageBoxPrompts::showMessage(Canvas& race, os::WStringView text, os::WStringView id, PromptButtons buttons) {
  showMessageBox(race, text, id, static_cast<int>(buttons), false, owner_.filePrefix(), u"messagebox.properties");
}

void MessageBoxPrompts::closeMessage(Canvas& race) { closeMessageBox(race, false); }
bool MessageBoxPrompts::isMessageShowing(const Canvas& race) const { return isMessageBoxShowing(race); }
os::WString MessageBoxPrompts::messageId(const Canvas& race) const { return messageBoxId(race); }
