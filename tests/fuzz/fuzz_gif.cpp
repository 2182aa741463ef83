// GIF decoding of arbitrary bytes: all frames (both pixel depths), then the first frame
// into a target picture. Any crash, leak, undefined behaviour or oversized allocation
// is a finding; a message and no frame is a fine answer.
#include "FuzzSupport.h"
#include "image/Gif.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GifFrames frames;
  const int decoded = decodeGifFrames(data, size, u"fuzz.gif", (size & 1) != 0, frames);
  if (decoded != int(frames.size())) __builtin_trap();
  for (const auto& frame : frames)
    if (!frame->valid() || frame->width() > kGifMaxSide || frame->height() > kGifMaxSide) __builtin_trap();
  Image target(4, 4, false);
  decodeGifFirstFrame(data, size, u"fuzz.gif", true, target);
  return 0;
}
