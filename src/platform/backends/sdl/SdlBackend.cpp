// The SDL backend: one desktop window showing the device screen scaled with its aspect
// kept (nearest-pixel), keyboard and gamepad as the handheld's keys, the mouse (or a
// touch screen) as the stylus, and SDL message boxes. The window appears with the
// program's first top-level window and carries its title.

// Keys: arrows, Enter, Space, Escape, Backspace, Tab, Delete, Home, End, Page Up/Down,
// Insert, Shift, left Ctrl, A-Z, 0-9, F1-F8 as themselves; F9, F10, F12 = application
// keys 0xC1, 0xC2, 0xC4; F11 switches full screen; keypad 8/2/4/6 = arrows, keypad 5
// and right Ctrl = action key 0x86, keypad 7/9/1/3 = application keys 0xC1-0xC4. Gamepad: d-pad and left stick = arrows,
// A = action, X/Y/B/Start = application keys 0xC1-0xC4. The left mouse button is the
// stylus; moves without it held are not passed on (a stylus cannot hover).
// The window's size is kept in $XDG_CONFIG_HOME/kestrune/window-size for the next start
// of the same handheld (a portrait one does not inherit a landscape window).
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/BackendDriver.h"
#include "platform/Device.h"
#include "platform/Handover.h"
#include "platform/Screen.h"
#include "platform/backends/sdl/SdlLibrary.h"

namespace os {
namespace detail {

namespace {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* screenTexture = nullptr;
  SDL_Texture* rawTexture = nullptr;
  std::vector<uint16_t> rawPixels;   // raw frame buffer laid out in rows for the texture
  bool stylusDown = false;
  SDL_GameController* pad = nullptr;
  uint32_t stickKeyX = 0;            // arrow held by the left stick, 0 for none
  uint32_t stickKeyY = 0;
  std::string pendingTitle;
  bool inStepWithDisplay = true;     // presents wait for the display's refresh (vsync)
  bool hiddenUntilDrawn = false;     // relaunched: shown once the first picture is drawn
  HostWindowPlace windowed;          // the last place seen in the windowed state
  int textureWidth = 0;              // the screen texture's size
  int textureHeight = 0;
  int startHeight = 0;               // the screen's height when the window opened
};

// Only reached once init() found the library.
const SdlLibrary& api() { return *sdlLibrary(); }

SdlState& sdl() {
  static SdlState* s = new SdlState;
  return *s;
}

uint32_t virtualKeyFor(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F8) return VK_F1 + uint32_t(key - SDLK_F1);
  switch (key) {
    case SDLK_LEFT: case SDLK_KP_4: return VK_LEFT;
    case SDLK_RIGHT: case SDLK_KP_6: return VK_RIGHT;
    case SDLK_UP: case SDLK_KP_8: return VK_UP;
    case SDLK_DOWN: case SDLK_KP_2: return VK_DOWN;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: return VK_CONTROL;
    case SDLK_RCTRL: case SDLK_KP_5: return VK_ACTION;
    case SDLK_F9: case SDLK_KP_7: return VK_APP1;
    case SDLK_F10: case SDLK_KP_9: return VK_APP2;
    case SDLK_KP_1: return VK_APP3;
    case SDLK_F12: case SDLK_KP_3: return VK_APP4;
    default: return 0;
  }
}

uint32_t virtualKeyForButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return VK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return VK_RIGHT;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return VK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return VK_DOWN;
    case SDL_CONTROLLER_BUTTON_A: return VK_ACTION;
    case SDL_CONTROLLER_BUTTON_X: return VK_APP1;
    case SDL_CONTROLLER_BUTTON_Y: return VK_APP2;
    case SDL_CONTROLLER_BUTTON_B: return VK_APP3;
    case SDL_CONTROLLER_BUTTON_START: return VK_APP4;
    default: return 0;
  }
}

// Where an image of imageW x imageH goes in an area of areaW x areaH: as large as it
// fits with its aspect kept, centred.
SDL_Rect fitRect(int areaW, int areaH, int imageW, int imageH) {
  SDL_Rect r{0, 0, areaW, areaH};
  if (imageW <= 0 || imageH <= 0 || areaW <= 0 || areaH <= 0) return r;
  if (int64_t(areaW) * imageH > int64_t(areaH) * imageW) {
    r.w = int(int64_t(areaH) * imageW / imageH);
    r.x = (areaW - r.w) / 2;
  } else {
    r.h = int(int64_t(areaW) * imageH / imageW);
    r.y = (areaH - r.h) / 2;
  }
  return r;
}

