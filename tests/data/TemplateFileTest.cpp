// TemplateFile: reading rules, references, subkeys, setters and writing back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "DataTestSupport.h"
#include "data/AtomicFile.h"
#include "data/ScreenLayout.h"
#include "data/TemplateFile.h"

using datatest::readText;
using datatest::ScratchFolder;
using datatest::writeText;

namespace {

class TemplateFileTest : public ::testing::Test {
 protected:
  // Writes name with content into the scratch folder and loads it into file.
  bool loadText(TemplateFile& file, const std::string& name, const std::string& content,
                std::vector<os::WString>* keyList = nullptr, bool skipEmpty = false, bool keepFirst = false) {
    // The file goes to the host side of the scratch folder but is loaded through its game-side
    // path, so every test also exercises the path conversion. The third argument false asks for
    // the plain name with no screen-layout suffix; keyList, skipEmpty and keepFirst pass straight
    // through to load.
    writeText(scratch.host() / name, content);
    return file.load(scratch.game(), os::fromUtf8(name), false, keyList, skipEmpty, keepFirst);
  }
  // Reads the stored table text directly, bypassing getString, so tests can see exactly what save
  // will write: leading spaces, expanded references and the comment entries kept under
  // _COMMENT_LINE_n keys.
  os::WString raw(const TemplateFile& file, const char16_t* key) {
    const char16_t* value = static_cast<const char16_t*>(file.table().lookupText(key));
    return value != nullptr ? value : u"<none>";
  }
  // scratch.game() already ends in a separator: names are appended to it directly, as in
  // scratch.game() + u"two.properties".
  ScratchFolder scratch;
};

}  // namespace

// Every line is an entry, blank ones included: 1 comment, 1 blank, 1 comment, 2 blanks and 1
// comment make 6 entries and no settings. The trailing spaces of "# last  " survive the save byte
// for byte.
TEST_F(TemplateFileTest, CommentsAndEmptyLinesOnlyRoundTripUnchanged) {
  const std::string content = "# first comment\n\n#second\n\n\n# last  \n";
  TemplateFile file;
  ASSERT_TRUE(loadText(file, "only.properties", content));
  EXPECT_EQ(file.settingCount(), 0);
  EXPECT_EQ(file.entryCount(), 6);
  EXPECT_TRUE(file.keys().empty());
  ASSERT_TRUE(file.save());
  EXPECT_EQ(readText(scratch.host() / "only.properties"), content);
  EXPECT_EQ(datatest::filesIn(scratch.host()), std::vector<std::string>{"only.properties"});   // no temporary left
}

