// Writes race scores with the game's own score code, one after another, into the score
// list of a given folder: "score_writer FOLDER FIRST COUNT". Each record goes through
// the same read, insert and rewrite as a finished race's. The kill test stops it with
// SIGKILL at random moments and checks what is left on disk.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "race/RaceScore.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const os::WString folder = os::fromUtf8(argv[1]);
  const int first = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  for (int i = first; i < first + count; ++i) {
    // Sixty tracks of six records each: the list grows to hundreds of records.
    const os::WString track = os::fromUtf8("Track " + std::to_string(i % 60));
    const os::WString racer = os::fromUtf8("Racer " + std::to_string(i));
    auto record = makeRaceScore(track, racer, u"Snow Cat", u"2026/12/11", 50.0f + float(i % 97), 0);
    if (!addRaceScore(*record, 6, u"KS.", folder)) return 1;
  }
  return 0;
}
