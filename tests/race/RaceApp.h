// One application main window for every race page test of the program (the shell's
// state is process-wide, so it is created once and never destroyed).
#pragma once

#include "GameTestApp.h"

class RaceApp : public GameTestApp {
 public:
  RaceApp() : GameTestApp(u"race-test") {}
};

inline RaceApp& sharedRaceApp() {
  static RaceApp* app = [] {
    auto* created = new RaceApp;
    created->create(0, 0, 240, 320);
    return created;
  }();
  return *app;
}
