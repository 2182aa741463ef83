// What a player hears at desktop quality, taken from the wave-out capture of the real
// game (KESTRUNE_AUDIO_CAPTURE, 44.1 kHz 16-bit stereo): the menu song over its first
// minute is as loud on the left as on the right, and the engine idling before the start
// sits in the middle without DC and with more than the 8-bit steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "GameProcess.h"

namespace {

const char kTitle[] = "Kestrune - Daduze";

struct Side {
  double dcPercent = 0, rmsDb = -200;
  double offGrid = 0;  // share of samples between the steps 8-bit data leaves at full volume
};

// The two sides of a 16-bit stereo capture between from and to seconds.
bool measure(const std::string& path, double from, double to, Side (&sides)[2]) {
  std::ifstream in(path, std::ios::binary);
  std::string wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (wave.size() < 44 || wave.compare(36, 4, "data") != 0) return false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  std::memcpy(&channels, &wave[22], 2);
  std::memcpy(&rate, &wave[24], 4);
  std::memcpy(&bits, &wave[34], 2);
  if (channels != 2 || bits != 16 || rate != 44100) return false;
  const size_t frames = (wave.size() - 44) / 4;
  const size_t a = size_t(from * rate), b = std::min(frames, size_t(to * rate));
  if (b <= a) return false;
  for (int c = 0; c < 2; ++c) {
    double sum = 0, squares = 0, off = 0;
    for (size_t f = a; f < b; ++f) {
      int16_t v;
      std::memcpy(&v, &wave[44 + 4 * f + 2 * size_t(c)], 2);
      sum += v;
      squares += double(v) * v;
      off += v % 128 != 0;
    }
    const double n = double(b - a);
    sides[c].dcPercent = 100 * sum / n / 32768;
    sides[c].rmsDb = 10 * std::log10(squares / n / (32768.0 * 32768.0) + 1e-20);
    sides[c].offGrid = off / n;
  }
  return true;
}

// Runs the game on args at desktop quality for ms of its own clock; the capture's path.
std::string capture(GameRun& run, const std::vector<std::string>& args, const char* ms) {
  const std::string game = copyGame(run.dir() + "/game");
  run.env["KESTRUNE_AUDIO_RATE"] = "44100";
  run.env["KESTRUNE_AUDIO_CAPTURE"] = run.dir() + "/heard.wav";
  const pid_t pid = run.start(game, args);
  EXPECT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  EXPECT_EQ(run.ctl({"wait-ms", ms, "--timeout", "120"}), 0);
  EXPECT_EQ(run.ctl({"close"}), 0);
  EXPECT_EQ(run.wait(pid, 60), 0);
  return run.dir() + "/heard-" + std::to_string(pid) + ".wav";
}

}  // namespace

TEST(Sound, TheMenuSongIsBalanced) {
  GameRun run;
  const std::string heard = capture(run, {"ARG:intro"}, "61000");
  Side sides[2];
  ASSERT_TRUE(measure(heard, 0.5, 60.5, sides));
  std::printf("[ NOTE ] menu song: left %.2f dBFS, right %.2f dBFS, DC %.3f %% / %.3f %%\n", sides[0].rmsDb,
              sides[1].rmsDb, sides[0].dcPercent, sides[1].dcPercent);
  EXPECT_LT(std::fabs(sides[0].rmsDb - sides[1].rmsDb), 1.0);
  for (const Side& s : sides) {
    EXPECT_LT(std::fabs(s.dcPercent), 0.2);
    EXPECT_GT(s.rmsDb, -22.0);  // loud enough to need no turning up
    EXPECT_LT(s.rmsDb, -12.0);
  }
}

TEST(Sound, TheEngineIsCentredWithoutOffsetAtFullResolution) {
  GameRun run;
  const std::string heard = capture(run, {"ARG:race /Level:0, Racer:0,PlayerName:Ann, useOpenGL:0"}, "2600");
  Side sides[2];
  // The fly-in: the engine idles alone.
  ASSERT_TRUE(measure(heard, 0.3, 2.3, sides));
  std::printf("[ NOTE ] idling engine: %.2f dBFS, DC %.4f %%, %.0f %% of samples between 8-bit steps\n",
              sides[0].rmsDb, sides[0].dcPercent, 100 * sides[0].offGrid);
  EXPECT_LT(std::fabs(sides[0].rmsDb - sides[1].rmsDb), 0.1);
  for (const Side& s : sides) {
    EXPECT_LT(std::fabs(s.dcPercent), 0.1);
    EXPECT_GT(s.offGrid, 0.5);
    EXPECT_GT(s.rmsDb, -26.0);
    EXPECT_LT(s.rmsDb, -14.0);
  }
}
