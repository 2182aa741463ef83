// The race's prompts as the game shows them (the loading message, quit, the finish, the
// replay question): the menus' own message box page over the race page, not system
// boxes. The game's application and the benchmarks give these to the race pages they make.
#pragma once

#include "race/Race.h"

class Application;

class MessageBoxPrompts : public RacePrompts {
 public:
  explicit MessageBoxPrompts(Application& owner) : owner_(owner) {}
  void showMessage(Canvas& race, os::WStringView text, os::WStringView id, PromptButtons buttons) override;
  void closeMessage(Canvas& race) override;
  bool isMessageShowing(const Canvas& race) const override;
  os::WString messageId(const Canvas& race) const override;

 private:
  Application& owner_;  // its file prefix names the box's template
};
