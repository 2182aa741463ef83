// The application: resource set-up, the run sequence, the main loop, the relaunch and
// the race start. Later stages of start-up (archives, mixer, templates, pages) are
// wired in here, in the order the game needs them.
#include "shell/Application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/Data.h"
#include "gui/Gui.h"
#include "platform/Audio.h"
#include "platform/Backend.h"
#include "platform/Gdi.h"
#include "platform/Handover.h"
#include "platform/System.h"
#include "shell/Canvas.h"
#include "shell/Display.h"
#include "shell/ShellState.h"
#include "shell/SystemServices.h"
#include "sound/SoundSystem.h"

namespace {

const char16_t kDoomedTitle[] = u"_QX_FLAG_TOBEDESTROYED_";

}  // namespace

ShellState& shellState() {
  static ShellState state;
  return state;
}

Application::Application(const char16_t* title, const char16_t* filePrefix)
    : Window(title, 0, false), filePrefix_(filePrefix ? filePrefix : u"") {
  style_ = os::WS_VISIBLE;
  windowClass_.background = os::getStockObject(os::BLACK_BRUSH);

  ShellState& state = shellState();
  state.resourceRoot = collapseParentFolders(programFolder() + u"..\\resources\\");
  // The GUI archive first: mounts are searched longest folder first anyway.
  mountArchive(filePrefix_ + u"GUI.zip", state.resourceRoot + u"GUI");
  mountArchive(filePrefix_ + u"resources.zip", state.resourceRoot);

  // Only real files define the lists: tracks by their icons, vehicles by their pictures.
  listFiles(tracks, collapseParentFolders(state.resourceRoot + u"..\\resources\\scenes\\*_icon.gif"), true);
  for (os::WString& track : tracks) {
    size_t underscore = track.find(u'_');
    if (underscore != os::WString::npos) track.resize(underscore);
  }
  listFiles(vehicles, collapseParentFolders(state.resourceRoot + u"..\\resources\\vehicle\\*.jpg"), true);
}

Application::~Application() {
  // Children (the page canvases) are owned by the window and deleted with it.
}

bool Application::pageArgument(os::WStringView commandLine, os::WString& page) {
  size_t at = commandLine.find(u"ARG:");
  if (at == os::WStringView::npos) return false;
  page = os::WString(commandLine.substr(at + 4));
  return true;
}

bool Application::isRacePage(os::WStringView page) {
  return page.find(u"race") != os::WStringView::npos || page.find(u"exercise") != os::WStringView::npos;
}

Application::RaceRequest Application::parseRaceRequest(os::WStringView page) {
  RaceRequest request;
  request.exercise = page.find(u"exercise") != os::WStringView::npos;
  size_t slash = page.find(u'/');
  if (slash == os::WStringView::npos) return request;
  ValueList items(page.substr(slash + 1), u',', u':');
  request.level = items.getInt(u"Level", 1);
  request.racer = items.getInt(u"Racer", 0);
  // "useOpenGL" is still written by the menus and accepted here, and means nothing: the
  // race is always drawn by the software renderer.
  if (const char16_t* name = items.lookup(u"PlayerName")) request.playerName = name;
  if (request.playerName.size() > size_t(kMaxPlayerName)) request.playerName.resize(kMaxPlayerName);
  return request;
}

int Application::run(float requiredMegabytes) {
  os::WString page;
  bool hasPage = pageArgument(os::commandLine(), page);

  if (checkMemory(0, hasPage ? 2.0f : requiredMegabytes) != os::IDYES) return 0;
  // Known before the system starts: the mixer's output format is a saved setting.
  ShellState& state = shellState();
  state.guiFolder = state.resourceRoot + u"..\\resources\\GUI\\";
  if (!startSystem()) {
    shutdownSystem();
    return 0;
  }

  loadLanguageTable();
  loadDirectionPadImages(state.guiFolder);
  loadSettings();

  openPage(hasPage ? page : os::WString(u"cover"));
  int exitCode = runMessageLoop(this);
  delete settings_;
  settings_ = nullptr;
  return exitCode;
}

void Application::loadLanguageTable() {
  ShellState& state = shellState();
  os::WString name = os::format(u"%sLanguageTable.txt", filePrefix_.c_str());
  if (!resourceExists(state.guiFolder + u"\\" + name)) return;
  TemplateFile*& table = guiState().languageTable;
  if (table) table->clear();
  else table = new TemplateFile(u'=', u',', u':');
  table->load(state.guiFolder, name, false, nullptr, true, true);
}

void Application::loadSettings() {
  ShellState& state = shellState();
  settings_ = new TemplateFile(u'=', u',', u':');
  // One settings file serves the options page of every screen shape; what an older game
  // saved in one shape's page is taken into it first.
  const os::WString name = filePrefix_ + u"gsetting.properties";
  adoptShapeSettings(state.guiFolder, name);
  settings_->load(state.guiFolder, name);
  // Sound is on only when the settings say so explicitly; a missing file keeps it off.
  bool soundOn = settings_->getInt(u"soundEffect", u"selected", -1) == 0;
  theMixer().setEnabled(soundOn);
}

