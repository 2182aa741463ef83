// A scratch folder that belongs to one test alone: made by the system (mkdtemp) under
// $TMPDIR or /tmp, named after the running test and the process id so a leftover is
// easy to trace, and removed with everything in it when the object goes. Tests run in
// parallel processes under ctest -j, so no test may name a fixed folder of its own.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace testfolder {

inline int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) ::rmdir(path);
  else ::unlink(path);
  return 0;
}

class TestFolder {
 public:
  TestFolder() {
    std::string base = "/tmp";
    if (const char* tmp = ::getenv("TMPDIR"); tmp != nullptr && *tmp != 0) base = tmp;
    std::string label = "ks";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
      label += std::string("-") + info->test_suite_name() + "." + info->name();
    }
    for (char& c : label)
      if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) c = '_';
    if (label.size() > 120) label.resize(120);
    std::string pattern = base + "/" + label + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(&pattern[0]) != nullptr) path_ = pattern + "/";
  }
  ~TestFolder() {
    if (!path_.empty()) ::nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  // Host path with a trailing '/'; empty when no folder could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testfolder
