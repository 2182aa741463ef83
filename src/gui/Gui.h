// The page layer's public face, the one gui header the shell, the race and the menus
// include: a page's content and what it asks of its host window, the page factory, the
// 2D and 3D scenes, sprites, textures and their frame listeners, the page's resource
// caches, the input pad, the settings pages share across screen shapes and the
// process-wide GUI state. What is not named here (bitmap
// fonts) is the page layer's own business.
#pragma once

#include "gui/GuiState.h"
#include "gui/InputPad.h"
#include "gui/Page3D.h"
#include "gui/PageCaches.h"
#include "gui/PageContent.h"
#include "gui/PageFactory.h"
#include "gui/PageObject.h"
#include "gui/Scene.h"
#include "gui/SharedSettings.h"
#include "gui/Sprite.h"
#include "gui/Texture.h"
