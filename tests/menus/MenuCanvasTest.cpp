// The menu pages as a player uses them: track and vehicle choice with wrapping and
// saved selections, the curtain holding a page change until it has closed, the title
// movie's cycle, Esc as the way back, presses while a message box shows, the version
// line and the race command lines; the vehicle page's figures and the track page's facts.
#include <gtest/gtest.h>

#include <filesystem>

#include "MenuTestSupport.h"
#include "data/TemplateFile.h"
#include "engine3d/Group3D.h"
#include "gui/InputPad.h"
#include "gui/Page3D.h"
#include "gui/Texture.h"
#include "menus/MessageBoxPage.h"
#include "menus/ScoreBoard.h"
#include "model3ds/Writer3ds.h"
#include "platform/Types.h"
#include "race/GhostRun.h"
#include "race/Race.h"
#include "shell/Display.h"
#include "sound/Mixer.h"

namespace {

// The first "7\n" in this template must stay the one after sceneSelected, because
// SavedSelectionsOutsideTheListsAreClamped swaps that character for other stored values. The page
// has no sptCover sprites, so btnBack's link switches pages at once. Esc follows the same href.
const char kTrackPage[] =
    "sceneSelected=7\n"
    "SceneGUI=type:SceneSprite, navigationMode:1\n"
    "sptTrackPreview=type:Sprite, container:SceneGUI, x:60, y:70, width:120, height:90\n"
    "txtTrackName=type:Sprite, container:SceneGUI, x:30, y:172, width:180, height:22\n"
    "btnLastTrack=type:Sprite, container:SceneGUI, GUIType:button, x:0, y:100, width:40, height:40, color:(0;0;255)\n"
    "btnNextTrack=type:Sprite, container:SceneGUI, GUIType:button, x:200, y:100, width:40, height:40, "
    "color:(0;0;255)\n"
    "btnBack=type:Sprite, container:SceneGUI, GUIType:hyperlink, href:KS.other.properties, x:8, y:286, width:70, "
    "height:24\n";

// This is the page the back link leads to. It has no hyperlink of its own, so the second Esc in
// EscapePressesThePagesWayBack has nowhere to go and the page stays.
const char kOtherPage[] =
    "SceneGUI=type:SceneSprite\n"
    "txtOther=type:Sprite, container:SceneGUI, x:0, y:0, width:100, height:20, text:other\n";

std::string readText(const std::string& path) { return guitest::readFile(path); }

// A two-frame animation of one colour per frame.
void writeMovie(const std::string& path) {
  // Each frame fills all 64 pixels of its 8 x 8 picture with one palette index: 1 in the first
  // frame, 2 in the second. The two frames therefore differ only in colour.
  guitest::GifFrame a{8, 8, std::vector<uint8_t>(64, 1), 10, -1};
  guitest::GifFrame b{8, 8, std::vector<uint8_t>(64, 2), 10, -1};
  ASSERT_TRUE(guitest::writeGif(path, {0, 0xFF0000, 0x00FF00}, {a, b}));
}

}  // namespace

TEST_F(MenuTest, TrackChoiceWrapsAroundTheListAndIsSavedOnLeaving) {
  write("KS.TrackMenu.properties", kTrackPage);
  write("KS.other.properties", kOtherPage);
  ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
  // The value stored as sceneSelected in the template becomes the application's track index when
  // the page loads.
  EXPECT_EQ(app->levelIndex, 7);
  EXPECT_EQ(sprite(u"txtTrackName")->text(), u"Yukon");

  tapSprite(u"btnNextTrack");  // the eighth track goes on to the first
  EXPECT_EQ(app->levelIndex, 0);
  EXPECT_EQ(sprite(u"txtTrackName")->text(), u"Alberta");
  // Stepping back wraps the other way, from index 0 to index 7.
  tapSprite(u"btnLastTrack");  // and back from the first to the eighth
  EXPECT_EQ(app->levelIndex, 7);
  tapSprite(u"btnLastTrack");
  EXPECT_EQ(app->levelIndex, 6);
  EXPECT_EQ(sprite(u"txtTrackName")->text(), u"Quebec");

  // The page has no curtain: the link changes the page at once, saving the choice.
  tapSprite(u"btnBack");
  EXPECT_EQ(canvas->pageName(), u"KS.other.properties");
  // Leaving the page rewrites its template in the test folder. The new sceneSelected=6 replaces
  // the 7 the template started with.
  EXPECT_NE(readText(folder + "GUI/KS.TrackMenu.properties").find("sceneSelected=6"), std::string::npos);
}

