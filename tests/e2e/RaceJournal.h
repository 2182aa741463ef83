// A player's race for the real game: the race tests' scripted newcomer drives a track
// in-process and writes its key presses as an input script ("after race go", then the
// keys in the game's milliseconds from GO), which the real game plays from GO. The same
// track, seed, screen and 25 ms frames give the same race. A journal can be delayed, as a
// player who waits at the start: the same line, that much later on the race clock; and
// lines can be added to it (screenshots at chosen moments of the race).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "GameProcess.h"

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Records the newcomer's keys on track `level` (seed 1, 240 x 320) into path; false when
// the recording race failed or left nothing.
inline bool recordNewcomerJournal(const std::string& path, int level = 0) {
  GameRun recorder;
  recorder.env["KS_NEWCOMER_JOURNAL"] = path;
  recorder.env["KESTRUNE_SEED"] = "1";
  const pid_t tests = recorder.start(
      KS_RACE_TESTS_PATH, {"--gtest_filter=EveryTrack/Newcomer.FinishesTwoLaps*/" + std::to_string(level)});
  if (recorder.wait(tests, 300) != 0) return false;
  return readFile(path).find(" after race go") != std::string::npos;
}

// The journal with every timed line after its "after" line moved ms later (a multiple of
// the 25 ms frame keeps each press on the frame it had).
inline std::string delayJournal(const std::string& journal, int ms) {
  std::istringstream in(journal);
  std::string line, out;
  bool started = false;
  while (std::getline(in, line)) {
    long at = 0;
    char rest[256] = "";
    if (started && std::sscanf(line.c_str(), "%ld %255[^\n]", &at, rest) == 2) {
      out += std::to_string(at + ms) + " " + rest + "\n";
      continue;
    }
    started = started || line.find(" after ") != std::string::npos;
    out += line + "\n";
  }
  return out;
}

// The script with the line "<ms> what" put among its timed lines after GO, in time order
// (a later line would hold it back).
inline std::string insertScriptLine(const std::string& script, int ms, const std::string& what) {
  std::istringstream in(script);
  std::string line, out;
  bool started = false, placed = false;
  while (std::getline(in, line)) {
    if (started && !placed && std::atol(line.c_str()) > ms) {
      out += std::to_string(ms) + " " + what + "\n";
      placed = true;
    }
    started = started || line.find(" after ") != std::string::npos;
    out += line + "\n";
  }
  if (!placed) out += std::to_string(ms) + " " + what + "\n";
  return out;
}

// Writes text to path; false when it could not be written whole.
inline bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out.flush());
}