bool Application::startSystem() {
  ShellState& state = shellState();
  createTempFolder(os::tempPath());
  detectDevice();
  computeLayout();
  const DeviceFacts& device = deviceFacts();
  state.startupScreenWidth = device.screenWidth;
  state.startupScreenHeight = device.screenHeight;
  // A monitor-sized screen reads the desktop's larger pictures and shaped vehicles;
  // KESTRUNE_ART_SET=desktop or handheld overrides the choice (the benchmarks measure the
  // desktop set's cost at the handheld's own size).
  const char* artSet = std::getenv("KESTRUNE_ART_SET");
  const bool forced = artSet != nullptr && (std::strcmp(artSet, "desktop") == 0 || std::strcmp(artSet, "handheld") == 0);
  setDesktopSetActive(forced ? std::strcmp(artSet, "desktop") == 0
                             : screenWantsDesktopSet(device.screenWidth, device.screenHeight));
  // One music voice and sixteen effect voices, at the handheld's 8 kHz 8-bit mono or the
  // desktop's quality (the options page's setting, or KESTRUNE_AUDIO_RATE).
  {
    TemplateFile settings(u'=', u',', u':');
    settings.load(state.guiFolder, filePrefix_ + u"gsetting.properties");
    const AudioQuality quality = chooseAudioQuality(
        std::getenv("KESTRUNE_AUDIO_RATE"), settings.getInt(u"soundQuality", u"selected", kAudioQualityUnset),
        os::backendIsHeadless());
    theMixer().init(os::waveOutOpen, quality.rate, quality.bits, quality.stereo, 1, 16);
  }
  songHandover().takeOver();
  int width = device.screenWidth, height = device.screenHeight;
  int x = (os::getSystemMetrics(os::SM_CXSCREEN) - width) / 2;
  int y = (os::getSystemMetrics(os::SM_CYSCREEN) - height) / 2;
  if (!create(x, y, width, height)) return false;
  show(true);
  setFullScreen(hwnd_, true);
  return true;
}

void Application::shutdownSystem() {
  shutdownResources();
  theMixer().shutdown();
  delete guiState().languageTable;
  guiState().languageTable = nullptr;
  releaseDirectionPadImages();
}

void Application::openPage(const os::WString& page) {
  if (isRacePage(page)) {
    RaceRequest request = parseRaceRequest(page);
    levelIndex = request.level;
    racerIndex = request.racer;
    // The software renderer draws the race into the canvas's back buffer.
    const bool backBuffer = true;
    raceCanvas_ = createRaceCanvas(this, backBuffer);
    startRace(request.racer, request.level, request.playerName, request.exercise);
    if (raceCanvas_) raceCanvas_->setFocus();
    return;
  }
  menuCanvas_ = createMenuCanvas(this);
  if (!menuCanvas_) return;
  addChild(menuCanvas_);
  // The page template "<prefix><page>.properties" of the GUI folder, in the variant
  // drawn for this screen shape; every page the menus go to later keeps that choice.
  menuCanvas_->loadPage(shellState().guiFolder, filePrefix_ + page + u".properties", true, true);
  invalidate(false, nullptr);
  os::updateWindow(hwnd_);
  menuCanvas_->setFocus();
}

void Application::startRace(int racer, int level, os::WStringView playerName, bool exercise) {
  playerName_ = os::WString(playerName.substr(0, kMaxPlayerName));
  exercise_ = exercise;
  racerIndex = racer;
  levelIndex = level;
  if (menuCanvas_) {
    menuCanvas_->suspend();
    menuCanvas_->releaseScenes();
    menuCanvas_->show(false);
  }
  if (!raceCanvas_) return;
  // The race canvas builds its track and vehicle in its start operation, suspended,
  // as a child of the main window; frames begin when it resumes.
  // On a landscape screen of any shape the race covers all of it.
  if (!raceCanvas_->handle()) addScreenChild(raceCanvas_);
  raceCanvas_->start(racer, level);
  raceCanvas_->resume();
}

int Application::runMessageLoop(Window* window) {
  ShellState& state = shellState();
  os::setForegroundWindow(window->handle());
  os::MSG message;
  for (;;) {
    if (os::peekMessage(message, true)) {
      if (message.message == os::WM_QUIT) break;
      os::dispatchMessage(message);
      continue;
    }
    if (!state.renderingPaused && state.frameTarget) state.frameTarget->run(message, window);
    // A page that has shown no whole picture by the first idle pass (none that runs
    // frames, or one drawn without a back buffer) shows what it has: the predecessor
    // must not wait for a picture that never comes.
    if (state.predecessor) endPredecessor();
    os::sleep(1);
  }
  shutdownSystem();
  return int(message.wParam);
}

void Application::relaunch(os::HWND mainWindow, os::WStringView commandLine) {
  ShellState& state = shellState();
  state.frameTarget = nullptr;
  closeDirect();

  // The last picture of this page stays on the screen, with no "Loading" over it: the
  // next instance draws its first picture behind this window and only then ends this
  // instance (the race's loading page is that first picture), so the change of page
  // shows no empty screen at all.
  os::WString module = os::modulePath();
  os::setWindowText(mainWindow, kDoomedTitle);
  // Which window the next instance is to end (see Window::create).
  char handle[24];
  std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(mainWindow));
  os::handOver("predecessor", handle);
  state.relaunching = true;
  os::logEvent("relaunch", commandLine);
  songHandover().handOver();
  if (!os::createProcess(module, commandLine)) {
    // Nothing would ever end this instance: say so and leave instead of waiting forever.
    os::messageBox(mainWindow, u"The game could not be restarted.", u"Error", os::MB_OK | os::MB_ICONEXCLAMATION);
    os::destroyWindow(mainWindow);
  }
}

os::WString translate(os::WStringView key, os::WStringView builtIn) {
  TemplateFile* table = guiState().languageTable;
  if (table) {
    std::optional<os::WString> text = table->getString(key);
    if (text && !text->empty()) return *text;
  }
  return os::WString(builtIn);
}
