// The race page with the message box page for its prompts; the box is loaded into the
// race page on its first use, from the application's template prefix.
#include "menus/BoxedRaceCanvas.h"

#include "menus/MessageBoxPage.h"
#include "shell/Shell.h"

BoxedRaceCanvas::BoxedRaceCanvas(Application& owner, bool backBuffer) : GameCanvas(owner, backBuffer), owner_(owner) {}

void BoxedRaceCanvas::showMessage(os::WStringView text, os::WStringView id, int buttons) {
  showMessageBox(*this, text, id, buttons, false, owner_.filePrefix(), u"messagebox.properties");
}

void BoxedRaceCanvas::closeMessage() { closeMessageBox(*this, false); }
bool BoxedRaceCanvas::isMessageShowing() const { return isMessageBoxShowing(*this); }
os::WString BoxedRaceCanvas::messageId() const { return messageBoxId(*this); }
