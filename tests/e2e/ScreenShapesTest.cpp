// Every page on every screen shape the game claims: the real game on 240x320, 240x240,
// 320x240, 480x640 and 800x480, walked from the cover to a race by stylus taps alone.
// Each page reports its objects (the "layout" and "object" events); every button and
// text must lie inside the screen and no two shown buttons of a scene may overlap.
// With KS_SCREENS=1 (`make screens`) each page is also let settle and photographed, and
// the pictures go into one PNG sheet per shape in <build>/screens/.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameProcess.h"
#include "platform/PngWriter.h"

namespace {

namespace fs = std::filesystem;

struct Object {
  std::string name;  // scene/object
  bool button = false;
  int x = 0, y = 0, w = 0, h = 0;
  bool shown = false;
};

struct Layout {
  std::string page;
  int width = 0, height = 0;
  int left = 0, top = 0;  // the page's origin on the screen
  std::vector<Object> objects;
  const Object* find(const std::string& name) const {
    for (const Object& o : objects)
      if (o.name.size() >= name.size() && o.name.compare(o.name.size() - name.size(), name.size(), name) == 0 &&
          o.name[o.name.size() - name.size() - 1] == '/')
        return &o;
    return nullptr;
  }
};

std::vector<Layout> layouts(const GameRun& run) {
  std::vector<Layout> out;
  for (auto& e : run.events()) {
    if (e.empty()) continue;
    if (e[0] == "layout" && e.size() >= 3) {
      Layout l;
      l.page = e[1];
      std::istringstream(e[2]) >> l.width >> l.height >> l.left >> l.top;
      out.push_back(l);
    } else if (e[0] == "object" && e.size() >= 3 && !out.empty()) {
      Object o;
      o.name = e[1];
      std::string kind;
      int shown = 0;
      std::istringstream(e[2]) >> kind >> o.x >> o.y >> o.w >> o.h >> shown;
      o.button = kind == "button";
      o.shown = shown != 0;
      out.back().objects.push_back(o);
    }
  }
  return out;
}

// Waits for the next report of a page (after `seen` reports in all) and returns it.
bool nextLayout(const GameRun& run, const std::string& page, size_t& seen, Layout& out, int seconds = 120) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<Layout> all = layouts(run);
    for (size_t i = seen; i < all.size(); ++i) {
      if (all[i].page.find(page) != std::string::npos) {
        // The objects follow their layout line; give the writer a moment to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        all = layouts(run);
        seen = i + 1;
        out = all[i];
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void checkLayout(const Layout& l, const std::string& shape) {
  SCOPED_TRACE(shape + " " + l.page);
  ASSERT_GT(l.width, 0);
  for (const Object& o : l.objects) {
    // The About page's ticker runs through the screen on purpose.
    if (o.name.rfind("scenePrompt/", 0) == 0) continue;
    EXPECT_TRUE(o.x >= 0 && o.y >= 0 && o.x + o.w <= l.width && o.y + o.h <= l.height)
        << o.name << " at " << o.x << "," << o.y << " " << o.w << "x" << o.h << " on " << l.width << "x" << l.height;
  }
  for (size_t i = 0; i < l.objects.size(); ++i) {
    const Object& a = l.objects[i];
    if (!a.button || !a.shown) continue;
    for (size_t j = i + 1; j < l.objects.size(); ++j) {
      const Object& b = l.objects[j];
      if (!b.button || !b.shown) continue;
      // Dialogs lie over their page: only buttons of one scene must keep apart.
      if (a.name.substr(0, a.name.find('/')) != b.name.substr(0, b.name.find('/'))) continue;
      bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
}

// Reads a PNG the game wrote (8-bit RGB, one IDAT, no filtering) back into pixels.
bool readPng(const std::string& path, std::vector<uint8_t>& rgb, int& w, int& h) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 8) return false;
  std::vector<uint8_t> packed;
  for (size_t at = 8; at + 12 <= data.size();) {
    uint32_t len = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    std::string type(data.begin() + long(at) + 4, data.begin() + long(at) + 8);
    if (at + 12 + len > data.size()) return false;
    const uint8_t* body = data.data() + at + 8;
    if (type == "IHDR") {
      w = int(uint32_t(body[0]) << 24 | uint32_t(body[1]) << 16 | uint32_t(body[2]) << 8 | body[3]);
      h = int(uint32_t(body[4]) << 24 | uint32_t(body[5]) << 16 | uint32_t(body[6]) << 8 | body[7]);
    } else if (type == "IDAT") {
      packed.insert(packed.end(), body, body + len);
    }
    at += 12 + len;
  }
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> raw(size_t(w * 3 + 1) * size_t(h));
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != raw.size()) return false;
  rgb.resize(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    std::copy_n(raw.begin() + long(y) * (w * 3 + 1) + 1, w * 3, rgb.begin() + long(y) * w * 3);
  return true;
}

// Lays the shots out four to a row on a dark ground.
void writeSheet(const std::vector<std::string>& shots, const std::string& path) {
  std::vector<std::vector<uint8_t>> pictures;
  int w = 0, h = 0;
  for (const std::string& shot : shots) {
    std::vector<uint8_t> rgb;
    int pw = 0, ph = 0;
    if (!readPng(shot, rgb, pw, ph)) continue;
    w = pw;
    h = ph;
    pictures.push_back(std::move(rgb));
  }
  if (pictures.empty()) return;
  const int gap = 8, columns = 4, rows = int(pictures.size() + columns - 1) / columns;
  const int sw = columns * (w + gap) + gap, sh = rows * (h + gap) + gap;
  std::vector<uint8_t> sheet(size_t(sw) * size_t(sh) * 3, 40);
  for (size_t i = 0; i < pictures.size(); ++i) {
    int ox = gap + int(i % columns) * (w + gap), oy = gap + int(i / columns) * (h + gap);
    for (int y = 0; y < h; ++y)
      std::copy_n(pictures[i].begin() + long(y) * w * 3, w * 3, sheet.begin() + (long(oy + y) * sw + ox) * 3);
  }
  os::writePng(path, sheet, sw, sh);
}

class ScreenShapes : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenShapes, EveryPageFitsAndTheStylusReachesARace) {
  const std::string shape = GetParam();
  const char* wanted = std::getenv("KS_SCREENS");
  const bool sheets = wanted && std::string(wanted) == "1";
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = shape;
  const std::string game = copyGame(run.dir() + "/game");
  const std::string shots = std::string(KS_BUILD_DIR) + "/screens/" + shape + "/";
  if (sheets) fs::create_directories(shots);
  std::vector<std::string> taken;
  size_t seen = 0;
  Layout page;

  // A big screen on a loaded machine draws slowly: give the game's clock time to move.
  auto settle = [&](int ms) { ASSERT_EQ(run.ctl({"wait-ms", std::to_string(ms), "--timeout", "150"}), 0); };
  auto shot = [&](const std::string& name) {
    if (!sheets) return;
    std::string file = shots + std::to_string(taken.size() + 1) + "-" + name + ".png";
    ASSERT_EQ(run.ctl({"screenshot", file}), 0);
    taken.push_back(file);
  };
  // Waits for the page and checks it; for a sheet, lets the curtain open and takes its
  // picture (a page seen before is not photographed again).
  std::vector<std::string> photographed;
  auto arrive = [&](const std::string& name, const std::string& picture) {
    ASSERT_TRUE(nextLayout(run, name, seen, page)) << shape << ": " << name << " never came";
    checkLayout(page, shape);
    if (!sheets || std::find(photographed.begin(), photographed.end(), picture) != photographed.end()) {
      // Next buttons of successive pages lie on one spot: let the double-click time pass.
      settle(600);
      return;
    }
    photographed.push_back(picture);
    settle(1500);
    shot(picture);
  };
  auto tap = [&](const std::string& object) {
    const Object* o = page.find(object);
    ASSERT_NE(o, nullptr) << shape << ": no " << object << " on " << page.page;
    ASSERT_TRUE(o->shown) << object;
    ASSERT_EQ(run.ctl({"tap", std::to_string(page.left + o->x + o->w / 2), std::to_string(page.top + o->y + o->h / 2)}),
              0);
  };
  // The intro page is photographed with its welcome note and once more without it. The
  // note comes once the curtain has opened (first visit of a start only), and the page
  // reports its objects again then.
  auto closeWelcome = [&] {
    settle(500);
    std::vector<Layout> all = layouts(run);
    for (size_t i = seen; i < all.size(); ++i)
      if (all[i].page.find("KS.intro.properties") != std::string::npos) {
        page = all[i];
        seen = i + 1;
      }
    if (const Object* ok = page.find("btnCloseGAPIMsg"); ok && ok->shown) {
      tap("btnCloseGAPIMsg");
      settle(300);
      if (sheets && std::find(photographed.begin(), photographed.end(), "menu") == photographed.end()) {
        photographed.push_back("menu");
        shot("menu");
      }
    }
  };

  run.start(game);
  ASSERT_EQ(run.ctl({"wait-window", "Kestrune - Daduze", "--timeout", "60"}), 0);
  arrive("KS.cover.properties", "cover");
  tap("btnStart");
  arrive("KS.intro.properties", "intro");
  closeWelcome();
  tap("btnOptions");
  arrive("KS.gsetting.properties", "options");
  tap("btnBack");
  arrive("KS.intro.properties", "intro");
  closeWelcome();
  tap("btnScores");
  arrive("KS.scoreboard.properties", "scores");
  const Object* none = page.find("txtNoScores");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->shown) << "an empty board says so";
  tap("btnMenu");
  arrive("KS.intro.properties", "intro");
  closeWelcome();
  tap("btnAbout");
  arrive("KS.back.properties", "about");
  tap("btnBack");
  arrive("KS.intro.properties", "intro");
  closeWelcome();
  tap("btnRace");
  arrive("KS.VehicleMenu.properties", "vehicle");
  tap("btnCont");
  arrive("KS.TrackMenu.properties", "track");
  tap("btnCont");
  arrive("KS.PlayerMenu.properties", "player");
  tap("cmdRace");
  // The race page reports its layout when its template is read, again with the loading
  // message over it, and once more when it is loaded and the message has gone.
  for (;;) {
    ASSERT_TRUE(nextLayout(run, "KS.GameCanvas.properties", seen, page)) << shape;
    checkLayout(page, shape);
    const Object* message = page.find("sptMessage");
    if (message && !message->shown) break;
  }
  ASSERT_NE(page.find("exitButton"), nullptr);
  settle(200);
  shot("race");
  tap("exitButton");
  arrive("KS.GameCanvas.properties", "quit");
  const Object* yes = page.find("btnYes");
  ASSERT_NE(yes, nullptr);
  EXPECT_TRUE(yes->shown);
  if (sheets) writeSheet(taken, std::string(KS_BUILD_DIR) + "/screens/" + shape + ".png");
  // The race process is no child of the test: close it like a player would.
  EXPECT_EQ(run.ctl({"close"}), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes, ::testing::Values("240x320", "240x240", "320x240", "480x640", "800x480"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
