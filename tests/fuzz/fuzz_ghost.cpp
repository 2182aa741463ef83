// Ghost files from arbitrary bytes, read the way a race reads them (a file beside the
// score list, for the track "Alberta") and decoded directly: whatever is accepted must
// be a run a race can draw (finite placements at every moment of it) and must write
// back into bytes that read again the same.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "engine3d/Matrix4.h"
#include "platform/Files.h"
#include "race/GhostRun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzzsupport::freshFolder("ghost");
  fuzzsupport::writeFile(folder + "KS.ghost-Alberta.dat", data, size);
  GhostRun loaded;
  const bool fromFile = loadGhost(u"KS.", u"Alberta", loaded, os::gamePathFromHost(folder));
  if (fromFile && loaded.track != u"Alberta") __builtin_trap();

  GhostRun run;
  if (!decodeGhost(data, size, run)) {
    if (fromFile) __builtin_trap();  // the file reader accepts nothing the decoder refuses
    return 0;
  }
  if (run.frames.size() < 2 || run.splits.empty() || !(run.interval > 0)) __builtin_trap();
  const float last = float(run.frames.size() - 1) * run.interval;
  for (int k = 0; k <= 16; ++k) {
    Matrix4 m;
    int section = -1;
    if (!run.sample(last * float(k) / 16.0f, m, section)) __builtin_trap();
    for (float v : m.m)
      if (!std::isfinite(v)) __builtin_trap();
    if (section < 0) __builtin_trap();
  }
  const std::vector<uint8_t> bytes = encodeGhost(run);
  GhostRun again;
  if (!decodeGhost(bytes.data(), bytes.size(), again)) __builtin_trap();
  if (again.frames.size() != run.frames.size() || again.splits != run.splits || again.track != run.track)
    __builtin_trap();
  return 0;
}