bool available() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool init() {
  if (sdlLibrary() == nullptr) return false;
  api().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C ends the game as usual
  api().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (api().SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  // Drivers that show nothing are no display: the headless backend serves better.
  const char* driver = api().SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    api().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  api().SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional
  return true;
}

// Where the window's size is remembered between starts; empty without a home.
std::string windowSizeFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config) return std::string(config) + "/kestrune/window-size";
  if (home && *home) return std::string(home) + "/.config/kestrune/window-size";
  return {};
}

// The device a remembered size belongs to: a handheld's screen size, 0 x 0 for the
// desktop's own screen (which follows the window).
void sizeOwner(const DeviceProfile& p, int& w, int& h) {
  w = p.desktopWindow ? 0 : p.screenWidth;
  h = p.desktopWindow ? 0 : p.screenHeight;
}

bool readWindowSize(int ownerW, int ownerH, int& w, int& h) {
  const std::string path = windowSizeFile();
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
  if (!f) return false;
  // "device width, device height, window width, window height".
  int dw = 0, dh = 0, rw = 0, rh = 0;
  const bool ok = std::fscanf(f, "%d %d %d %d", &dw, &dh, &rw, &rh) == 4 && dw == ownerW && dh == ownerH &&
                  rw >= 64 && rh >= 64 && rw <= 16384 && rh <= 16384;
  std::fclose(f);
  if (ok) {
    w = rw;
    h = rh;
  }
  return ok;
}

void writeWindowSize(SDL_Window* window) {
  if (api().SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))
    return;  // the size to come back to is the windowed one
  const std::string path = windowSizeFile();
  if (path.empty()) return;
  const std::string folder = path.substr(0, path.rfind('/'));
  std::string parent = folder.substr(0, folder.rfind('/'));
  ::mkdir(parent.c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  int w = 0, h = 0;
  api().SDL_GetWindowSize(window, &w, &h);
  // Written whole to a temporary file and renamed, so a crash leaves the old size.
  const std::string temporary = path + ".new";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return;
  int ownerW = 0, ownerH = 0;
  sizeOwner(deviceProfile(), ownerW, ownerH);
  const bool ok = std::fprintf(f, "%d %d %d %d\n", ownerW, ownerH, w, h) > 0;
  if (std::fclose(f) == 0 && ok) std::rename(temporary.c_str(), path.c_str());
  else std::remove(temporary.c_str());
}

void rememberWindowedPlace();

