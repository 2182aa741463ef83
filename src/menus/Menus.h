// The menus' public face, the one menu header the composition root includes: the menu
// page (MenuCanvas) and the message box page it shows prompts on. The score board is the
// menus' own business.
#pragma once

#include "menus/MenuCanvas.h"
#include "menus/MessageBoxPage.h"
