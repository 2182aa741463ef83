// The menus' public face, the one menu header the composition root includes: the menu
// page (MenuCanvas), the message box page it shows prompts on, and the race page that
// shows its prompts on that box (BoxedRaceCanvas). The score board is the menus' own
// business.
#pragma once

#include "menus/BoxedRaceCanvas.h"
#include "menus/MenuCanvas.h"
#include "menus/MessageBoxPage.h"