// Each line exercises one rule: spaces around the key and '=' are trimmed, CRLF ends a line, and a
// trailing "//" comment is dropped. A line without '=' is ignored entirely. A backslash at the end
// joins the next line with its leading blanks removed. A repeated key keeps its first position,
// but the later value wins.
TEST_F(TemplateFileTest, LineRules) {
  TemplateFile file;
  std::vector<os::WString> keyList;
  ASSERT_TRUE(loadText(file, "rules.properties",
                       "  a = 1 // set a\r\n"
                       "url=x//y//z\n"
                       "empty=\n"
                       "no separator here\n"
                       "\t# indented comment\n"
                       "k=1\n"
                       "joined=one \\\n"
                       "   more\n"
                       "tight=one\\\n"
                       "  more  \n"
                       "k=2\n"
                       "last=end",
                       &keyList));
  EXPECT_EQ(file.getString(u"a"), os::WString(u"1"));
  // Only the text from the last "//" onward is dropped: "x//y//z" becomes "x//y", just as "1 //
  // set a" becomes "1".
  EXPECT_EQ(file.getString(u"url"), os::WString(u"x//y"));
  // A key with an empty value exists and reads as an empty string. The typed getters below treat
  // it as absent and return their defaults.
  EXPECT_EQ(file.getString(u"empty"), os::WString());
  EXPECT_EQ(file.getInt(u"empty", 7), 7);
  EXPECT_FLOAT_EQ(file.getFloat(u"empty", 2.5f), 2.5f);
  EXPECT_EQ(file.getColor(u"empty", 0x123456u), 0x123456u);
  EXPECT_FALSE(file.getString(u"no separator here").has_value());
  // The space before the backslash is kept and the continuation's leading blanks are not, giving
  // "one more". In "tight", neither side has a space, and the continuation's trailing blanks are
  // trimmed, giving "onemore".
  EXPECT_EQ(file.getString(u"joined"), os::WString(u"one more"));
  EXPECT_EQ(file.getString(u"tight"), os::WString(u"onemore"));
  EXPECT_EQ(file.getInt(u"k", 0), 2);
  EXPECT_EQ(file.getString(u"last"), os::WString(u"end"));
  EXPECT_EQ(file.keys(), (std::vector<os::WString>{u"a", u"url", u"empty", u"k", u"joined", u"tight", u"last"}));
  // The key list records every setting line in file order, so the repeated k appears twice here.
  // keys() lists it once.
  EXPECT_EQ(keyList, (std::vector<os::WString>{u"a", u"url", u"empty", u"k", u"joined", u"tight", u"k", u"last"}));
  EXPECT_EQ(file.settingCount(), 7);
  // The tab before the '#' is trimmed and the newline is kept. Numbering starts at 0 for the first
  // comment line.
  EXPECT_EQ(raw(file, u"_COMMENT_LINE_0"), u"# indented comment\n");

  ASSERT_TRUE(file.save());
  // The saved form rewrites each setting as key=value with no spaces, drops both the trailing "//"
  // comments and the line with no separator, and puts k at its first place with its last value.
  EXPECT_EQ(readText(scratch.host() / "rules.properties"),
            "a=1\nurl=x//y\nempty=\n# indented comment\nk=2\njoined=one more\ntight=onemore\nlast=end\n");
}

TEST_F(TemplateFileTest, KeepFirstAndSkipEmptyLinesForTheLanguageTable) {
  TemplateFile file;
  // skipEmpty keeps the blank line out of the table, and keepFirst makes the second k neither
  // replace the first nor add an entry, so only 1 entry remains.
  ASSERT_TRUE(loadText(file, "KS.LanguageTable.txt", "k=1\n\nk=2\n", nullptr, true, true));
  EXPECT_EQ(file.getInt(u"k", 0), 1);
  EXPECT_EQ(file.entryCount(), 1);
}

TEST_F(TemplateFileTest, ReferencesExpandInPlaceAndAreSavedExpanded) {
  TemplateFile file;
  // Here a={b}x refers to b=1{c}, which refers to c=2, so a expands to "12x". An unclosed brace
  // and a reference to an unknown key both stay as literal text.
  ASSERT_TRUE(loadText(file, "refs.properties", "a={b}x\nb=1{c}\nc=2\nopen={c\nunknown={nobody}!\n"));
  EXPECT_EQ(file.getString(u"a"), os::WString(u"12x"));
  EXPECT_EQ(raw(file, u"a"), u"12x");
  // Expanding a also rewrote b in the table, so b's stored text is now "12" rather than "1{c}".
  EXPECT_EQ(raw(file, u"b"), u"12");
  EXPECT_EQ(file.getString(u"open"), os::WString(u"{c"));
  EXPECT_EQ(file.getString(u"unknown"), os::WString(u"{nobody}!"));
  ASSERT_TRUE(file.save());
  EXPECT_EQ(readText(scratch.host() / "refs.properties"), "a=12x\nb=12\nc=2\nopen={c\nunknown={nobody}!\n");
}