TEST_F(MenuTest, LeftAndRightChangeTheTrackAsTheArrowsDo) {
  write("KS.TrackMenu.properties", kTrackPage);
  ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
  ASSERT_EQ(app->levelIndex, 7);
  // navigationMode:1 gives the GUI scene a focused sprite. Parking the focus on btnBack shows that
  // Left and Right change the track without moving the focus or pressing the focused control.
  auto* gui = static_cast<SpriteScene*>(canvas->findScene(u"SceneGUI"));
  gui->setFocus(sprite(u"btnBack"), false);
  guitest::press(os::VK_RIGHT);
  guitest::pump();
  EXPECT_EQ(app->levelIndex, 0);  // wrapped, as btnNextTrack does
  EXPECT_EQ(gui->focusedSprite, sprite(u"btnBack"));  // the focus stays where Enter expects it
  EXPECT_EQ(sprite(u"txtTrackName")->text(), u"Alberta");
  guitest::press(os::VK_LEFT);
  guitest::press(os::VK_LEFT);
  guitest::pump();
  EXPECT_EQ(app->levelIndex, 6);
  // A held key is one press: its repeated key downs do not spin through the list.
  guitest::key(os::VK_RIGHT, true);
  guitest::key(os::VK_RIGHT, true);
  guitest::key(os::VK_RIGHT, true);
  guitest::key(os::VK_RIGHT, false);
  guitest::pump();
  // Index 6 plus one step gives 7. Three key downs with a single key up count as one step, not
  // three.
  EXPECT_EQ(app->levelIndex, 7);
  // Under a message box the arrows are the box's.
  showMessageBox(*canvas, u"Hello", u"TEST", kMessageBoxOk, false, u"KS.");
  guitest::press(os::VK_RIGHT);
  guitest::pump();
  // The arrow went to the message box, so the track index is unchanged and the box is still open.
  EXPECT_EQ(app->levelIndex, 7);
  EXPECT_TRUE(isMessageBoxShowing(*canvas));
}

TEST_F(MenuTest, TheKeyboardTypesANameAndTheFocusGoesOnToRace) {
  write("KS.PlayerMenu.properties",
        "SceneGUI=type:SceneSprite, navigationMode:1\n"
        "sptRealName=type:Sprite, container:SceneGUI, GUIType:editbox, x:40, y:174, width:160, height:22, "
        "maxLength:12, allowEmpty:0, title:Your name, text:Player, defaultFocus:1\n"
        "cmdRace=type:Sprite, container:SceneGUI, GUIType:button, x:45, y:210, width:150, height:26\n"
        "cmdExercise=type:Sprite, container:SceneGUI, GUIType:button, x:45, y:242, width:150, height:26\n");
  ASSERT_TRUE(load(u"KS.PlayerMenu.properties"));
  auto* gui = static_cast<SpriteScene*>(canvas->findScene(u"SceneGUI"));
  ASSERT_EQ(gui->focusedSprite, sprite(u"sptRealName"));
  guitest::press(os::VK_RETURN);  // opens the on-screen keyboard
  guitest::pump();
  ASSERT_NE(canvas->page().inputPad(), nullptr);
  ASSERT_TRUE(canvas->page().inputPad()->isOpen());
  // Typing replaces the name the keyboard opened with; Backspace deletes; Space would
  // press the keyboard's focused key (Ok), so it is not used here.
  for (uint32_t k : {uint32_t('Z'), uint32_t('O'), uint32_t('X'), uint32_t(os::VK_BACK), uint32_t('E')}) guitest::press(k);
  guitest::pump();
  EXPECT_EQ(canvas->page().inputPad()->enteredText(), u"zoe");
  guitest::press(os::VK_RETURN);  // accepts
  guitest::pump();
  EXPECT_FALSE(canvas->page().inputPad()->isOpen());
  EXPECT_EQ(sprite(u"sptRealName")->text(), u"zoe");
  // Accepting the keyboard moves the focus from the edit box on to the next control, cmdRace.
  EXPECT_EQ(gui->focusedSprite, sprite(u"cmdRace"));

  // Esc cancels: the name stays, and the focus with it.
  gui->setFocus(sprite(u"sptRealName"), false);
  guitest::press(os::VK_RETURN);
  guitest::pump();
  ASSERT_TRUE(canvas->page().inputPad()->isOpen());
  guitest::press('Q');
  guitest::press(os::VK_ESCAPE);
  guitest::pump();
  EXPECT_FALSE(canvas->page().inputPad()->isOpen());
  EXPECT_EQ(sprite(u"sptRealName")->text(), u"zoe");
  // Cancelling leaves both the text and the focus on the edit box. Accepting, by contrast, moved
  // the focus on.
  EXPECT_EQ(gui->focusedSprite, sprite(u"sptRealName"));
}

