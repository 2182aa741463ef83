// Settings a page shares with its variants for the other screen shapes: the values of its
// persistent check boxes and of their groups live in one settings file, whichever shape's
// page shows them, so a choice made on one screen shape holds on every other. A page
// variant names that file with "settingsFile" in its page setting; the plain page of the
// same name is usually the file itself. Only check boxes and groups are shared.
#pragma once

#include "platform/Text.h"

class TemplateFile;

// The settings file the page template names (its page setting's "settingsFile"), or empty.
os::WString sharedSettingsFile(TemplateFile& page);

// Copies the values of the page's persistent check boxes (their "status") and of the groups
// they belong to ("selected") from one template into another, adding keys the target
// lacks. True when the target changed.
bool copySettings(TemplateFile& page, TemplateFile& from, TemplateFile& to);

// Takes settings saved by an older game, which kept them in each shape's variant of the
// page, into folder\name: when a variant was written later than the plain file and holds
// other values, the newest variant's values are written into the plain file. True when
// they were.
bool adoptShapeSettings(os::WStringView folder, os::WStringView name);
