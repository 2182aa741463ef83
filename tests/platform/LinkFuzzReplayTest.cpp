// Replays the process link's fuzz inputs (the seed corpus and any reproducers kept in
// the tree) through the harness's own entry, so every request shape once found keeps
// being carried out without a crash; afterwards the window still answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/NativeWindows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LinkFuzzReplayTest, EveryKeptRequestIsCarriedOutWithoutHarm) {
  const fs::path root = KS_FUZZ_DIR;
  std::vector<fs::path> inputs = inputsIn(root / "corpus" / "link_request");
  ASSERT_GE(inputs.size(), 20u) << "the seed corpus is missing";
  for (const fs::path& more : inputsIn(root / "reproducers" / "link_request")) inputs.push_back(more);
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream in(input, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
  // The harness's window (made again when a request destroyed it) still works.
  LLVMFuzzerTestOneInput(nullptr, 0);
  os::HWND window = os::findWindow(u"Pavlet_WINDOW", {});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(os::setWindowText(window, u"whole"));
  EXPECT_EQ(os::getWindowText(window), u"whole");
}

}  // namespace
