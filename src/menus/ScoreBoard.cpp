// Filling the score board page from the score list: the latest record in row -1, then
// the kept records of the same track in list order. Rows without their sprites on the
// page are skipped; a missing score file leaves the board as the template made it.
#include "menus/ScoreBoard.h"

#include <memory>

#include "data/Data.h"
#include "gui/Gui.h"
#include "platform/System.h"
#include "race/Race.h"
#include "shell/Shell.h"

namespace {

void setText(Canvas& canvas, const os::WString& name, os::WStringView text) {
  if (Sprite* sprite = canvas.findSprite(name)) sprite->setText(text);
}

void fillRow(Canvas& canvas, int row, const RaceScore& record, bool listRow, bool speedMode, ScoreSpeed speed,
             void* context) {
  os::WString racer = record.racer;
  if (listRow) {
    // Two-word names take two lines in the narrow list column.
    size_t blank = racer.find(u' ');
    if (blank != os::WString::npos) racer.replace(blank, 1, u"\\n");
  }
  setText(canvas, os::format(u"racer%d", row), racer);
  os::WString score;
  if (speedMode) {
    float value = speed ? speed(context, record.time) : 0.0f;
    score = os::format(u"%d km/h", int(value + 0.5f));
  } else {
    score = raceTimeText(record.time);
  }
  setText(canvas, os::format(u"score%d", row), score);
  setText(canvas, os::format(u"date%d", row), record.date);
}

}  // namespace

void showScores(Canvas& canvas, const RaceScore* latest, const std::vector<const RaceScore*>& list,
                ScoreSpeed speed, void* context) {
  // With no race recorded the board says so instead of showing empty headings.
  if (Sprite* none = canvas.findSprite(u"txtNoScores")) none->visible = latest ? 0 : 1;
  for (const char16_t* heading : {u"tittxtscore", u"txtListTitle"})
    if (Sprite* sprite = canvas.findSprite(heading)) sprite->visible = latest ? 1 : 0;
  if (!latest) return;
  std::optional<os::WString> kind = canvas.pageTemplate().getString(u"tittxtscore", u"LTID");
  bool speedMode = kind && kind->find(u"SPEED") != os::WString::npos;

  if (Sprite* title = canvas.findSprite(u"txtTitle")) {
    // A tall title takes the track on a line of its own.
    const char16_t* pattern = title->height > scaleToScreen(30) ? u"Score Board - \\n%s" : u"Score Board - %s";
    title->setText(os::format(pattern, latest->track.c_str()));
  }
  fillRow(canvas, -1, *latest, false, speedMode, speed, context);
  // Observable for automation: the latest race as the board shows it.
  if (os::eventsEnabled())
    if (Sprite* shown = canvas.findSprite(u"score-1")) os::logEvent("scoreboard", u"latest", shown->text());
  int row = 0;
  for (const RaceScore* record : list) {
    if (!record || record->track != latest->track) continue;
    fillRow(canvas, row++, *record, true, speedMode, speed, context);
  }
}

void fillScoreBoard(Canvas& canvas, os::WStringView filePrefix, ScoreSpeed speed, void* context) {
  RaceScoreList records;
  std::unique_ptr<RaceScore> latest;
  readRaceScores(records, &latest, filePrefix);
  std::vector<const RaceScore*> list;
  for (const auto& record : records) list.push_back(record.get());
  showScores(canvas, latest.get(), list, speed, context);
}
