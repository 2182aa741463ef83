// Runs the real uninstaller.exe under Wine in a private prefix below this test's own
// temporary folder. These tests run as root, and Wine's Z: drive would map the host's
// root: the prefix loses every drive but C:, programs start with their current folder
// inside drive_c, and every case checks that nothing outside the prefix changed.
// When Wine cannot run here every case fails saying so; nothing passes unchecked.
#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

const char kUninstallKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void makeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) ::rmdir(path);
  else ::unlink(path);
  return 0;
}

void removeTree(const std::string& path) {
  ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Every entry below `path` with its size, without following links.
void listTree(const std::string& path, std::set<std::string>* out) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string child = path + "/" + name;
    struct stat info;
    if (::lstat(child.c_str(), &info) != 0) continue;
    out->insert(child + " " + std::to_string(S_ISDIR(info.st_mode) ? -1 : info.st_size));
    if (S_ISDIR(info.st_mode)) listTree(child, out);
  }
  ::closedir(dir);
}

bool waitFor(const std::function<bool()>& done, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

// The private prefix, made once for every case of this program.
class WinePrefix : public ::testing::Environment {
 public:
  std::string root;     // this test's temporary folder
  std::string driveC;   // root/prefix/drive_c
  std::string outside;  // a copy of an installation outside the prefix, which must survive
  std::string failure;  // why Wine cannot run here; empty once it can

  void SetUp() override {
    char pattern[] = "/tmp/ks-uninstaller-wine-XXXXXX";
    if (!::mkdtemp(pattern)) {
      failure = "cannot create a temporary folder";
      return;
    }
    root = pattern;
    std::string prefix = root + "/prefix";
    driveC = prefix + "/drive_c";
    ::mkdir((root + "/home").c_str(), 0755);
    // Everything Wine writes for the user (menus, shell folders) stays below root.
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    ::setenv("WINEARCH", "win32", 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");

    if (run("command -v wine && command -v wineserver", root) != 0) {
      failure = "wine or wineserver is not installed (tools/install-deps.sh installs them)";
      return;
    }
    std::string output;
    int status = run("timeout 300 wine wineboot --init && timeout 120 wineserver -w", root, &output);
    if (status != 0 || !isDirectory(driveC + "/windows/system32")) {
      failure = "Wine could not initialise a prefix (exit " + std::to_string(status) + "): " + output;
      return;
    }
    // Only C: is left, so no path the program or its batch can name leaves the prefix.
    std::string devices = prefix + "/dosdevices";
    DIR* dir = ::opendir(devices.c_str());
    if (dir) {
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "c:") ::unlink((devices + "/" + name).c_str());
      }
      ::closedir(dir);
    }
    if (exists(devices + "/z:") || !exists(devices + "/c:")) {
      failure = "could not leave C: as the prefix's only drive";
      return;
    }
    outside = root + "/outside/Program Files/Vendor/Kestrune";
    run("mkdir -p " + quote(outside + "/data"), root);
    makeFile(outside + "/uninst.exe", "not the program");
    makeFile(outside + "/data/track.dat", "outside");
  }

  void TearDown() override {
    if (root.empty()) return;
    // Ends whatever still runs in this prefix, even after a start that failed half way.
    if (exists(root + "/prefix")) run("timeout 60 wineserver -k", root);
    removeTree(root);
  }

  // Runs a shell command in `folder`; returns its exit status, and its output if asked.
  int run(const std::string& command, const std::string& folder, std::string* output = nullptr) {
    std::string line = "cd " + quote(folder) + " && { " + command + " ; } 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int wine(const std::string& arguments, std::string* output = nullptr) {
    return run("timeout 120 wine " + arguments, driveC, output);
  }

  void regAdd(const std::string& key) {
    std::string output;
    ASSERT_EQ(wine("reg add " + quote(key) + " /v DisplayName /d Kestrune /f", &output), 0)
        << output;
  }

  // reg answers 0 for a key that exists and 1 for one that does not; anything else means
  // the question was never asked.
  bool regExists(const std::string& key) {
    std::string output;
    int status = wine("reg query " + quote(key), &output);
    EXPECT_TRUE(status == 0 || status == 1) << "reg query failed: " << output;
    return status == 0;
  }

  // What outside the prefix a careless batch could reach: the host's root folder, the
  // installation copy beside the prefix, the program in the build folder.
  std::set<std::string> outsideSnapshot() {
    std::set<std::string> entries;
    DIR* dir = ::opendir("/");
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) entries.insert(entry->d_name);
    if (dir) ::closedir(dir);
    listTree(root + "/outside", &entries);
    listTree(root + "/home", &entries);
    entries.insert(std::string("exe ") + (exists(KS_UNINSTALLER_EXE) ? "present" : "missing"));
    return entries;
  }
};