TEST_F(MenuTest, SavedSelectionsOutsideTheListsAreClamped) {
  struct Case {
    const char* stored;
    int level;
  } cases[] = {{"99", 7}, {"-3", 0}, {"2", 2}, {"none", 0}};
  for (const Case& c : cases) {
    write("KS.other.properties", kOtherPage);
    // Loading another page first makes the previous iteration's track page save its choice now.
    // Otherwise that save could overwrite the template written just below.
    ASSERT_TRUE(load(u"KS.other.properties"));  // leaving a track page saves its choice
    std::string page = kTrackPage;
    // Only the single character "7" is replaced, so the newline stays and the rest of the template
    // is unchanged.
    page.replace(page.find("7\n"), 1, c.stored);
    write("KS.TrackMenu.properties", page);
    ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
    EXPECT_EQ(app->levelIndex, c.level) << c.stored;
  }
}

TEST_F(MenuTest, APressWhileAMessageBoxShowsOnlyClosesTheBox) {
  write("KS.TrackMenu.properties", kTrackPage);
  ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
  showMessageBox(*canvas, u"Hello", u"TEST", kMessageBoxOk, false, u"KS.");
  // The box is built from the message box template of the built resources, so this assertion fails
  // if that file is missing.
  ASSERT_TRUE(isMessageBoxShowing(*canvas)) << "KS.messagebox.properties of the built resources";
  EXPECT_EQ(messageBoxId(*canvas), u"TEST");
  // An Ok box shows only its Ok button; the Yes and No buttons stay hidden.
  EXPECT_TRUE(sprite(u"btnOk")->visible);
  EXPECT_FALSE(sprite(u"btnYes")->visible);

  tapSprite(u"btnOk");
  EXPECT_FALSE(isMessageBoxShowing(*canvas));
  // The tap that closed the box did not also reach the track page's buttons underneath, so the
  // track index is unchanged.
  EXPECT_EQ(app->levelIndex, 7);

  // Esc answers an open question the way its No button would.
  showMessageBox(*canvas, u"Sure?", u"ASK", kMessageBoxYesNo, false, u"KS.");
  EXPECT_TRUE(sprite(u"btnNo")->visible);
  guitest::press(os::VK_ESCAPE);
  guitest::pump();
  EXPECT_FALSE(isMessageBoxShowing(*canvas));
  EXPECT_EQ(app->levelIndex, 7);
}

TEST_F(MenuTest, EscapePressesThePagesWayBack) {
  write("KS.TrackMenu.properties", kTrackPage);
  write("KS.other.properties", kOtherPage);
  ASSERT_TRUE(load(u"KS.TrackMenu.properties"));
  guitest::press(os::VK_ESCAPE);
  guitest::pump();
  // Esc acted like a press of btnBack and followed its href.
  EXPECT_EQ(canvas->pageName(), u"KS.other.properties");
  // A page without a way back ignores it.
  guitest::press(os::VK_ESCAPE);
  guitest::pump();
  EXPECT_EQ(canvas->pageName(), u"KS.other.properties");
}

TEST_F(MenuTest, TheCurtainClosesBeforeThePageChanges) {
  write("KS.curtain.properties",
        "SceneGUI=type:SceneSprite, navigationMode:1\n"
        "btnGo=type:Sprite, container:SceneGUI, GUIType:hyperlink, href:KS.next.properties, x:80, y:150, "
        "width:80, height:20\n"
        "sptCover1=type:Sprite, container:SceneGUI, x:0, y:0, width:120, height:320, color:(0;0;0)\n"
        "sptCover2=type:Sprite, container:SceneGUI, x:120, y:0, width:120, height:320, color:(0;0;0)\n");
  write("KS.next.properties",
        "SceneGUI=type:SceneSprite\n"
        "sptCover1=type:Sprite, container:SceneGUI, x:0, y:0, width:120, height:320, color:(0;0;0)\n"
        "sptCover2=type:Sprite, container:SceneGUI, x:120, y:0, width:120, height:320, color:(0;0;0)\n");
  ASSERT_TRUE(load(u"KS.curtain.properties"));
  Sprite* left = sprite(u"sptCover1");
  Sprite* right = sprite(u"sptCover2");
  runFrames(40);
  // Each cover is 120 wide and they start side by side, a gap of 120. Four seconds of virtual time
  // pull them at least 360 apart, which is open.
  EXPECT_GE(right->x - left->x, 360);  // opened

  tapSprite(u"btnGo");
  // The tap only queues the target page as pending. The current page stays until the curtain has
  // closed.
  ASSERT_NE(canvas->pendingPage(), nullptr);
  EXPECT_EQ(canvas->pageName(), u"KS.curtain.properties");
  int gap = right->x - left->x;
  int frames = 0;
  // The 100-frame bound stops the loop if the page never changes.
  while (canvas->pageName() == u"KS.curtain.properties" && frames < 100) {
    runFrames(1);
    ++frames;
    // The page name is checked again before comparing the gap, so the covers are only measured
    // while the curtain page is still current.
    if (canvas->pageName() != u"KS.curtain.properties") break;
    EXPECT_LT(right->x - left->x, gap);  // closing, every frame
    gap = right->x - left->x;
  }
  EXPECT_EQ(canvas->pageName(), u"KS.next.properties");
  // A gap of 120 or less means the left cover's right edge has reached the right cover, so the
  // curtain was closed when the page changed.
  EXPECT_LE(gap, 120);
  EXPECT_EQ(canvas->pendingPage(), nullptr);
  // More than two frames passed, so the page change waited on a visible closing motion rather than
  // happening at once.
  EXPECT_GT(frames, 2);
}

