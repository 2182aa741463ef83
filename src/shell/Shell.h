// The shell's public face, the one shell header the race, the menus and the composition
// root include: the application and its windows, the canvas that hosts a page and runs
// its frames, window components, the display output with the device's layout, the fade,
// the shell's shared state and the system services (messages, progress bar, translation).
// The frame timer, the colour overlay and the runnable hook are the shell's own business.
#pragma once

#include "shell/Application.h"
#include "shell/Canvas.h"
#include "shell/Component.h"
#include "shell/Display.h"
#include "shell/FadeTransition.h"
#include "shell/ShellState.h"
#include "shell/SystemServices.h"
#include "shell/Window.h"
