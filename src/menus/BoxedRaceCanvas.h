// The race page as the game makes it: its prompts (the loading message, quit, the finish,
// the replay question) are the menus' own message box page shown over the race, not
// system boxes. The game's application and the benchmarks make their race page this way.
#pragma once

#include "race/Race.h"

class Application;

class BoxedRaceCanvas : public GameCanvas {
 public:
  BoxedRaceCanvas(Application& owner, bool backBuffer);
  void showMessage(os::WStringView text, os::WStringView id, int buttons) override;
  void closeMessage() override;
  bool isMessageShowing() const override;
  os::WString messageId() const override;

 private:
  Application& owner_;
};