TEST_F(TemplateFileTest, SelfReferencesEndAtTheDepthLimit) {
  TemplateFile file;
  std::string chain;
  for (int i = 0; i < 12; ++i) chain += "k" + std::to_string(i) + "={k" + std::to_string(i + 1) + "}\n";
  chain += "k12=end\n";
  ASSERT_TRUE(loadText(file, "cycle.properties",
                       "self={self}\nping=<{pong}>\npong=[{ping}]\ndouble={double}{double}\nnear={k5}\n" + chain));
  EXPECT_EQ(file.getString(u"self"), os::WString(u"{self}"));
  std::optional<os::WString> ping = file.getString(u"ping");
  ASSERT_TRUE(ping.has_value());
  // The ping/pong pair alternates until the limit is reached, leaving a run of "<[" pairs.
  EXPECT_EQ(ping->substr(0, 6), u"<[<[<[");
  EXPECT_NE(ping->find(u"{p"), os::WString::npos);   // the reference beyond the limit stays literal
  std::optional<os::WString> twice = file.getString(u"double");
  ASSERT_TRUE(twice.has_value());
  // A value that refers to itself twice must not grow without bound. 100 characters is a generous
  // ceiling.
  EXPECT_LT(twice->size(), 100u);
  std::optional<os::WString> far = file.getString(u"k0");
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(far->front(), u'{');   // 13 levels: left as a literal reference
  EXPECT_EQ(file.getString(u"near"), os::WString(u"end"));   // 8 levels: near, k5 .. k11
  // Reading again continues from what the table now holds and still terminates.
  EXPECT_TRUE(file.getString(u"ping").has_value());
  // Saving with unresolved, looping references still succeeds and writes whatever text the table
  // holds.
  EXPECT_TRUE(file.save());
}

TEST_F(TemplateFileTest, KeyReferences) {
  TemplateFile file;
  // References also expand inside keys: {a} becomes key1, and pre{a}post becomes prekey1post. An
  // unknown reference and a reversed "}odd{" stay literal key text.
  ASSERT_TRUE(loadText(file, "keys.properties", "a=key1\n{a}=5\npre{a}post=6\n{none}=7\n}odd{=8\n"));
  EXPECT_EQ(file.getInt(u"key1", 0), 5);
  EXPECT_EQ(file.getInt(u"prekey1post", 0), 6);
  EXPECT_EQ(file.getInt(u"{none}", 0), 7);
  EXPECT_EQ(file.getInt(u"}odd{", 0), 8);
}

// A value is read as comma-separated name:value items. A comma not followed by a further name:
// item stays inside the current value, which is why text keeps "Hello, world".
TEST_F(TemplateFileTest, SubkeysAndTypedGetters) {
  TemplateFile file;
  ASSERT_TRUE(loadText(file, "items.properties",
                       "sprite=type:Sprite, x:10, text:Hello, world, color:(1;2;3), scale:0.5, on:1\n"
                       "base=x:{offset}\noffset=7\n"));
  EXPECT_EQ(file.getString(u"sprite", u"text"), os::WString(u"Hello, world"));
  EXPECT_EQ(file.getInt(u"sprite", u"x", 0), 10);
  // A color written as (1;2;3) packs its three numbers as one byte each, red highest: 0x010203.
  EXPECT_EQ(file.getColor(u"sprite", u"color", 0), 0x010203u);
  EXPECT_FLOAT_EQ(file.getFloat(u"sprite", u"scale", 0), 0.5f);
  EXPECT_TRUE(file.getBool(u"sprite", u"on", false));
  EXPECT_EQ(file.getInt(u"sprite", u"missing", -1), -1);
  EXPECT_FALSE(file.getString(u"sprite", u"missing").has_value());
  // A reference inside an item's value expands too, so x:{offset} reads as 7.
  EXPECT_EQ(file.getInt(u"base", u"x", 0), 7);
  EXPECT_EQ(file.getInt(u"absent", u"x", 3), 3);
}

