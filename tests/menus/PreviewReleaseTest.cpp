// Browsing keeps nothing: the vehicle and track previews give their models and pictures
// back to the page caches when the choice changes or the page goes, so walking the
// choices and the pages back and forth leaves the caches and the heap where they were.
// Message boxes and the score board keep nothing either, and a cached picture goes with
// its last holder. The title movie keeps its three files, each decoded once, and loops on
// them without decoding or allocating again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../common/AllocationCounter.h"
#include "../image/JpegTestSupport.h"
#include "MenuTestSupport.h"
#include "engine3d/Group3D.h"
#include "engine3d/ModelCache.h"
#include "gui/Page3D.h"
#include "gui/PageCaches.h"
#include "menus/MessageBoxPage.h"
#include "menus/ScoreBoard.h"
#include "model3ds/Writer3ds.h"
#include "race/RaceScore.h"

namespace {

constexpr int kWalks = 50;

const char kVehiclePage[] =
    "vehicleSelected=0\n"
    "sceneVehicle=type:Scene3D, x:16, y:52, width:208, height:150, bkgColor:(20;40;79), ambient:(255;255;255)\n"
    "SceneGUI=type:SceneSprite, navigationMode:1\n"
    "txtLoading=type:Sprite, container:SceneGUI, visible:0, x:40, y:118, width:160, height:20, text:Loading\n"
    "txtVehicleName=type:Sprite, container:SceneGUI, x:40, y:212, width:160, height:22\n"
    "btnLastVehicle=type:Sprite, container:SceneGUI, GUIType:button, x:2, y:113, width:30, height:30\n"
    "btnNextVehicle=type:Sprite, container:SceneGUI, GUIType:button, x:208, y:113, width:30, height:30\n"
    "btnCont=type:Sprite, container:SceneGUI, GUIType:button, x:162, y:286, width:70, height:24\n";

const char kTrackPage[] =
    "sceneSelected=0\n"
    "SceneGUI=type:SceneSprite, navigationMode:1\n"
    "sptTrackPreview=type:Sprite, container:SceneGUI, x:60, y:70, width:120, height:90\n"
    "txtTrackName=type:Sprite, container:SceneGUI, x:30, y:172, width:180, height:22\n"
    "btnLastTrack=type:Sprite, container:SceneGUI, GUIType:button, x:0, y:100, width:40, height:40\n"
    "btnNextTrack=type:Sprite, container:SceneGUI, GUIType:button, x:200, y:100, width:40, height:40\n";

// A vehicle as the content generator makes one: a body and wheels whose maps the model
// file names itself ("<name>.jpg", "common\wheel0.gif"), and a helper mesh.
void writeVehicle(const std::string& folder, const std::string& name, uint8_t shade) {
  model3ds::SceneDef scene;
  model3ds::MaterialDef body, wheel;
  body.name = "body";
  body.textureMap = name + ".jpg";
  wheel.name = "wheel";
  wheel.textureMap = "common\\wheel0.gif";
  scene.materials = {body, wheel};
  auto box = [](const char* mesh, const char* material, float x0, float x1) {
    model3ds::MeshDef m;
    m.name = mesh;
    m.vertices = {{{x0, -1, -1}}, {{x1, -1, -1}}, {{x1, 1, -1}}, {{x0, 1, -1}},
                  {{x0, -1, 1}},  {{x1, -1, 1}},  {{x1, 1, 1}},  {{x0, 1, 1}}};
    m.faces = {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 5, 6}}, {{4, 6, 7}}, {{0, 1, 5}}, {{0, 5, 4}},
               {{3, 2, 6}}, {{3, 6, 7}}, {{0, 3, 7}}, {{0, 7, 4}}, {{1, 2, 6}}, {{1, 6, 5}}};
    m.texcoords.assign(8, {{0.5f, 0.5f}});
    std::vector<uint16_t> all(12);
    for (uint16_t i = 0; i < 12; ++i) all[i] = i;
    m.groups.push_back(model3ds::FaceGroup{material, all});
    return m;
  };
  scene.meshes = {box("hull", "body", -2, 2), box("wheels", "wheel", -1, 1), box("dummy", "body", 8, 9)};
  ASSERT_TRUE(model3ds::saveScene(folder + "vehicle/" + name + ".3DS", scene));
  std::vector<uint8_t> pixels(16 * 16 * 3, shade);
  std::vector<uint8_t> jpeg = encodeJpeg(pixels, 16, 16, 3, 90);
  std::ofstream(folder + "vehicle/" + name + ".jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

void writeIcon(const std::string& path, uint32_t colour) {
  guitest::GifFrame frame{24, 16, std::vector<uint8_t>(24 * 16, 1), 0, -1};
  ASSERT_TRUE(guitest::writeGif(path, {0, colour}, {frame}));
}

std::string narrow(const os::WString& text) { return os::toUtf8(text); }

class PreviewReleaseTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    std::filesystem::create_directories(folder + "vehicle/common");
    std::filesystem::create_directories(folder + "scenes");
    for (size_t i = 0; i < app->vehicles.size(); ++i) writeVehicle(folder, narrow(app->vehicles[i]), uint8_t(30 * i));
    guitest::GifFrame wheel{8, 8, std::vector<uint8_t>(64, 1), 0, 0};
    ASSERT_TRUE(guitest::writeGif(folder + "vehicle/common/wheel0.gif", {0xFF00FF, 0x202020}, {wheel}));
    for (size_t i = 0; i < app->tracks.size(); ++i)
      writeIcon(folder + "scenes/" + narrow(app->tracks[i]) + "_icon.gif", 0x102030 * uint32_t(i + 1));
    write("KS.VehicleMenu.properties", kVehiclePage);
    write("KS.TrackMenu.properties", kTrackPage);
  }

  // What the page's caches hold now.
  struct Held {
    size_t pictures, models, clones;
    bool operator==(const Held& o) const {
      return pictures == o.pictures && models == o.models && clones == o.clones;
    }
  };
  Held held() {
    ModelCache& models = pageModelCache(*canvas);
    return Held{canvas->imageCache().size(), models.storedCount(), models.handedOutCount()};
  }

  // Steps the choice forward n times, then back n times, with the page's buttons.
  void forthAndBack(const char16_t* next, const char16_t* last, int n) {
    for (int i = 0; i < n; ++i) tapSprite(next);
    for (int i = 0; i < n; ++i) tapSprite(last);
  }

  // Heap change over a stretch of work.
  struct Heap {
    int64_t allocations, bytes;
  };
  template <class Work>
  Heap heapChange(Work work) {
    allocations::startCounting();
    work();
    allocations::stopCounting();
    return Heap{allocations::liveAllocations(), allocations::liveBytes()};
  }
};

}  // namespace

