// A journal of player input for headless runs: KESTRUNE_SCRIPT names a file of lines
// "<ms> key NAME [down|up]", "<ms> tap X Y", "<ms> screenshot FILE.png", "<ms> close",
// "<ms> resize W H" (the screen takes that size, as a resized desktop window's does),
// each carried out once the program's own clock has run <ms> since its first message
// pump, or since the event of the last "<ms> after NAME FIELD" line was logged. With the
// virtual clock and a fixed seed, the same script gives the same frames.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Text.h"

namespace os {
namespace detail {

// Parses script text as a run would and returns how many steps it holds (the lines
// that mean nothing are reported and skipped). For checking scripts, not playing them.
size_t parseInputScript(const std::string& text);

// Carries out the script lines that are due; called by the headless backend's pump.
void playInputScript();

// Remembers that an event (its name and first field) was logged, for the script's
// "after" lines; a no-op unless KESTRUNE_SCRIPT is set.
void noteScriptEvent(const char* name, WStringView field1);

}  // namespace detail
}  // namespace os