TEST_F(TemplateFileTest, SetAndSetSubValue) {
  TemplateFile file;
  // The stored text loads without a leading space. Each setSubValue rebuild below starts it with
  // one, and save writes that space back after the '='.
  ASSERT_TRUE(loadText(file, "page.properties", "# page\nbtnSound=type:Sprite, status:1\ngrp=\nname=x\n"));
  file.setSubValue(u"btnSound", u"status", u"0");
  EXPECT_EQ(raw(file, u"btnSound"), u" type:Sprite, status:0");
  // An item that is not yet present is appended after a comma. An empty value such as grp gets
  // just the item, with no comma.
  file.setSubValue(u"btnSound", u"selected", u"2");
  EXPECT_EQ(raw(file, u"btnSound"), u" type:Sprite, status:0, selected:2");
  file.setSubValue(u"grp", u"selected", u"1");   // no items yet: no leading separator
  EXPECT_EQ(raw(file, u"grp"), u" selected:1");
  EXPECT_EQ(file.getInt(u"grp", u"selected", -1), 1);
  // setSubValue never creates a missing key.
  file.setSubValue(u"absent", u"selected", u"1");
  EXPECT_FALSE(file.getString(u"absent").has_value());
  // set returns the value it replaced, or nothing for a new key. New keys are saved after all
  // existing entries.
  EXPECT_EQ(file.set(u"name", u"Ann"), os::WString(u"x"));
  EXPECT_FALSE(file.set(u"added", u"1").has_value());
  ASSERT_TRUE(file.save());
  EXPECT_EQ(readText(scratch.host() / "page.properties"),
            "# page\nbtnSound= type:Sprite, status:0, selected:2\ngrp= selected:1\nname=Ann\nadded=1\n");
}

TEST_F(TemplateFileTest, SavedFileReadsBackIntoTheSameEntries) {
  // The text mixes a blank line, a spaces-only line, spaced separators, a trailing comment, a
  // reference and a 1500-character value. After one save and reload, every entry must match in
  // order and in stored text.
  const std::string content =
      "# Race page\n\nsceneRace=type:Scene, x:0, y:0\n  \ntxtTime = type:Text, text:Time: {unit} // shown\n"
      "unit=s\n# end\n\nlong=" + std::string(1500, 'v') + "\n";
  TemplateFile first;
  ASSERT_TRUE(loadText(first, "round.properties", content));
  first.set(u"added", u"type:Sprite, x:4");
  ASSERT_TRUE(first.save());
  std::string written = readText(scratch.host() / "round.properties");

  TemplateFile second;
  // The second load uses the default arguments, the way the game reads a file that has already
  // been saved.
  ASSERT_TRUE(second.load(scratch.game(), u"round.properties"));
  ASSERT_EQ(second.entryCount(), first.entryCount());
  for (int32_t i = 0; i < first.entryCount(); ++i) {
    // The ordered keys include the comment and blank-line entries, so their numbering must match
    // between the two loads as well.
    os::WString key = static_cast<const char16_t*>(first.table().orderedKeys()[i]);
    EXPECT_EQ(key, static_cast<const char16_t*>(second.table().orderedKeys()[i]));
    EXPECT_EQ(raw(first, key.c_str()), raw(second, key.c_str())) << os::toUtf8(key);
  }
  ASSERT_TRUE(second.save());
  // A second save must reproduce the first output exactly, so saving is stable once the text has
  // been normalised.
  EXPECT_EQ(readText(scratch.host() / "round.properties"), written);
}

