// The menu song's place between page runs: what a handed-over text may be, and a song
// handed over mid-play resumes at the row where it was.
#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "platform/Handover.h"
#include "sound/ModPlayer.h"
#include "sound/SoundSystem.h"

TEST(SongHandover, OnlyAnOrderAndRowInRangeNameAPlace) {
  struct Case {
    const char* text;
    int32_t place;
  };
  const Case cases[] = {{"0:0", 0},     {"3:17", 3 * 64 + 17}, {"127:63", 127 * 64 + 63}, {"128:0", -1},
                        {"2:64", -1},   {"12", -1},            {":5", -1},                {"5:", -1},
                        {"1:2:3", -1},  {"-1:4", -1},          {"0004:1", -1},            {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(SongHandover::parse(c.text), c.place) << c.text;
}

TEST(SongHandover, ASongHandedOverResumesWhereItWas) {
  Mixer& mixer = theMixer();
  ASSERT_EQ(mixer.initOffline(8000, 8, false, 1, 8), kSoundOk);
  fixtures::ModBuilder b;
  b.orders = {1, 0, 1};
  b.ensurePattern(1);
  const auto image = b.build();
  ModuleMusic song;
  ASSERT_EQ(song.loadFromMemory(image.data(), image.size()), kSoundLoaded);
  ASSERT_EQ(mixer.playLooped(&song, kPlayAnyVoice), 0);
  mixer.voice(0)->setPosition(1 * 64 + 40);
  std::vector<uint8_t> buffer(240);
  mixer.render(buffer.data(), 240);
  const int32_t place = mixer.songPosition(&song);
  EXPECT_EQ(place, 1 * 64 + 41);  // the row after the one that plays

  // This run hands the place on (the song stopped before the relaunch), a race passes
  // it through unchanged, and the next menus take it.
  SongHandover& handover = songHandover();
  handover.follow(&song);
  handover.hold();
  mixer.stopAll();
  handover.handOver();
  os::detail::passHandoverInProcess();
  handover.takeOver();
  handover.handOver();
  os::detail::passHandoverInProcess();
  handover.takeOver();
  EXPECT_EQ(os::takeOver("music").value_or(""), "1:41");
  ASSERT_EQ(handover.takenPosition(), place);
  ASSERT_EQ(mixer.playLooped(&song, kPlayAnyVoice), 0);
  mixer.voice(0)->setPosition(handover.takenPosition());
  EXPECT_EQ(mixer.songPosition(&song), place);
  mixer.shutdown();
}
