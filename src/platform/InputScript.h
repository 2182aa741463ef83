// A journal of player input for headless runs: KESTRUNE_SCRIPT names a file of lines
// "<ms> key NAME [down|up]", "<ms> tap X Y", "<ms> screenshot FILE.png", "<ms> close",
// each carried out once the program's own clock has run <ms> since its first message
// pump. With the virtual clock and a fixed seed, the same script gives the same frames.
#pragma once

#include <cstddef>
#include <string>

namespace os {
namespace detail {

// Parses script text as a run would and returns how many steps it holds (the lines
// that mean nothing are reported and skipped). For checking scripts, not playing them.
size_t parseInputScript(const std::string& text);

// Carries out the script lines that are due; called by the headless backend's pump.
void playInputScript();

}  // namespace detail
}  // namespace os