TEST_F(TemplateFileTest, MergingContinuesNumberingAndMovesThePath) {
  TemplateFile file;
  writeText(scratch.host() / "one.properties", "# one\na=1\nb=1\n");
  writeText(scratch.host() / "two.properties", "# two\nb=2\nc=2\n");
  std::vector<os::WString> fromSecond;
  ASSERT_TRUE(file.load(scratch.game(), u"one.properties"));
  // Loading into a non-empty object merges the files. The second file overrides b, adds c, and
  // reports only its own keys. Its comment continues the numbering at 1, and path() moves to the
  // second file.
  ASSERT_TRUE(file.load(scratch.game(), u"two.properties", false, &fromSecond));
  EXPECT_EQ(fromSecond, (std::vector<os::WString>{u"b", u"c"}));
  EXPECT_EQ(file.keys(), (std::vector<os::WString>{u"a", u"b", u"c"}));
  EXPECT_EQ(file.getInt(u"b", 0), 2);
  EXPECT_EQ(raw(file, u"_COMMENT_LINE_1"), u"# two\n");
  EXPECT_EQ(file.path(), scratch.game() + u"two.properties");
  file.setPath(scratch.game(), u"one.properties");
  EXPECT_EQ(file.path(), scratch.game() + u"one.properties");
  // clear empties the entries and the path and restarts comment numbering, as the reload below
  // shows with _COMMENT_LINE_0.
  file.clear();
  EXPECT_EQ(file.entryCount(), 0);
  EXPECT_TRUE(file.path().empty());
  ASSERT_TRUE(file.load(scratch.game(), u"two.properties"));
  EXPECT_EQ(raw(file, u"_COMMENT_LINE_0"), u"# two\n");   // counters restart after clear
}

TEST_F(TemplateFileTest, LayoutSuffixFollowsTheScreenLayout) {
  writeText(scratch.host() / "a.properties", "which=plain\n");
  writeText(scratch.host() / "a_L.properties", "which=landscape\n");
  writeText(scratch.host() / "a_P.properties", "which=portrait\n");
  // Wider than high is landscape, equal sides are square, and anything else is portrait.
  EXPECT_EQ(screenLayoutOf(320, 240), ScreenLayout::Landscape);
  EXPECT_EQ(screenLayoutOf(240, 240), ScreenLayout::Square);
  EXPECT_EQ(screenLayoutOf(240, 320), ScreenLayout::Portrait);
  setScreenLayout(screenLayoutOf(320, 240));
  TemplateFile landscape, plain, square;
  // With the layout flag set, load adds the layout letter before the extension: a.properties
  // becomes a_L.properties when the layout is landscape.
  ASSERT_TRUE(landscape.load(scratch.game(), u"a.properties", true));
  EXPECT_EQ(landscape.getString(u"which"), os::WString(u"landscape"));
  ASSERT_TRUE(plain.load(scratch.game(), u"a.properties", false));
  EXPECT_EQ(plain.getString(u"which"), os::WString(u"plain"));
  setScreenLayout(ScreenLayout::Square);
  EXPECT_FALSE(square.load(scratch.game(), u"a.properties", true));   // no a_S file
  // A failed load still records the suffixed path, so a later save would create a_S.properties.
  EXPECT_EQ(square.path(), scratch.game() + u"a_S.properties");         // path set all the same
  setScreenLayout(ScreenLayout::Portrait);
  // A name without an extension gets no suffix, and the dot in the folder "v1.0" does not count as
  // one. In the second case ".." removes the sub folder, and the portrait layout set above adds
  // "_P".
  EXPECT_EQ(TemplateFile::composePath(u"\\x\\v1.0", u"noext", true), u"\\x\\v1.0\\noext");
  EXPECT_EQ(TemplateFile::composePath(u"\\x\\sub\\..\\y/", u"t.properties", true), u"\\x\\y/t_P.properties");
}

TEST_F(TemplateFileTest, SaveReplacesTheFileWhole) {
  TemplateFile file;
  ASSERT_TRUE(loadText(file, "whole.properties", "a=1\n"));
  std::string host = (scratch.host() / "whole.properties").string();
  struct stat before, after;
  ASSERT_EQ(::stat(host.c_str(), &before), 0);
  file.set(u"a", u"2");
  ASSERT_TRUE(file.save());
  ASSERT_EQ(::stat(host.c_str(), &after), 0);
  // A changed inode shows that save wrote a new file and renamed it over the old one, rather than
  // truncating the old file.
  EXPECT_NE(before.st_ino, after.st_ino);   // a new file renamed over, not rewritten in place
  EXPECT_EQ(readText(scratch.host() / "whole.properties"), "a=2\n");
  EXPECT_EQ(datatest::filesIn(scratch.host()), std::vector<std::string>{"whole.properties"});
}