TEST_F(PreviewReleaseTest, WalkingTheVehiclesBackAndForthKeepsNothing) {
  ASSERT_TRUE(load(u"KS.VehicleMenu.properties"));
  ASSERT_NE(canvas->findObject(u"grpVehicle"), nullptr);
  // One vehicle on show: its model, its body picture and the wheel picture, the maps the
  // model file named having gone back at once.
  EXPECT_EQ(held().models, 1u);
  EXPECT_EQ(held().pictures, 2u);
  EXPECT_EQ(canvas->imageCache().stored(u"Cheetah.jpg"), nullptr);
  EXPECT_EQ(canvas->imageCache().holders(u"..\\vehicle\\Cheetah.jpg"), 1);

  const Held start = held();

  // A first tour of every vehicle and back gives everything back, and settles what is
  // made once for good (text glyphs, list capacities) before the heap is watched.
  forthAndBack(u"btnNextVehicle", u"btnLastVehicle", 8);
  EXPECT_TRUE(held() == start) << held().pictures << " pictures, " << held().models << " models";
  Heap change = heapChange([&] {
    for (int walk = 0; walk < kWalks; ++walk) forthAndBack(u"btnNextVehicle", u"btnLastVehicle", walk % 8 + 1);
  });
  EXPECT_EQ(app->racerIndex, 0);
  EXPECT_TRUE(held() == start) << held().pictures << " pictures, " << held().models << " models";
  EXPECT_EQ(change.allocations, 0);
  EXPECT_EQ(change.bytes, 0);
  // Still the right vehicle, drawn with its own picture.
  auto* model = dynamic_cast<Group3D*>(canvas->findObject(u"grpVehicle"));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->findMaterial(u"body")->texture, canvas->imageCache().stored(u"..\\vehicle\\Cheetah.jpg"));
  EXPECT_EQ(sprite(u"txtVehicleName")->text(), u"Cheetah");
}