TEST_F(MenuTest, TheTitleMovieCyclesThroughItsThreeFiles) {
  for (const char* name : {"KS.movie0.gif", "KS.movie1.gif", "KS.movie2.gif"}) writeMovie(folder + "GUI/" + name);
  // chkNoMore is ticked (status 1). Its container, sceneGAPI, is the welcome note that the load
  // then keeps hidden.
  write("KS.intro.properties",
        "chkNoMore=type:Sprite, container:sceneGAPI, GUIType:checkbox, status:1, x:0, y:0, width:10, height:10\n"
        "SceneGUI=type:SceneSprite\n"
        "sptMovie=type:Sprite, container:SceneGUI, x:0, y:32, width:240, height:140\n"
        "sceneGAPI=type:SceneSprite, x:20, y:100, width:200, height:100\n");
  ASSERT_TRUE(load(u"KS.intro.properties"));
  // "Don't show again" was ticked: the welcome note stays away.
  EXPECT_FALSE(canvas->findScene(u"sceneGAPI")->visible);

  Sprite* movie = sprite(u"sptMovie");
  ASSERT_NE(movie->texture, nullptr);
  EXPECT_EQ(movie->texture->fileName, u"KS.movie0.gif");
  // The movie files play in a loop: 0, then 1, then 2, then back to 0 and on to 1.
  const char16_t* expected[] = {u"KS.movie1.gif", u"KS.movie2.gif", u"KS.movie0.gif", u"KS.movie1.gif"};
  for (const char16_t* next : expected) {
    // The old texture is held here because finishing it replaces the sprite's texture. Afterwards
    // movie->texture names the next file.
    Texture* playing = movie->texture;
    playing->animate(1.0f);  // to the last frame
    ASSERT_EQ(movie->texture->fileName, next);
    // Each newly loaded movie starts at its first frame.
    EXPECT_EQ(movie->texture->currentFrame, 0);
  }
}

TEST_F(MenuTest, CoverShowsTheVersionLine) {
  write("KS.cover.properties",
        "SceneGUI=type:SceneSprite\n"
        "sptVersion=type:Sprite, container:SceneGUI, x:0, y:300, width:236, height:16\n");
  ASSERT_TRUE(load(u"KS.cover.properties"));
  // The comparison is exact, so the trailing space is part of the expected line.
  EXPECT_EQ(sprite(u"sptVersion")->text(), u"Version 1.1 ");
  EXPECT_FALSE(canvas->isRunning());  // the cover runs no frames
}

TEST_F(MenuTest, RaceAndPracticeCommandLinesReadBackAsTheRaceWasChosen) {
  struct Case {
    bool exercise;
    int level, racer;
    const char16_t* name;
    const char16_t* line;
  } cases[] = {
      {false, 3, 2, u"Ann", u"ARG:race /Level:3, Racer:2,PlayerName:Ann, useOpenGL:0"},
      {true, 0, 7, u"Bo Li", u"ARG:exercise /Level:0, Racer:7,PlayerName:Bo Li, useOpenGL:0"},
  };
  for (const Case& c : cases) {
    // The expected lines fix the exact layout, including the missing space before PlayerName. Any
    // change to the format must also change these strings.
    os::WString line = MenuCanvas::raceCommandLine(c.exercise, c.level, c.racer, c.name);
    EXPECT_EQ(line, c.line);
    os::WString page;
    // The page part is taken back out of the command line and must be recognised as a race page.
    // Parsing it must then return every field unchanged, including a name with a space in it.
    ASSERT_TRUE(Application::pageArgument(line, page));
    ASSERT_TRUE(Application::isRacePage(page));
    Application::RaceRequest request = Application::parseRaceRequest(page);
    EXPECT_EQ(request.level, c.level);
    EXPECT_EQ(request.racer, c.racer);
    EXPECT_EQ(request.playerName, c.name);
    EXPECT_EQ(request.exercise, c.exercise);
  }
}

