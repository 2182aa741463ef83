// What /proc says of a process, read straight from its stat line: the tests' own reading,
// to check the game's registry and process link against. Linux only; a process that is
// gone reads as not running with start time 0.
#pragma once

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kstest {

// The stat line's fields after the command name, from the state (field 3) on; empty
// when the process is gone.
inline std::string statFieldsOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? std::string() : stat.substr(close + 2);
}

// The process's start time in clock ticks since boot (field 22), or 0.
inline unsigned long long processStartTime(int pid) {
  std::istringstream fields(statFieldsOf(pid));
  std::string field;
  for (int number = 3; fields >> field; ++number)
    if (number == 22) return std::stoull(field);
  return 0;
}

// True while the process exists and is neither a zombie nor dead.
inline bool processRunning(int pid) {
  if (::kill(pid, 0) != 0) return false;
  const std::string fields = statFieldsOf(pid);
  return !fields.empty() && fields[0] != 'Z' && fields[0] != 'X';
}

}  // namespace kstest
