// 3DS model parsing of arbitrary bytes, with and without the object name filters the
// track builder uses.
#include "FuzzSupport.h"
#include "engine3d/ModelLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    ModelStream stream(data, size);
    std::unique_ptr<Group3D> model = parseModel(stream, 10.0f);
  }
  {
    ModelStream stream(data, size);
    std::unique_ptr<Group3D> model = parseModel(stream, 1.0f, u"track", u"tree");
  }
  return 0;
}
