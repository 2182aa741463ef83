// The command line a new process reads: the page argument after "ARG:" and, for a race,
// the request read as a value list. Arbitrary bytes are taken as UTF-8.
#include <string>

#include "FuzzSupport.h"
#include "shell/Application.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const os::WString line = os::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  os::WString page;
  if (Application::pageArgument(line, page)) Application::parseRaceRequest(page);
  Application::parseRaceRequest(line);  // also text that never had the marker
  return 0;
}