namespace {

// A box of a vehicle: a body, a wheel and a "dummy" helper mesh, in file axes (Z up).
void writeVehicleModel(const std::string& path) {
  model3ds::SceneDef scene;
  model3ds::MaterialDef body, wheel;
  body.name = "body";
  body.twoSided = true;
  wheel.name = "wheel";
  wheel.twoSided = true;
  scene.materials = {body, wheel};
  // Builds an axis-aligned box from x0 to x1, with y and z running from -1 to 1. It has eight
  // corners and twelve triangles, two per side, and all twelve faces sit in one group with the
  // given material.
  auto box = [](const char* name, const char* material, float x0, float x1) {
    model3ds::MeshDef mesh;
    mesh.name = name;
    mesh.vertices = {{{x0, -1, -1}}, {{x1, -1, -1}}, {{x1, 1, -1}}, {{x0, 1, -1}},
                     {{x0, -1, 1}},  {{x1, -1, 1}},  {{x1, 1, 1}},  {{x0, 1, 1}}};
    mesh.faces = {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 5, 6}}, {{4, 6, 7}}, {{0, 1, 5}}, {{0, 5, 4}},
                  {{3, 2, 6}}, {{3, 6, 7}}, {{0, 3, 7}}, {{0, 7, 4}}, {{1, 2, 6}}, {{1, 6, 5}}};
    // Every vertex gets the same texture coordinate, so the box carries no texture detail.
    mesh.texcoords.assign(8, {{0.5f, 0.5f}});
    std::vector<uint16_t> all(12);
    for (uint16_t i = 0; i < 12; ++i) all[i] = i;
    mesh.groups.push_back(model3ds::FaceGroup{material, all});
    return mesh;
  };
  // The wheels box lies inside the hull. The dummy box sits apart, at x 8 to 9, and the loaded
  // model is expected to drop it.
  scene.meshes = {box("hull", "body", -2, 2), box("wheels", "wheel", -1, 1), box("dummy", "body", 8, 9)};
  ASSERT_TRUE(model3ds::saveScene(path, scene));
}

}  // namespace

TEST_F(MenuTest, VehicleChoiceLoadsTheModelAndKeepsASnapshot) {
  std::filesystem::create_directories(folder + "vehicle/common");
  writeVehicleModel(folder + "vehicle/Thunder.3DS");
  // The stored index 99 lies beyond the eight vehicles, so it clamps to 7. Thunder is the vehicle
  // whose model file was written above.
  write("KS.VehicleMenu.properties",
        "vehicleSelected=99\n"
        "sceneVehicle=type:Scene3D, x:16, y:52, width:208, height:150, bkgColor:(20;40;79), ambient:(255;255;255)\n"
        "SceneGUI=type:SceneSprite, navigationMode:1\n"
        "txtLoading=type:Sprite, container:SceneGUI, visible:0, x:40, y:118, width:160, height:20, text:Loading\n"
        "txtVehicleName=type:Sprite, container:SceneGUI, x:40, y:212, width:160, height:22\n"
        "btnNextVehicle=type:Sprite, container:SceneGUI, GUIType:button, x:208, y:113, width:30, height:30\n"
        "btnCont=type:Sprite, container:SceneGUI, GUIType:button, x:162, y:286, width:70, height:24\n");
  ASSERT_TRUE(load(u"KS.VehicleMenu.properties"));
  // The stored choice lies beyond the list: the last vehicle.
  EXPECT_EQ(app->racerIndex, 7);
  EXPECT_EQ(sprite(u"txtVehicleName")->text(), u"Thunder");
  EXPECT_TRUE(sprite(u"btnCont")->visible);
  EXPECT_FALSE(sprite(u"txtLoading")->visible);

  auto* model = dynamic_cast<Group3D*>(canvas->findObject(u"grpVehicle"));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->findMesh(u"dummy"), nullptr);
  EXPECT_NE(model->findMesh(u"hull"), nullptr);
  // The file gives its materials only a name and two-sidedness. The specular level of 200 and
  // detail level of 5 are applied by the menu when it loads the model.
  EXPECT_EQ(model->findMaterial(u"body")->specularLevel, 200);
  EXPECT_EQ(model->findMaterial(u"body")->detailLevel, 5);
  // The snapshot shows the vehicle on the scene's background, which it keys out.
  Image* shot = canvas->vehicleSnapshot().currentImage();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width(), 140);
  EXPECT_EQ(shot->height(), 80);
  uint32_t ground = shot->getPixel(2, 2);
  // The scene's bkgColor of (20;40;79) is 0x14284F, written out in hex. The corner pixel must
  // match it after conversion by as565.
  EXPECT_EQ(ground, guitest::as565(0x14284F));
  int vehiclePixels = 0;
  // Row 40 is the middle of the 80-pixel-high snapshot. More than 20 pixels there differ from the
  // background, which shows that the vehicle was drawn.
  for (int x = 0; x < shot->width(); ++x) vehiclePixels += shot->getPixel(x, 40) != ground;
  EXPECT_GT(vehiclePixels, 20);
  EXPECT_EQ(shot->transparentColour(), 0x14284F);
  {
    // Drawn by a sprite of the player page, the background lets the page show through.
    Image page(100, 57, true);
    page.clear(0xFF0000);
    Sprite preview(0, 0, 100, 57);
    preview.setTextures(&canvas->vehicleSnapshot());
    preview.draw(&page, 0, 0, 0, 0.0f, 0);
    // The red page still shows at (1,1) because the snapshot's background colour is transparent
    // when a sprite draws it.
    EXPECT_EQ(page.getPixel(1, 1), guitest::as565(0xFF0000));
  }

  // The turn follows the frame time.
  float before = canvas->spinAngle();
  runFrames(1);
  // runFrames sleeps 100 ms of virtual time, so a turn of 0.05 per frame comes to 0.5 per second.
  EXPECT_NEAR(canvas->spinAngle() - before, 0.05f, 0.001f);

  // The next vehicle has no model: none is shown, the name still changes, and the
  // choice is written back when the page goes.
  tapSprite(u"btnNextVehicle");
  // Index 7 wraps to 0, which is Cheetah. No Cheetah model exists here, so no vehicle group is
  // left in the scene.
  EXPECT_EQ(app->racerIndex, 0);
  EXPECT_EQ(sprite(u"txtVehicleName")->text(), u"Cheetah");
  EXPECT_EQ(canvas->findObject(u"grpVehicle"), nullptr);
  write("KS.other.properties", kOtherPage);
  canvas->gotoPage(u"KS.other.properties");
  // Leaving through gotoPage writes the new choice into the vehicle template.
  EXPECT_NE(readText(folder + "GUI/KS.VehicleMenu.properties").find("vehicleSelected=0"), std::string::npos);
}