void toggleFullScreen(SDL_Window* window) {
  const bool full = api().SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!full) rememberWindowedPlace();
  api().SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void shutdown() {
  SdlState& s = sdl();
  if (s.window) writeWindowSize(s.window);
  if (s.renderer) api().SDL_DestroyRenderer(s.renderer);
  if (s.window) api().SDL_DestroyWindow(s.window);
  s.renderer = nullptr;
  s.window = nullptr;
  api().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void present();

// The desktop's own screen opens at 1280 x 720, or smaller on a desktop that cannot hold it.
void defaultDesktopSize(int& w, int& h) {
  w = 1280;
  h = 720;
  SDL_Rect usable;
  if (api().SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (w > 640 && (w > usable.w || h > usable.h)) {
      w -= 160;
      h -= 90;
    }
  }
}

// Where the window opens, how large and in what state: where the previous instance's
// window was, in its state, when relaunched (handed is then filled in); else the size the
// player left it at last time, or w x h, centred.
uint32_t windowPlace(int ownerW, int ownerH, int& x, int& y, int& w, int& h, HostWindowPlace* handed) {
  x = SDL_WINDOWPOS_CENTERED;
  y = SDL_WINDOWPOS_CENTERED;
  readWindowSize(ownerW, ownerH, w, h);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // A window manager puts the frame where a window asks to be, so the frame is asked for
  // where the old one was and the picture lands on the old picture to the pixel. The
  // window stays hidden until the first picture is drawn: the old one is in view until then.
  HostWindowPlace place;
  const std::optional<std::string> given = takeOver(kWindowHandoverKey);
  if (given && parseWindowPlace(*given, place)) {
    x = place.x - place.frameLeft;
    y = place.y - place.frameTop;
    w = place.width;
    h = place.height;
    if (place.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    else if (place.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    flags |= SDL_WINDOW_HIDDEN;
    if (handed) *handed = place;
  }
  return flags;
}

bool desktopWindowSize(int& w, int& h) {
  int x = 0, y = 0;
  defaultDesktopSize(w, h);
  windowPlace(0, 0, x, y, w, h, nullptr);
  return true;
}

// The desktop's own screen follows the window's pixel size: never below the size it
// started at (the pages were laid out for it), and the race is re-laid at once.
void followWindowSize() {
  SdlState& s = sdl();
  const DeviceProfile& p = deviceProfile();
  if (!p.desktopWindow || !s.renderer) return;
  int outW = 0, outH = 0;
  if (api().SDL_GetRendererOutputSize(s.renderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0) return;
  int32_t w = 0, h = 0;
  desktopScreenSize(outW, outH, w, h);
  if (h < s.startHeight) {
    w = int32_t(int64_t(w) * s.startHeight / h);
    h = s.startHeight;
  }
  resizeScreen(w, h);
}

void ensureWindow() {
  SdlState& s = sdl();
  if (s.window) return;
  const DeviceProfile& p = deviceProfile();
  // Twice the device size for comfort, smaller when the desktop cannot hold it.
  // Small handhelds are doubled; a 640x480 one is already a comfortable size.
  int scale = p.screenWidth < 400 && p.screenHeight < 400 ? 2 : 1;
  SDL_Rect usable;
  if (api().SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (p.screenWidth * scale > usable.w || p.screenHeight * scale > usable.h)) --scale;
  }
  int x = 0, y = 0, w = p.screenWidth * scale, h = p.screenHeight * scale;
  int ownerW = 0, ownerH = 0;
  sizeOwner(p, ownerW, ownerH);
  HostWindowPlace handed;
  const uint32_t flags = windowPlace(ownerW, ownerH, x, y, w, h, &handed);
  if (flags & SDL_WINDOW_HIDDEN) {
    s.hiddenUntilDrawn = true;
    s.windowed = handed;
  }
  s.startHeight = p.screenHeight;
  s.window = api().SDL_CreateWindow(s.pendingTitle.empty() ? "Kestrune" : s.pendingTitle.c_str(), x, y, w, h, flags);
  if (!s.window) return;
  s.renderer = api().SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!s.renderer) s.renderer = api().SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (s.renderer && !s.inStepWithDisplay) api().SDL_RenderSetVSync(s.renderer, 0);
  if (s.renderer) {
    s.screenTexture = api().SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                        p.screenWidth, p.screenHeight);
    s.textureWidth = p.screenWidth;
    s.textureHeight = p.screenHeight;
  }
  // A high-density display or a window manager's own idea of the size: the screen
  // takes the pixels the window really has.
  followWindowSize();
  present();
}

void present() {
  SdlState& s = sdl();
  if (!s.renderer) return;
  SDL_Texture* texture = s.screenTexture;
  int w = 0, h = 0;
  if (rawFrameBufferShown()) {
    const RawFrameBuffer& raw = rawFrameBuffer();
    if (!s.rawTexture) {
      s.rawTexture = api().SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, raw.width,
                                       raw.height);
    }
    s.rawPixels.resize(size_t(raw.width) * size_t(raw.height));
    uint16_t* out = s.rawPixels.data();
    for (int32_t y = 0; y < raw.height; ++y) {
      const uint8_t* row = raw.origin + ptrdiff_t(y) * raw.yPitch;
      for (int32_t x = 0; x < raw.width; ++x) *out++ = *reinterpret_cast<const uint16_t*>(row + ptrdiff_t(x) * raw.xPitch);
    }
    texture = s.rawTexture;
    if (texture) api().SDL_UpdateTexture(texture, nullptr, s.rawPixels.data(), raw.width * 2);
    w = raw.width;
    h = raw.height;
  } else if (texture) {
    PixelSurface& screen = screenSurface();
    if (screen.width != s.textureWidth || screen.height != s.textureHeight) {
      // The screen followed the window to a new size.
      api().SDL_DestroyTexture(texture);
      texture = s.screenTexture = api().SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB565,
                                                          SDL_TEXTUREACCESS_STREAMING, screen.width, screen.height);
      s.textureWidth = screen.width;
      s.textureHeight = screen.height;
    }
    if (texture) api().SDL_UpdateTexture(texture, nullptr, screen.bits, screen.pitch);
    w = screen.width;
    h = screen.height;
  }
  api().SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  api().SDL_RenderClear(s.renderer);
  if (texture) {
    int outW = 0, outH = 0;
    api().SDL_GetRendererOutputSize(s.renderer, &outW, &outH);
    SDL_Rect dst = fitRect(outW, outH, w, h);
    api().SDL_RenderCopy(s.renderer, texture, nullptr, &dst);
  }
  api().SDL_RenderPresent(s.renderer);
}

