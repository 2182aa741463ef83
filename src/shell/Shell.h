// The shell's public face, the one shell header the race, the menus and the composition
// root include: the application and its windows, the canvas that hosts a page and runs
// its frames (paced by name, FramePacing), the main loop's frame target (Runnable, which a
// canvas is), window components, the display output with the device's layout, the fade,
// the shell's shared state and the system services (messages, progress bar, translation).
// The frame timer and the colour overlay are the shell's own business.
#pragma once

#include "shell/Application.h"
#include "shell/Canvas.h"
#include "shell/Component.h"
#include "shell/Display.h"
#include "shell/FadeTransition.h"
#include "shell/Runnable.h"
#include "shell/ShellState.h"
#include "shell/SystemServices.h"
#include "shell/Window.h"
