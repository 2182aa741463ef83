// The menus' public face, the one menu header the composition root includes: the menu
// page (MenuCanvas), the message box page it shows prompts on, and the race's prompts on
// that box (MessageBoxPrompts, which the composition root gives the race pages it makes).
// The score board is the menus' own business.
#pragma once

#include "menus/MenuCanvas.h"
#include "menus/MessageBoxPage.h"
#include "menus/MessageBoxPrompts.h"