WinePrefix* prefix = static_cast<WinePrefix*>(::testing::AddGlobalTestEnvironment(new WinePrefix));

class UninstallerUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefix->failure.empty()) << "Wine cannot run on this machine: " << prefix->failure;
    ASSERT_TRUE(exists(KS_UNINSTALLER_EXE))
        << KS_UNINSTALLER_EXE << " was not built (the MinGW-w64 cross compiler is missing?)";
    before = prefix->outsideSnapshot();
  }

  // An installation below drive_c: the program, a read-only file and nested subfolders.
  std::string install(const std::string& folder) {
    std::string unix = prefix->driveC + "/" + folder;
    EXPECT_EQ(prefix->run("mkdir -p " + quote(unix + "/data/deep"), prefix->root), 0);
    EXPECT_EQ(prefix->run("cp " + quote(KS_UNINSTALLER_EXE) + " " + quote(unix + "/uninst.exe"),
                          prefix->root),
              0);
    makeFile(unix + "/readme.txt", "read me");
    ::chmod((unix + "/readme.txt").c_str(), 0444);
    makeFile(unix + "/data/track.dat", "track");
    makeFile(unix + "/data/deep/ghost.dat", "ghost");
    return unix;
  }

  // Starts the program by its Windows path with the current folder on drive C:, and
  // returns once it has exited.
  void runUninstaller(const std::string& windowsPath, const std::string& unixFolder) {
    std::string output;
    int status = prefix->run("timeout 120 wine " + quote(windowsPath), unixFolder, &output);
    EXPECT_EQ(status, 0) << output;
  }

  // Waits, bounded, until every process of the prefix (the batch included) has ended; a
  // batch still looping then is ended, so it cannot slow down the cases after it.
  void waitForPrefixIdle() {
    if (prefix->run("timeout 60 wineserver -w", prefix->driveC) == 0) return;
    ADD_FAILURE() << "processes of the prefix still running after 60 s";
    prefix->run("timeout 60 wineserver -k", prefix->driveC);
  }

  void expectOutsideUnchanged() {
    EXPECT_EQ(prefix->outsideSnapshot(), before) << "something outside the Wine prefix changed";
    EXPECT_FALSE(exists(prefix->root + "/prefix/dosdevices/z:"));
  }

  std::set<std::string> before;
};

TEST_F(UninstallerUnderWine, RemovesEntryWithNestedKeysFolderAndBatch) {
  std::string folder = install("Program Files/Vendor/Kestrune");
  std::string entry = std::string(kUninstallKey) + "\\Kestrune";
  prefix->regAdd(entry);
  prefix->regAdd(entry + "\\Parts\\Deep");
  prefix->regAdd(entry + "\\Other");
  prefix->regAdd(std::string(kUninstallKey) + "\\KestruneTools");

  runUninstaller("C:\\Program Files\\Vendor\\Kestrune\\uninst.exe", folder);
  EXPECT_TRUE(waitFor([&] { return !exists(folder) && !exists(prefix->driveC + "/DelUS.bat"); }, 60))
      << "the installation folder or C:\\DelUS.bat is still there after 60 s";
  waitForPrefixIdle();

  EXPECT_FALSE(exists(folder));
  EXPECT_FALSE(exists(prefix->driveC + "/DelUS.bat"));
  EXPECT_TRUE(isDirectory(prefix->driveC + "/Program Files/Vendor")) << "the parent folder went too";
  EXPECT_FALSE(prefix->regExists(entry + "\\Parts\\Deep"));
  EXPECT_FALSE(prefix->regExists(entry));
  EXPECT_TRUE(prefix->regExists(std::string(kUninstallKey) + "\\KestruneTools"))
      << "a neighbouring uninstall entry was deleted";
  expectOutsideUnchanged();
}