// Window point to device screen point; false when it lies outside the shown screen.
bool toScreen(int wx, int wy, int32_t& x, int32_t& y) {
  SdlState& s = sdl();
  const DeviceProfile& p = deviceProfile();
  int ww = 0, wh = 0;
  api().SDL_GetWindowSize(s.window, &ww, &wh);
  SDL_Rect r = fitRect(ww, wh, p.screenWidth, p.screenHeight);
  if (r.w <= 0 || r.h <= 0) return false;
  int64_t sx = int64_t(wx - r.x) * p.screenWidth;
  int64_t sy = int64_t(wy - r.y) * p.screenHeight;
  x = int32_t(sx >= 0 ? sx / r.w : -1);
  y = int32_t(sy >= 0 ? sy / r.h : -1);
  bool inside = x >= 0 && y >= 0 && x < p.screenWidth && y < p.screenHeight;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x >= p.screenWidth) x = p.screenWidth - 1;
  if (y >= p.screenHeight) y = p.screenHeight - 1;
  return inside;
}

// Hysteresis on SDL's axis scale (±32767): press beyond about half deflection, release below a quarter.
void stickAxis(int value, uint32_t negative, uint32_t positive, uint32_t& held) {
  queueStickKey(value, 16000, 8000, negative, positive, held);
}