TEST_F(TemplateFileTest, SaveFailures) {
  TemplateFile unnamed;
  unnamed.set(u"a", u"1");
  // An object that was never given a path has nowhere to write, so the save fails.
  EXPECT_FALSE(unnamed.save());

  TemplateFile file;
  ASSERT_TRUE(loadText(file, "locked.properties", "a=1\n"));
  // Once the owner may only read the file, save must fail, leave the old text as it was and leave
  // no temporary behind.
  datatest::fs::permissions(scratch.host() / "locked.properties", datatest::fs::perms::owner_read);
  file.set(u"a", u"2");
  EXPECT_FALSE(file.save());
  EXPECT_EQ(readText(scratch.host() / "locked.properties"), "a=1\n");
  EXPECT_EQ(datatest::filesIn(scratch.host()), std::vector<std::string>{"locked.properties"});

  TemplateFile nowhere;
  nowhere.setPath(scratch.game() + u"missing\\folder", u"x.properties");
  nowhere.set(u"a", u"1");
  // A save into a folder that does not exist fails.
  EXPECT_FALSE(nowhere.save());
  EXPECT_FALSE(nowhere.load(scratch.game(), u"absent.properties"));
  // The failed load leaves the earlier setting a=1 in place and only changes the path.
  EXPECT_EQ(nowhere.getInt(u"a", 0), 1);   // a failed load changes nothing but the path
}

// Interrupted saves leave their temporaries behind. However many pile up, a save still
// goes through a temporary and a rename (a hard link to the old file keeps the old
// text), and the leftovers of processes that are gone are cleared away.
TEST_F(TemplateFileTest, LeftoverTemporariesNeverTurnASaveIntoAnInPlaceWrite) {
  TemplateFile file;
  ASSERT_TRUE(loadText(file, "opts.properties", "a=1\n"));
  // Add 120 numbered leftovers, plus one tagged with a process number below, in the names saves
  // use for temporaries.
  for (int n = 0; n < 120; ++n) writeText(scratch.host() / ("opts.properties.~save" + std::to_string(n)), "a=");
  // Process 1 is the init process, never a game: its tag stands for a dead saver.
  writeText(scratch.host() / "opts.properties.~save1-12345", "a=");
  const std::string host = (scratch.host() / "opts.properties").string();
  const std::string witness = (scratch.host() / "witness").string();
  // The hard link shares the file's inode, so it still shows the old text only if save replaces
  // the file rather than writing into it.
  ASSERT_EQ(::link(host.c_str(), witness.c_str()), 0);

  file.set(u"a", u"2");
  ASSERT_TRUE(file.save());
  EXPECT_EQ(readText(scratch.host() / "opts.properties"), "a=2\n");
  EXPECT_EQ(readText(witness), "a=1\n") << "the old file was rewritten in place";
  // Afterwards every one of the 121 leftovers is gone, and only the saved file and the link
  // remain.
  EXPECT_EQ(datatest::filesIn(scratch.host()), (std::vector<std::string>{"opts.properties", "witness"}));
}

// When its temporary cannot be made, a save fails and leaves the old file whole; it
// never falls back to writing the real file.
TEST_F(TemplateFileTest, SaveWithoutItsTemporaryFailsAndKeepsTheOldFile) {
  TemplateFile file;
  ASSERT_TRUE(loadText(file, "held.properties", "a=1\n"));
  // Ask for the exact temporary name save will use, so a folder can block it.
  const os::WString temporary = atomicTemporaryPath(scratch.game() + u"held.properties");
  datatest::fs::create_directory(os::hostPath(temporary));  // the name is taken by a folder
  file.set(u"a", u"2");
  // Save cannot create its temporary, so it must report failure instead of writing the real file.
  EXPECT_FALSE(file.save());
  EXPECT_EQ(readText(scratch.host() / "held.properties"), "a=1\n");
}