TEST_F(UninstallerUnderWine, WithoutAnEntryTheFilesGoAllTheSame) {
  std::string folder = install("Games/Kestrune Lite");
  // A read-only program, as copied from a disc: the batch must not wait for it forever.
  ::chmod((folder + "/uninst.exe").c_str(), 0555);
  std::string sibling = std::string(kUninstallKey) + "\\Games";
  prefix->regAdd(sibling);
  ASSERT_FALSE(prefix->regExists(std::string(kUninstallKey) + "\\Kestrune Lite"));

  runUninstaller("C:\\Games\\Kestrune Lite\\uninst.exe", folder);
  EXPECT_TRUE(waitFor([&] { return !exists(folder) && !exists(prefix->driveC + "/DelUS.bat"); }, 60))
      << "the installation folder or C:\\DelUS.bat is still there after 60 s";
  waitForPrefixIdle();

  EXPECT_FALSE(exists(folder));
  EXPECT_TRUE(isDirectory(prefix->driveC + "/Games"));
  EXPECT_TRUE(prefix->regExists(sibling));
  expectOutsideUnchanged();
}

// A letter outside ASCII comes to the program in the ANSI code page and must reach the
// batch so that the command interpreter names the same folder.
TEST_F(UninstallerUnderWine, FolderWithLettersOutsideAsciiGoesToo) {
  std::string folder = install("Spiele/Kestr\u00fcne Gr\u00f6\u00dfe");
  std::string entry = std::string(kUninstallKey) + "\\Kestr\u00fcne Gr\u00f6\u00dfe";
  prefix->regAdd(entry + "\\Teile");

  runUninstaller("C:\\Spiele\\Kestr\u00fcne Gr\u00f6\u00dfe\\uninst.exe", folder);
  EXPECT_TRUE(waitFor([&] { return !exists(folder) && !exists(prefix->driveC + "/DelUS.bat"); }, 60))
      << "the installation folder or C:\\DelUS.bat is still there after 60 s";
  waitForPrefixIdle();

  EXPECT_FALSE(exists(folder));
  EXPECT_TRUE(isDirectory(prefix->driveC + "/Spiele"));
  EXPECT_FALSE(prefix->regExists(entry));
  expectOutsideUnchanged();
}

TEST_F(UninstallerUnderWine, BatchThatCannotBeCreatedLeavesEveryFile) {
  std::string folder = install("Blocked/Kestrune");
  std::string entry = std::string(kUninstallKey) + "\\Kestrune";
  prefix->regAdd(entry);
  // A folder by the batch's name: creating the file fails.
  std::string batch = prefix->driveC + "/DelUS.bat";
  ASSERT_EQ(::mkdir(batch.c_str(), 0755), 0);
  std::set<std::string> files;
  listTree(folder, &files);

  runUninstaller("C:\\Blocked\\Kestrune\\uninst.exe", folder);
  waitForPrefixIdle();

  std::set<std::string> after;
  listTree(folder, &after);
  EXPECT_EQ(after, files);
  EXPECT_TRUE(isDirectory(batch));
  // The entry goes first, before the batch is tried.
  EXPECT_FALSE(prefix->regExists(entry));
  expectOutsideUnchanged();
  ::rmdir(batch.c_str());
}

// At a drive's root, its folder would be the whole drive: it refuses and touches nothing.
TEST_F(UninstallerUnderWine, AtTheDriveRootItRefusesAndDeletesNothing) {
  std::string program = prefix->driveC + "/uninst.exe";
  ASSERT_EQ(prefix->run("cp " + quote(KS_UNINSTALLER_EXE) + " " + quote(program), prefix->root), 0);
  makeFile(prefix->driveC + "/keep.txt", "keep");
  std::set<std::string> driveBefore;
  listTree(prefix->driveC, &driveBefore);

  runUninstaller("C:\\uninst.exe", prefix->driveC);
  waitForPrefixIdle();

  EXPECT_FALSE(exists(prefix->driveC + "/DelUS.bat"));
  EXPECT_TRUE(exists(program));
  std::set<std::string> driveAfter;
  listTree(prefix->driveC, &driveAfter);
  EXPECT_EQ(driveAfter, driveBefore);
  expectOutsideUnchanged();
  ::unlink(program.c_str());
  ::unlink((prefix->driveC + "/keep.txt").c_str());
}

}  // namespace
