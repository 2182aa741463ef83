// The application a test or benchmark puts its pages under: the game's eight tracks and
// eight vehicles, and no canvases of its own (the program creates the page it measures).
// The name keeps each program's windows and registry entries its own.
#pragma once

#include "shell/Shell.h"

class GameTestApp : public Application {
 public:
  explicit GameTestApp(const char16_t* name) : Application(name, u"KS.") {
    tracks = {u"Alberta", u"British Columbia", u"New Brunswick", u"Newfoundland",
              u"Nova Scotia", u"Ontario", u"Quebec", u"Yukon"};
    vehicles = {u"Cheetah", u"Goshawk", u"Oxygen", u"Pyrostar", u"Rocky", u"Snowbird", u"Stallion", u"Thunder"};
  }
  void setExercise(bool on) { exercise_ = on; }
  Canvas* createRaceCanvas(Application*, bool) override { return nullptr; }
  Canvas* createMenuCanvas(Application*) override { return nullptr; }
};