TEST_F(PreviewReleaseTest, WalkingTheTracksBackAndForthKeepsNothing) {
  ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
  const Held start = held();
  EXPECT_EQ(start.pictures, 1u);
  forthAndBack(u"btnNextTrack", u"btnLastTrack", 8);
  EXPECT_TRUE(held() == start) << held().pictures << " pictures";
  Heap change = heapChange([&] {
    for (int walk = 0; walk < kWalks; ++walk) forthAndBack(u"btnNextTrack", u"btnLastTrack", walk % 8 + 1);
  });
  EXPECT_EQ(app->levelIndex, 0);
  EXPECT_TRUE(held() == start) << held().pictures << " pictures";
  EXPECT_EQ(change.allocations, 0);
  EXPECT_EQ(change.bytes, 0);
  EXPECT_EQ(sprite(u"sptTrackPreview")->texture, canvas->imageCache().stored(u"..\\scenes\\Alberta_icon.gif"));
}

TEST_F(PreviewReleaseTest, WalkingBetweenTheVehicleAndTrackPagesKeepsNothing) {
  ASSERT_TRUE(load(u"KS.VehicleMenu.properties"));
  auto walk = [&] {
    canvas->gotoPage(u"KS.TrackMenu.properties");
    forthAndBack(u"btnNextTrack", u"btnLastTrack", 1);
    canvas->gotoPage(u"KS.VehicleMenu.properties");
    forthAndBack(u"btnNextVehicle", u"btnLastVehicle", 1);
  };
  // Two walks first: the saved choices settle into their templates and lists into
  // their sizes.
  walk();
  walk();
  Held before = held();
  Heap change = heapChange([&] {
    for (int i = 0; i < kWalks; ++i) walk();
  });
  EXPECT_TRUE(held() == before) << held().pictures << " pictures, " << held().models << " models";
  EXPECT_EQ(change.allocations, 0);
  EXPECT_EQ(change.bytes, 0);
}

TEST_F(PreviewReleaseTest, TheTitleMovieDecodesEachFileOnceAndLoopsWithoutAllocating) {
  for (const char* name : {"KS.movie0.gif", "KS.movie1.gif", "KS.movie2.gif"}) {
    guitest::GifFrame a{8, 8, std::vector<uint8_t>(64, 1), 10, -1};
    guitest::GifFrame b{8, 8, std::vector<uint8_t>(64, 2), 10, -1};
    ASSERT_TRUE(guitest::writeGif(folder + "GUI/" + name, {0, 0xFF0000, 0x00FF00}, {a, b}));
  }
  write("KS.intro.properties",
        "SceneGUI=type:SceneSprite\n"
        "sptMovie=type:Sprite, container:SceneGUI, x:0, y:32, width:240, height:140\n");
  ASSERT_TRUE(load(u"KS.intro.properties"));
  std::set<os::WString> shown;
  for (int i = 0; i < 20; ++i) {
    runFrames(1);
    shown.insert(sprite(u"sptMovie")->texture->fileName);
  }
  EXPECT_EQ(shown.size(), 3u);  // the movie went round
  EXPECT_EQ(canvas->imageCache().size(), 3u);  // its three files and nothing else
  std::set<Texture*> decoded;
  for (const char16_t* name : {u"KS.movie0.gif", u"KS.movie1.gif", u"KS.movie2.gif"})
    decoded.insert(canvas->imageCache().stored(name));
  int allocating = 0;
  std::set<Texture*> played;
  for (int i = 0; i < 40; ++i) {
    allocations::startCounting();
    runFrames(1);
    allocations::stopCounting();
    allocating += allocations::counted() != 0;
    played.insert(sprite(u"sptMovie")->texture);
  }
  EXPECT_EQ(allocating, 0);
  EXPECT_EQ(played, decoded);  // round and round on the same pictures
  // Leaving the page gives them back.
  write("KS.other.properties", "SceneGUI=type:SceneSprite\n");
  ASSERT_TRUE(load(u"KS.other.properties"));
  EXPECT_EQ(canvas->imageCache().size(), 0u);
}

