// The menus' song from one page run to the next: a run takes over the place where the
// last one left the song ("music": "order:row"), the menus resume it there and
// follow it, and the relaunch hands on where it is now. A run that does not play it (the
// race) hands on what it was given, so the score board after a race goes on from there.
#pragma once

#include <cstdint>

class Sound;

class SongHandover {
 public:
  // Reads what the previous run handed over; called once at each run's start.
  void takeOver();
  // The place handed over (order * 64 + row), or -1 when none was.
  int32_t takenPosition() const { return taken_; }
  // The song whose place is handed on while it plays (null: none).
  void follow(Sound* song) { followed_ = song; }
  // Keeps the followed song's place now, to be handed on after it has been stopped (the
  // menus fall silent before they relaunch).
  void hold();
  // Sets the value for the next run: the followed song's place while it plays, else
  // the place taken over. Nothing when there is neither.
  void handOver();
  // The place (order * 64 + row) a handed-over "order:row" names, -1 when none.
  static int32_t parse(const char* text);

 private:
  int32_t taken_ = -1;
  Sound* followed_ = nullptr;
};

// The process-wide hand-over of the menus' song.
SongHandover& songHandover();