void pumpEvents() {
  SdlState& s = sdl();
  SDL_Event e;
  while (api().SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        queueCloseRequest();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) queueActivation(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) queueActivation(false);
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) present();
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          rememberWindowedPlace();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) followWindowSize();
        // Kept as soon as the player resizes: the program may leave without a shutdown.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && s.window) writeWindowSize(s.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_F11) {
          if (e.type == SDL_KEYDOWN && !e.key.repeat && s.window) toggleFullScreen(s.window);
          break;
        }
        if (uint32_t vk = virtualKeyFor(e.key.keysym.sym)) {
          queueKey(vk, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        }
        break;
      case SDL_TEXTINPUT:
        // Typed text for the on-screen keyboard; it has only ASCII keys.
        for (const char* c = e.text.text; *c; ++c)
          if (*c > 0x20 && *c < 0x7F) queueChar(uint32_t(*c));
        break;
      case SDL_MOUSEBUTTONDOWN: {
        int32_t x, y;
        if (e.button.button == SDL_BUTTON_LEFT && !s.stylusDown && s.window && toScreen(e.button.x, e.button.y, x, y)) {
          s.stylusDown = true;
          queuePointer(x, y, PointerPhase::Down);
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        int32_t x, y;
        if (s.stylusDown) {
          toScreen(e.motion.x, e.motion.y, x, y);
          queuePointer(x, y, PointerPhase::Move);
        }
        break;
      }
      case SDL_MOUSEBUTTONUP: {
        int32_t x, y;
        if (e.button.button == SDL_BUTTON_LEFT && s.stylusDown) {
          s.stylusDown = false;
          toScreen(e.button.x, e.button.y, x, y);
          queuePointer(x, y, PointerPhase::Up);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (!s.pad) s.pad = api().SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (s.pad && api().SDL_JoystickInstanceID(api().SDL_GameControllerGetJoystick(s.pad)) == e.cdevice.which) {
          api().SDL_GameControllerClose(s.pad);
          s.pad = nullptr;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (uint32_t vk = virtualKeyForButton(e.cbutton.button)) queueKey(vk, e.type == SDL_CONTROLLERBUTTONDOWN, false);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickAxis(e.caxis.value, VK_LEFT, VK_RIGHT, s.stickKeyX);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stickAxis(e.caxis.value, VK_UP, VK_DOWN, s.stickKeyY);
        break;
      default:
        break;
    }
  }
}

// Frames shown in step with the display's refresh where the renderer can (no tearing; a
// display without it shows them as they come, and the frame timer keeps the rate
// steady); a page that measures how fast it can draw asks for no waiting.
void syncToDisplay(bool inStep) {
  SdlState& s = sdl();
  s.inStepWithDisplay = inStep;
  if (s.renderer) api().SDL_RenderSetVSync(s.renderer, s.inStepWithDisplay ? 1 : 0);
}

void waitEvents(int timeoutMs) { api().SDL_WaitEventTimeout(nullptr, timeoutMs); }

void topLevelShown(HWND) { ensureWindow(); }

void setTitle(WStringView title) {
  SdlState& s = sdl();
  // The title a relaunching instance marks its window with is a note to the next
  // instance, not a name for the player: the title bar keeps the game's name.
  if (title == u"_QX_FLAG_TOBEDESTROYED_") return;
  s.pendingTitle = toUtf8(title);
  if (s.window) api().SDL_SetWindowTitle(s.window, s.pendingTitle.c_str());
}

void raise() {
  SdlState& s = sdl();
  if (!s.window) return;
  if (api().SDL_GetWindowFlags(s.window) & SDL_WINDOW_MINIMIZED) api().SDL_RestoreWindow(s.window);
  api().SDL_RaiseWindow(s.window);
}

int messageBox(WStringView text, WStringView caption, uint32_t type, int defaultAnswer) {
  SDL_MessageBoxButtonData buttons[3];
  int ids[3] = {IDOK, 0, 0};
  const char* names[3] = {"OK", nullptr, nullptr};
  int count = 1;
  switch (type & 0xF) {
    case MB_OKCANCEL: ids[1] = IDCANCEL; names[1] = "Cancel"; count = 2; break;
    case MB_YESNOCANCEL:
      ids[0] = IDYES; names[0] = "Yes"; ids[1] = IDNO; names[1] = "No"; ids[2] = IDCANCEL; names[2] = "Cancel";
      count = 3;
      break;
    case MB_YESNO: ids[0] = IDYES; names[0] = "Yes"; ids[1] = IDNO; names[1] = "No"; count = 2; break;
    default: break;
  }
  int escapeAnswer = count == 1 ? IDOK : (type & 0xF) == MB_YESNO ? IDNO : IDCANCEL;
  for (int i = 0; i < count; ++i) {
    buttons[i].flags = 0;
    if (ids[i] == defaultAnswer) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (ids[i] == escapeAnswer) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i].buttonid = ids[i];
    buttons[i].text = names[i];
  }
  uint32_t icon = type & 0xF0;
  uint32_t flags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                   : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  std::string title = toUtf8(caption), message = toUtf8(text);
  SDL_MessageBoxData data{};
  data.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = sdl().window;
  data.title = title.c_str();
  data.message = message.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  if (api().SDL_ShowMessageBox(&data, &pressed) != 0) return defaultAnswer;
  return pressed < 0 ? escapeAnswer : pressed;
}

void keepAwake() { api().SDL_DisableScreenSaver(); }

// Keeps the windowed place up to date while the window is in the windowed state, so a
// full-screen or maximized window hands over the place to come back to.
void rememberWindowedPlace() {
  SdlState& s = sdl();
  if (!s.window || s.hiddenUntilDrawn) return;
  const uint32_t state = api().SDL_GetWindowFlags(s.window);
  if (state & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
    return;
  HostWindowPlace& place = s.windowed;
  api().SDL_GetWindowPosition(s.window, &place.x, &place.y);
  api().SDL_GetWindowSize(s.window, &place.width, &place.height);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (api().SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right) == 0) {
    place.frameLeft = left;
    place.frameTop = top;
  }
}

bool hostWindowPlace(HostWindowPlace& place) {
  SdlState& s = sdl();
  if (!s.window) return false;
  rememberWindowedPlace();
  place = s.windowed;
  const uint32_t state = api().SDL_GetWindowFlags(s.window);
  place.fullScreen = (state & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
  place.maximized = !place.fullScreen && (state & SDL_WINDOW_MAXIMIZED) != 0;
  return place.width > 0 && place.height > 0;
}

void revealWindow() {
  SdlState& s = sdl();
  if (!s.window || !s.hiddenUntilDrawn) return;
  s.hiddenUntilDrawn = false;
  api().SDL_ShowWindow(s.window);
  present();
}

bool create(BackendOps& ops) {
  ops.init = init;
  ops.shutdown = shutdown;
  ops.pumpEvents = pumpEvents;
  ops.waitEvents = waitEvents;
  ops.present = present;
  ops.syncToDisplay = syncToDisplay;
  ops.topLevelShown = topLevelShown;
  ops.setTitle = setTitle;
  ops.raise = raise;
  ops.messageBox = messageBox;
  ops.keepAwake = keepAwake;
  ops.hostWindowPlace = hostWindowPlace;
  ops.revealWindow = revealWindow;
  ops.desktopWindowSize = desktopWindowSize;
  ops.audio = &sdlAudioBackend();
  return true;
}

}  // namespace

const BackendDriver sdlBackendDriver = {"sdl", available, create};

}  // namespace detail
}  // namespace os
