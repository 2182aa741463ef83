// JPEG decoding of arbitrary bytes in both pixel depths: a picture no larger than the
// loader allows, or a message and a failed load; never a crash or a runaway.
#include "FuzzSupport.h"
#include "image/Jpeg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool deviceDepth : {true, false}) {
    Image picture(3, 3, false);
    if (decodeJpeg(data, size, u"fuzz.jpg", deviceDepth, picture)) {
      if (!picture.valid() || picture.width() > kJpegMaxSide || picture.height() > kJpegMaxSide) __builtin_trap();
    } else if (picture.valid()) {
      __builtin_trap();
    }
  }
  return 0;
}
