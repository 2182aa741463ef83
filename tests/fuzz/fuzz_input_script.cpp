// The headless input journal (KESTRUNE_SCRIPT) parsed from arbitrary text as a run
// reads it; lines that mean nothing must be skipped, never crash the parser.
#include <string>

#include "FuzzSupport.h"
#include "platform/InputScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (os::detail::parseInputScript(text) > lines) __builtin_trap();
  return 0;
}
