// The player's data folder over an installed tree: when a tree counts as installed,
// where its data folder is, and how reads, writes and listings of resources/ are
// mapped. The whole installed game is run by tests/install.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "TestFolder.h"
#include "platform/PlayerFiles.h"

namespace {

using os::detail::Access;
using os::detail::mappedHostPath;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// <scratch>/tree/{bin/game, resources/GUI/a.txt, marker?}, <scratch>/home/.
struct Tree {
  testfolder::TestFolder scratch;
  std::string tree, home;
  explicit Tree(bool marked) {
    tree = scratch.path() + "tree/";
    home = scratch.path() + "home";
    for (const char* folder : {"tree", "tree/bin", "tree/resources", "tree/resources/GUI", "home"})
      ::mkdir((scratch.path() + folder).c_str(), 0755);
    writeText(tree + "bin/game", "");
    writeText(tree + "resources/GUI/a.txt", "installed");
    if (marked) writeText(tree + os::kInstalledMarker, "");
  }
  os::PlayerFileMap map(const char* xdg = nullptr) const {
    return os::makePlayerFileMap(tree + "bin/game", xdg, home.c_str());
  }
};

}  // namespace

TEST(PlayerFiles, LexicalNormalisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a//b/./c/../d", "/a/b/d"}, {"/a/b/", "/a/b/"}, {"/a/b/..", "/a/"},
      {"/../a", "/a"},              {"/", "/"},         {"rel/../x", "rel/../x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(os::detail::lexicallyNormal(in), out) << in;
}

TEST(PlayerFiles, OnlyAMarkedTreeIsInstalledAndTheDataFolderFollowsTheEnvironment) {
  Tree build(false);
  EXPECT_TRUE(build.map().resourceRoot.empty());
  EXPECT_EQ(mappedHostPath(build.map(), build.tree + "resources/GUI/a.txt", Access::Write),
            build.tree + "resources/GUI/a.txt");

  Tree installed(true);
  EXPECT_EQ(installed.map().resourceRoot, installed.tree + "resources/");
  EXPECT_EQ(installed.map().dataFolder, installed.home + "/.local/share/kestrune/");
  EXPECT_EQ(installed.map("/xdg/data/").dataFolder, "/xdg/data/kestrune/");
  EXPECT_EQ(installed.map("relative/data").dataFolder, installed.home + "/.local/share/kestrune/");
  EXPECT_TRUE(os::makePlayerFileMap(installed.tree + "bin/game", nullptr, nullptr).dataFolder.empty());
  // The program reached through "..": the same tree.
  EXPECT_EQ(os::makePlayerFileMap(installed.tree + "resources/../bin/game", nullptr, "/h").resourceRoot,
            installed.tree + "resources/");
}

TEST(PlayerFiles, ReadsPreferThePlayersCopyAndWritesNeverTouchTheTree) {
  Tree t(true);
  const os::PlayerFileMap map = t.map();
  const std::string data = map.dataFolder;
  const std::string installed = t.tree + "resources/GUI/a.txt";
  const std::string viaDots = t.tree + "bin/../resources/GUI/a.txt";

  EXPECT_EQ(mappedHostPath(map, viaDots, Access::Read), viaDots);  // no copy yet
  EXPECT_EQ(mappedHostPath(map, installed, Access::Write), data + "GUI/a.txt");
  EXPECT_FALSE(exists(data));                                       // plain writes make nothing
  EXPECT_EQ(mappedHostPath(map, viaDots, Access::WriteCreatingFolders), data + "GUI/a.txt");
  EXPECT_TRUE(exists(data + "GUI/"));
  struct stat info;
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  writeText(data + "GUI/a.txt", "mine");
  EXPECT_EQ(mappedHostPath(map, viaDots, Access::Read), data + "GUI/a.txt");

  // Outside resources/ nothing moves (the manual, the program itself, other folders).
  for (const std::string& other : {t.tree + "manual/KS.index.htm", t.tree + "bin/game", std::string("/tmp/x")})
    EXPECT_EQ(mappedHostPath(map, other, Access::WriteCreatingFolders), other);
  // The resource root itself maps onto the data folder.
  EXPECT_EQ(mappedHostPath(map, t.tree + "resources", Access::Write), data);

  // A listing merges both folders; without a known data folder writes have nowhere to go.
  EXPECT_EQ(os::detail::overlaidFolders(map, t.tree + "resources/GUI/"),
            (std::vector<std::string>{t.tree + "resources/GUI/", data + "GUI/"}));
  const os::PlayerFileMap homeless = os::makePlayerFileMap(t.tree + "bin/game", nullptr, nullptr);
  EXPECT_EQ(mappedHostPath(homeless, installed, Access::WriteCreatingFolders), "");
  EXPECT_EQ(mappedHostPath(homeless, installed, Access::Read), installed);
}

TEST(PlayerFiles, AnUncreatableDataFolderGivesAPathThatCannotBeOpened) {
  Tree t(true);
  writeText(t.home + "/.local", "a file where the folder should be");
  const os::PlayerFileMap map = t.map();
  std::string target = mappedHostPath(map, t.tree + "resources/GUI/KS.racescore.txt", Access::WriteCreatingFolders);
  EXPECT_EQ(std::fopen(target.c_str(), "wb"), nullptr);
  EXPECT_FALSE(exists(t.tree + "resources/GUI/KS.racescore.txt"));
}
