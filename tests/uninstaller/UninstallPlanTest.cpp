// The uninstaller's path split and batch text: the folder and entry a program path names,
// the exact six batch lines, and the paths refused because deleting their folder would
// reach beyond the program's own files.
#include "uninstaller/UninstallPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

TEST(UninstallPlan, InstalledProgramGivesFolderEntryAndBatch) {
  const std::string path = "C:\\Program Files\\Vendor\\Kestrune\\uninst.exe";
  UninstallPlan plan;
  ASSERT_TRUE(splitProgramPath(path, &plan));
  EXPECT_EQ(plan.programFolder, "C:\\Program Files\\Vendor\\Kestrune");
  EXPECT_EQ(plan.entryName, "Kestrune");

  const std::string batch = formatBatch(path, plan.programFolder, "\\DelUS.bat");
  const std::vector<std::string> expected = {
      ":Repeat",
      "del /F \"C:\\Program Files\\Vendor\\Kestrune\\uninst.exe\"",
      "if exist \"C:\\Program Files\\Vendor\\Kestrune\\uninst.exe\" goto Repeat",
      "del \"C:\\Program Files\\Vendor\\Kestrune\\*.*\" /F /S /Q",
      "rmdir /S /Q \"C:\\Program Files\\Vendor\\Kestrune\"",
      "del \"\\DelUS.bat\"",
  };
  EXPECT_EQ(crlfLines(batch), expected);
  for (size_t i = 0; i < batch.size(); ++i) {
    if (batch[i] == '\n') {
      EXPECT_EQ(batch[i - 1], '\r') << "bare LF at " << i;
    }
  }
}

TEST(UninstallPlan, AcceptedPathsSplitAtTheLastBackslash) {
  struct Case {
    std::string path, folder, entry;
  };
  const std::string longFolder = "D:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
  const std::string longPath = longFolder + "\\" + std::string(260 - longFolder.size() - 1, 'u');
  ASSERT_EQ(longPath.size(), 260u);
  const Case cases[] = {
      {"C:\\Kestrune\\uninst.exe", "C:\\Kestrune", "Kestrune"},           // folder at the drive root
      {"c:\\Spiele\\Kestr\xfcne\\uninst.exe", "c:\\Spiele\\Kestr\xfcne", "Kestr\xfcne"},  // ANSI letters
      {"\\\\host\\share\\Kestrune\\u.exe", "\\\\host\\share\\Kestrune", "Kestrune"},  // network share
      {"E:\\a b\\c.d\\uninst", "E:\\a b\\c.d", "c.d"},
      {longPath, longFolder, std::string(120, 'b')},
  };
  for (const Case& c : cases) {
    UninstallPlan plan;
    ASSERT_TRUE(splitProgramPath(c.path, &plan)) << c.path;
    EXPECT_EQ(plan.programFolder, c.folder) << c.path;
    EXPECT_EQ(plan.entryName, c.entry) << c.path;
  }
  // Nothing of a long path is cut from the batch.
  const std::string batch = formatBatch(longPath, longFolder, "\\DelUS.bat");
  EXPECT_EQ(crlfLines(batch)[1], "del /F \"" + longPath + "\"");
}

// Each of these would make the batch's "del /S" and "rmdir /S" run on a whole drive or
// share, on the current folder, or on a folder the path does not plainly name.
TEST(UninstallPlan, RefusesPathsWhoseFolderIsNotTheProgramsOwn) {
  const char* const refused[] = {
      "",
      "uninst.exe",                   // no folder at all
      "C:uninst.exe",                 // drive, no folder
      "C:\\uninst.exe",               // drive root
      "\\uninst.exe",                 // root of whatever drive is current
      "\\Kestrune\\uninst.exe",       // no drive
      "Kestrune\\uninst.exe",         // relative
      "\\\\host\\share\\uninst.exe",  // share root
      "\\\\host\\\\Kestrune\\u.exe",  // no share name
      "C:\\Kestrune\\",               // no file name
      "C:\\Kestrune\\\\uninst.exe",   // empty component
      "C:\\Kestrune\\..\\uninst.exe",  // parent folder
      "C:\\.\\uninst.exe",
      "C:/Games/Kestrune/uninst.exe",  // separators other than backslash
      "C:\\Games\\*\\uninst.exe",      // wildcard
      "C:\\Ga\"mes\\Kestrune\\uninst.exe",
      "C:\\Games\\Kes\r\ntrune\\uninst.exe",  // a line break would add batch lines
      "1:\\Games\\uninst.exe",
  };
  for (const char* path : refused) {
    UninstallPlan plan;
    plan.programFolder = "stale";
    plan.entryName = "stale";
    EXPECT_FALSE(splitProgramPath(path, &plan)) << path;
    EXPECT_TRUE(plan.programFolder.empty()) << path;
    EXPECT_TRUE(plan.entryName.empty()) << path;
  }
}

TEST(UninstallPlan, PercentSignsAreDoubledSoTheInterpreterKeepsThem) {
  const std::string batch = formatBatch("C:\\100%\\%x%\\u.exe", "C:\\100%\\%x%", "\\DelUS.bat");
  const std::vector<std::string> lines = crlfLines(batch);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "del /F \"C:\\100%%\\%%x%%\\u.exe\"");
  EXPECT_EQ(lines[4], "rmdir /S /Q \"C:\\100%%\\%%x%%\"");
}

}  // namespace
