// The race page's prompts (the loading message, the quit question, the finish and the
// replay question), shown over the page by whoever makes it: the game shows them on the
// menus' message box page. The race only asks; the page's buttons answer by the prompt's
// id. A race page made without prompts shows system message boxes, answered at once.
#pragma once

#include "platform/Text.h"

class Canvas;

// The answers a prompt offers. The numbers are the message box page's own button sets.
enum class PromptButtons {
  Ok = 0,       // the finish
  YesNo = 1,    // Yes focused: the replay question
  None = 2,     // the loading message, closed by the race
  NoYes = 3,    // Yes and No with No focused: the quit question, where Enter keeps the race
};

class RacePrompts {
 public:
  virtual ~RacePrompts() = default;
  // Shows text over the race page with the id its buttons answer to.
  virtual void showMessage(Canvas& race, os::WStringView text, os::WStringView id, PromptButtons buttons) = 0;
  virtual void closeMessage(Canvas& race) = 0;
  virtual bool isMessageShowing(const Canvas& race) const = 0;
  // The id of the prompt showing (or shown last); empty before the first.
  virtual os::WString messageId(const Canvas& race) const = 0;
};