TEST_F(MenuTest, TheSoundChoiceSwitchesTheMixer) {
  write("KS.gsetting.properties",
        "soundEffect=GUIType:checkboxGroup, selected:0\n"
        "SceneGUI=type:SceneSprite, navigationMode:1\n"
        "rdoSoundOn=type:Sprite, container:SceneGUI, GUIType:checkbox, group:soundEffect, persistent:1, status:1, "
        "x:24, y:74, width:96, height:18\n"
        "rdoSoundOff=type:Sprite, container:SceneGUI, GUIType:checkbox, group:soundEffect, persistent:1, status:0, "
        "x:124, y:74, width:96, height:18\n");
  ASSERT_TRUE(load(u"KS.gsetting.properties"));
  // Sound is switched on first, so the tap below is what switches it off.
  theMixer().setEnabled(true);
  tapSprite(u"rdoSoundOff");
  EXPECT_FALSE(theMixer().isEnabled());
  // rdoSoundOff is the group's second choice. Since the box is persistent, the group's selected
  // value is written back into the template as 1.
  EXPECT_NE(readText(folder + "GUI/KS.gsetting.properties").find("selected:1"), std::string::npos);
  tapSprite(u"rdoSoundOn");
  EXPECT_TRUE(theMixer().isEnabled());
}

