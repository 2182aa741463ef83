// Process-wide state of the shell, touched only by the UI thread: the frame target the
// main loop feeds, the two flags that stop frames and painting, the predecessor's window
// a relaunched instance ends once it has drawn, the resource folders,
// and whether the random generator has been seeded. The mixer is
// theMixer() (sound/Mixer.h), started and shut down by the application.
#pragma once

#include "platform/Text.h"
#include "platform/Types.h"

class Runnable;

struct ShellState {
  os::WString resourceRoot;            // program folder + "..\resources\", collapsed
  os::WString guiFolder;               // resource root + "..\resources\GUI\"
  Runnable* frameTarget = nullptr;     // what the main loop runs frames of
  bool renderingPaused = false;        // the screen geometry changed behind our back
  uint32_t displayResets = 0;          // the display was reopened after such a change
  bool relaunching = false;            // a new instance is starting; paint nothing
  os::HWND predecessor = 0;            // the instance that started this one, until our first picture
  bool randomSeeded = false;           // the game's random generator has had its seed
  int startupScreenWidth = 0;          // screen metrics read at start-up
  int startupScreenHeight = 0;
};

ShellState& shellState();
