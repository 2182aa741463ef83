// The best on a track and its ghost. The ghost counts only when its finish is the best
// time to the millisecond: an older ghost left behind by a lost score file would race
// a time the board no longer shows.
#include "race/TrackRecord.h"

#include <cmath>

#include "race/GhostRun.h"
#include "race/RaceScore.h"

TrackRecord trackRecord(os::WStringView filePrefix, os::WStringView track, os::WStringView folder) {
  TrackRecord record;
  RaceScoreList list;
  readRaceScores(list, nullptr, filePrefix, folder);
  for (const auto& score : list) {
    if (score->track != track) continue;
    if (!record.hasBest || score->time < record.best) {
      record.best = score->time;
      record.racer = score->racer;
    }
    record.hasBest = true;
  }
  if (!record.hasBest) return record;
  GhostRun run;
  record.ghost = loadGhost(filePrefix, track, run, folder) && std::fabs(run.finishTime - record.best) <= 0.001f;
  return record;
}