TEST_F(PreviewReleaseTest, MessageBoxesKeepNothing) {
  // The message box is merged into the page once and then only refilled.
  ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
  write("KS.messagebox.properties",
        "sceneMessageBox=type:SceneSprite, x:20, y:100, width:200, height:120, visible:0, bkgColor:(45;45;45)\n"
        "sptMessage=type:Sprite, container:sceneMessageBox, x:10, y:10, width:180, height:60\n"
        "sptMessageContext=type:Sprite, container:sceneMessageBox, visible:0, x:0, y:0, width:1, height:1\n"
        "btnOk=type:Sprite, container:sceneMessageBox, GUIType:button, x:70, y:80, width:60, height:24\n");
  showMessageBox(*canvas, u"Hello", u"TEST", kMessageBoxOk, false, u"KS.");
  closeMessageBox(*canvas, false);
  Held before = held();
  Heap change = heapChange([&] {
    for (int i = 0; i < kWalks; ++i) {
      showMessageBox(*canvas, u"Hello", u"TEST", kMessageBoxOk, false, u"KS.");
      closeMessageBox(*canvas, false);
    }
  });
  EXPECT_TRUE(held() == before);
  EXPECT_EQ(change.allocations, 0);
  EXPECT_EQ(change.bytes, 0);
}

TEST_F(PreviewReleaseTest, ACachedPictureGoesWithItsLastHolder) {
  ASSERT_TRUE(guitest::writeSolidGif(folder + "GUI/a.gif", 4, 4, 0xFFFFFF));
  ImageCache cache;
  Texture* first = cache.get(gameFolder, u"a.gif", TextureSizing::AsLoaded);
  Texture* second = cache.get(gameFolder, u"a.gif", TextureSizing::AsLoaded);
  ASSERT_EQ(first, second);
  EXPECT_EQ(cache.holders(u"a.gif"), 2);
  Texture stranger;
  EXPECT_FALSE(cache.release(&stranger));
  EXPECT_FALSE(cache.release(nullptr));
  EXPECT_TRUE(cache.release(first));
  EXPECT_EQ(cache.stored(u"a.gif"), second);  // another holder still has it
  EXPECT_TRUE(cache.release(second));
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.stored(u"a.gif"), nullptr);
  // Asked for again, it is loaded again.
  Texture* again = cache.get(gameFolder, u"a.gif", TextureSizing::AsLoaded);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->valid());
  EXPECT_EQ(cache.holders(u"a.gif"), 1);
}

TEST_F(PreviewReleaseTest, RefillingTheScoreBoardKeepsNothing) {
  std::string page =
      "SceneGUI=type:SceneSprite\n"
      "txtTitle=type:Sprite, container:SceneGUI, x:14, y:44, width:212, height:34\n";
  for (int row = -1; row < 3; ++row)
    for (const char* column : {"racer", "score", "date"})
      page += std::string(column) + std::to_string(row) + "=type:Sprite, container:SceneGUI, x:0, y:" +
              std::to_string(100 + 20 * row) + ", width:60, height:18\n";
  write("KS.scoreboard.properties", page);
  ASSERT_TRUE(load(u"KS.scoreboard.properties"));
  auto latest = makeRaceScore(u"Yukon", u"Ann Lee", u"Rocky", u"2026/12/11", 125.4f, 0);
  auto kept = makeRaceScore(u"Yukon", u"Bo Li", u"Oxygen", u"2026/12/01", 59.6f, 0);
  showScores(*canvas, latest.get(), {kept.get(), latest.get()}, nullptr, nullptr);
  Held before = held();
  Heap change = heapChange([&] {
    for (int i = 0; i < kWalks; ++i) showScores(*canvas, latest.get(), {kept.get(), latest.get()}, nullptr, nullptr);
  });
  EXPECT_TRUE(held() == before);
  EXPECT_EQ(change.allocations, 0);
  EXPECT_EQ(change.bytes, 0);
}