TEST_F(MenuTest, TheMessageGridIsHiddenOnScreensSmallerThanTheDesign) {
  struct Case {
    int screenWidth, screenHeight;
    bool gridShown;
    int gridWidth, gridHeight;  // pixels when shown
  } cases[] = {{180, 240, false, 0, 0}, {240, 320, true, 179, 57}};
  for (const Case& c : cases) {
    DeviceFacts facts;
    facts.screenWidth = c.screenWidth;
    facts.screenHeight = c.screenHeight;
    setDeviceFacts(facts);
    // The layout is recomputed so that the new screen size applies to the page loaded next.
    computeLayout();
    write("KS.other.properties", kOtherPage);
    ASSERT_TRUE(load(u"KS.other.properties"));
    showMessageBox(*canvas, u"Hello", u"TEST", kMessageBoxNoButtons, false, u"KS.");
    Sprite* grid = sprite(u"sptMsgGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(bool(grid->visible), c.gridShown) << c.screenWidth;
    if (c.gridShown) {
      // Odd sizes: the template's 180 x 58 loses its last pixel twice over.
      EXPECT_EQ(grid->width, c.gridWidth);
      EXPECT_EQ(grid->height, c.gridHeight);
    }
    // A box with no buttons shows neither Ok nor Yes.
    EXPECT_FALSE(sprite(u"btnOk")->visible);
    EXPECT_FALSE(sprite(u"btnYes")->visible);
  }
  // The window is shared by every test, so the default screen and layout are restored for the
  // tests that follow.
  setDeviceFacts(DeviceFacts());
  computeLayout();
}

TEST_F(MenuTest, AMessageBoxShowsAboveScenesLoadedAfterIt) {
  // The race shows its loading message before its page exists: the page's scenes come
  // later in the list, yet the next question must be on top and answer taps.
  write("KS.other.properties", kOtherPage);
  ASSERT_TRUE(load(u"KS.other.properties"));
  // Showing and closing one box first creates the message box scene before the HUD page adds its
  // own scenes after it.
  showMessageBox(*canvas, u"Loading", u"LOADING", kMessageBoxNoButtons, false, u"KS.");
  closeMessageBox(*canvas, false);
  write("KS.hud.properties",
        "sceneHud=type:SceneSprite\n"
        "btnHud=type:Sprite, container:sceneHud, GUIType:button, x:0, y:0, width:20, height:20\n");
  ASSERT_TRUE(canvas->loadPage(gameFolder, u"KS.hud.properties", false, false));
  showMessageBox(*canvas, u"Quit?", u"QUIT", kMessageBoxYesNo, false, u"KS.");
  // Showing the question moves the box's scene to the end of the scene list, after the HUD scene
  // that was loaded later.
  EXPECT_EQ(canvas->scenes().back(), canvas->findScene(u"sceneMessageBox"));
  tapSprite(u"btnYes");
  EXPECT_FALSE(isMessageBoxShowing(*canvas));  // the menus' handler closes it
}

namespace {

// The vehicle page with its sentence and four figure rows (bars 100 wide).
const char kVehicleFiguresPage[] =
    "vehicleSelected=0\n"
    "SceneGUI=type:SceneSprite, navigationMode:1\n"
    "txtVehicleName=type:Sprite, container:SceneGUI, x:40, y:174, width:160, height:22\n"
    "txtVehicleHint=type:Sprite, container:SceneGUI, x:14, y:196, width:212, height:28, text:Pick one.\n"
    "sptStatSpeed=type:Sprite, container:SceneGUI, x:84, y:226, width:100, height:10\n"
    "sptStatAccel=type:Sprite, container:SceneGUI, x:84, y:240, width:100, height:10\n"
    "sptStatGrip=type:Sprite, container:SceneGUI, x:84, y:254, width:100, height:10\n"
    "sptStatSteer=type:Sprite, container:SceneGUI, x:84, y:268, width:100, height:10\n"
    "btnNextVehicle=type:Sprite, container:SceneGUI, GUIType:button, x:208, y:97, width:30, height:30\n";

// Index 0 is Alberta. Its facts file is written by the test, while the last track, Yukon, has
// none.
const char kTrackFactsPage[] =
    "sceneSelected=0\n"
    "SceneGUI=type:SceneSprite, navigationMode:1\n"
    "txtTrackName=type:Sprite, container:SceneGUI, x:30, y:172, width:180, height:22\n"
    "txtTrackHint=type:Sprite, container:SceneGUI, x:14, y:198, width:212, height:50, text:Two laps.\n"
    "txtTrackLength=type:Sprite, container:SceneGUI, x:20, y:250, width:200, height:14\n"
    "txtTrackBest=type:Sprite, container:SceneGUI, x:20, y:264, width:130, height:14\n"
    "txtTrackGhost=type:Sprite, container:SceneGUI, x:140, y:264, width:80, height:14\n"
    "btnLastTrack=type:Sprite, container:SceneGUI, GUIType:button, x:0, y:100, width:40, height:40\n"
    "btnNextTrack=type:Sprite, container:SceneGUI, GUIType:button, x:200, y:100, width:40, height:40\n";

}  // namespace

TEST_F(MenuTest, VehiclePageShowsEachVehiclesSentenceAndBars) {
  std::filesystem::create_directories(folder + "vehicle");
  // Cheetah at the ends of every range: full, stub, stub, full; Goshawk has no file.
  ASSERT_TRUE(guitest::writeFile(folder + "vehicle/Cheetah.properties",
                                 "handling=topSpeed:55, acceleration:12, grip:30, steering:1.25\n"
                                 "about.text=Quick^c and light, all at once.\n"));
  write("KS.VehicleMenu.properties", kVehicleFiguresPage);
  ASSERT_TRUE(load(u"KS.VehicleMenu.properties"));
  EXPECT_EQ(sprite(u"txtVehicleName")->text(), u"Cheetah");
  // The sentence comes from the vehicle's own about.text and replaces the page's "Pick one.".
  EXPECT_EQ(sprite(u"txtVehicleHint")->text(), u"Quick:  and light, all at once.");
  struct Bar {
    const char16_t* name;
    int cheetah, sled;  // widths: Cheetah's, and the common sled's
  };
  // The sled: (46.9-42)/10, (15-12)/6, (35.175-30)/12 and (1-0.8)/0.45 of the range,
  // on top of the 15 % stub.
  const Bar bars[] = {{u"sptStatSpeed", 100, 57}, {u"sptStatAccel", 15, 58}, {u"sptStatGrip", 15, 52}, {u"sptStatSteer", 100, 53}};
  for (const Bar& bar : bars) EXPECT_EQ(sprite(bar.name)->width, bar.cheetah) << os::toUtf8(bar.name);
  tapSprite(u"btnNextVehicle");
  // Index 0 steps to 1. Goshawk has no properties file, so the bars fall back to the sled's
  // figures.
  EXPECT_EQ(sprite(u"txtVehicleName")->text(), u"Goshawk");
  EXPECT_EQ(sprite(u"txtVehicleHint")->text(), u"Pick one.");  // the page's own sentence
  for (const Bar& bar : bars) EXPECT_NEAR(sprite(bar.name)->width, bar.sled, 1) << os::toUtf8(bar.name);
}

TEST_F(MenuTest, TrackPageShowsSentenceLengthBestAndGhost) {
  std::filesystem::create_directories(folder + "scenes/Alberta");
  ASSERT_TRUE(guitest::writeFile(folder + "scenes/Alberta/track.properties",
                                 "scene.bkgColor=(1;2;3)\nabout.text=Foothills, fast.\nabout.lap=3692\n"));
  write("KS.TrackMenu.properties", kTrackFactsPage);
  const os::WString prefix = app->filePrefix();
  auto settings = [&](int ghost) {
    // Rewrites the options template so that the ghost checkbox holds the given status when the
    // track page reads it.
    write("KS.gsetting.properties", "chkGhost=type:Sprite, GUIType:checkbox, status:" + std::to_string(ghost) + "\n");
  };
  auto ghostOf = [&](float finish) {
    GhostRun run;
    run.track = u"Alberta";
    run.vehicle = u"Rocky";
    run.finishTime = finish;
    // The ghost's split times are its halfway and finish times. It has three recorded frames.
    run.splits = {finish / 2, finish};
    run.frames.resize(3);
    ASSERT_TRUE(saveGhost(prefix, run, gameFolder));
  };
  struct Case {
    const char* what;
    float best;    // 0: no score
    float ghost;   // 0: no ghost file (one written stays)
    int option;    // chkGhost
    const char16_t* ghostText;
  };
  const Case cases[] = {
      {"no race yet", 0, 0, 1, u""},
      {"a best without a ghost", 125.4f, 0, 1, u""},
      {"a ghost of another time", 125.4f, 131.0f, 1, u""},
      {"the best's ghost", 118.25f, 118.25f, 1, u"A ghost waits"},
      {"the best's ghost, option off", 118.25f, 0, 0, u"Ghost off"},
  };
  // The best score only changes when a case adds one. Each added time is lower than the last, so
  // the newest one is the best, and a case with no score keeps the earlier one.
  float best = 0;
  for (const Case& c : cases) {
    settings(c.option);
    if (c.best > 0) {
      auto record = makeRaceScore(u"Alberta", u"Ann", u"Rocky", u"2026/01/02", c.best, 0);
      ASSERT_TRUE(addRaceScore(*record, 6, prefix, gameFolder));
      best = c.best;
    }
    // A ghost file written by an earlier case stays on disk. The "option off" case therefore still
    // has the 118.25 ghost, and only the unticked option gives "Ghost off".
    if (c.ghost > 0) ghostOf(c.ghost);
    ASSERT_TRUE(load(u"KS.TrackMenu.properties")) << c.what;
    EXPECT_EQ(sprite(u"txtTrackName")->text(), u"Alberta");
    EXPECT_EQ(sprite(u"txtTrackHint")->text(), u"Foothills, fast.") << c.what;
    EXPECT_TRUE(sprite(u"txtTrackLength")->visible);
    EXPECT_EQ(sprite(u"txtTrackLength")->text(), u"Lap 4.4 km");
    // With no score the line reads "No time yet". Otherwise it is the formatted time followed by
    // two spaces and the racer's name.
    const os::WString expectedBest = best > 0 ? u"Best " + raceTimeText(best) + u"  Ann" : os::WString(u"No time yet");
    EXPECT_EQ(sprite(u"txtTrackBest")->text(), expectedBest) << c.what;
    // A ghost is announced only when its finish time equals the best time and the option is
    // ticked. The 131.0 ghost does not match the 125.4 best, so its text stays empty.
    EXPECT_EQ(sprite(u"txtTrackGhost")->text(), c.ghostText) << c.what;
  }
  // A track without facts keeps the page's sentence and hides the length.
  tapSprite(u"btnLastTrack");
  EXPECT_EQ(sprite(u"txtTrackName")->text(), u"Yukon");
  EXPECT_EQ(sprite(u"txtTrackHint")->text(), u"Two laps.");
  EXPECT_FALSE(sprite(u"txtTrackLength")->visible);
  EXPECT_EQ(sprite(u"txtTrackBest")->text(), u"No time yet");
}
