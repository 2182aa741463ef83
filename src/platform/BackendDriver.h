// Private to the platform layer: the record of entry points a backend fills, the table
// of backends, and the input queue both backends (and kestrune-ctl requests) feed.
// Game code never includes this; it sees only Backend.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Audio.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace os {
namespace detail {

// The desktop window's place: its client area on the desktop, the window manager's frame
// around it (left and top widths, so the next window's frame can be asked for where the
// client area lands exactly here) and its state. In full screen (or maximized) the
// rectangle is the windowed one to come back to.
struct HostWindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  int frameLeft = 0, frameTop = 0;
  bool fullScreen = false;
  bool maximized = false;
};

// Entry points of the active backend. Every pointer is set after start-up: what a
// backend leaves null is filled with a harmless default, so callers never test.
struct BackendOps {
  bool (*init)();                          // false: the backend cannot run here
  void (*shutdown)();
  void (*pumpEvents)();                    // move pending host input into the input queue
  void (*waitEvents)(int timeoutMs);       // block until host input may be waiting (at most timeoutMs)
  void (*present)();                       // show the current screen image (called when dirty)
  void (*syncToDisplay)(bool inStep);      // presents wait for the display's refresh, or not
  void (*topLevelShown)(HWND hwnd);        // a top-level window became visible
  void (*setTitle)(WStringView title);     // title of the main window changed
  void (*raise)();                         // bring the program's window to the front
  // Shows a message box; answer is returned as IDOK, IDYES, ... . defaultAnswer is what
  // a box closed without a choice gives.
  int (*messageBox)(WStringView text, WStringView caption, uint32_t type, int defaultAnswer);
  void (*keepAwake)();                     // the idle timer was reset: no screen saver
  // Where the host window is on the desktop and in what state (for a relaunched instance
  // to appear in its place); false when there is no host window.
  bool (*hostWindowPlace)(HostWindowPlace& place);
  // The program's first picture is on the screen: show the host window if it was kept
  // hidden until then (a relaunched instance drawing behind its predecessor's window).
  void (*revealWindow)();
  // The pixel size the desktop window will open at (before it exists: the device
  // profile takes its screen from it); false when the backend has no such window.
  bool (*desktopWindowSize)(int& width, int& height);
  // The backend's sound output (device 0 of the wave-out interface). When it cannot
  // open a device (no sound card, no server), sound goes to the headless device.
  const AudioBackend* audio;
};

// Hand-over key under which a relaunched instance finds its predecessor's window place.
constexpr const char* kWindowHandoverKey = "window";
// The place as a hand-over text, "x,y,width,height,left,top,state" (state "windowed",
// "full" or "maximized"), and back; parsing refuses anything out of range.
std::string formatWindowPlace(const HostWindowPlace& place);
bool parseWindowPlace(std::string_view text, HostWindowPlace& place);

struct BackendDriver {
  const char* name;
  bool (*available)();                     // can this backend run in this environment
  bool (*create)(BackendOps& ops);         // fill the entry points it offers
};

extern const BackendDriver sdlBackendDriver;
extern const BackendDriver headlessBackendDriver;
extern const BackendDriver webBackendDriver;  // browser builds only

// The active backend, started on first use.
BackendOps& backend();
bool backendStarted();

// The input queue. Screen coordinates are device pixels (system metrics). Key codes
// are virtual keys. Messages are made from these when the queue is read, so a key goes
// to the window that has the focus at that time, like a handheld's raw input queue.
enum class PointerPhase { Down, Move, Up };
void queueKey(uint32_t virtualKey, bool down, bool repeat);
// A stick axis held as an arrow key, with hysteresis: the key in the axis's direction is
// pressed beyond `press` deflection (either way) and released inside `release`; `held`
// keeps the key down between calls (0 for none). Scales are the backend's own.
void queueStickKey(double value, double press, double release, uint32_t negative, uint32_t positive,
                   uint32_t& held);
void queueChar(uint32_t character);       // typed text (WM_CHAR), one UTF-16 unit
void queuePointer(int32_t x, int32_t y, PointerPhase phase);
void queueActivation(bool active);        // the host window gained or lost the focus
void queueCloseRequest();                 // the host window's close button

// The screen takes a new size, as the desktop window's own pixel size changed (a resize,
// full screen): the frame buffer, the system metrics and the raw frame buffer follow,
// and the main window is told with WM_DISPLAYCHANGE (16 bits, width and height in the
// low and high words). Refused (false) for a panel that is a frame buffer of its own, a
// size outside 16..4096 or the size it has. UI thread only.
bool resizeScreen(int32_t width, int32_t height);
// The profile's screen (and a raw frame buffer that is the screen) takes the size.
void setProfileScreenSize(int32_t width, int32_t height);

// Which image the backend shows: the screen surface or the separate raw frame buffer.
bool rawFrameBufferShown();
// Shows the screen through the backend when it changed: always when `force`, else only
// when the last showing is a frame's time ago (so drawing done while the program does
// not read its queue, like a loading bar, still reaches the player). UI thread only.
void presentScreen(bool force);
// Top-level window whose title names the host window (first visible one), or 0.
HWND mainTopLevelWindow();
// A one-process host's page run has ended: its windows go without a message (their
// objects are gone with the run), as a process's windows go with it, and so do the
// messages still posted to them. Registered classes stay.
void forgetWindowsOfEndedRun();

// Error numbers of our own, for failures that have no system error number (those are
// reported as errno values).
constexpr uint32_t kErrorInvalidWindow = 0x10000 + 1400;
constexpr uint32_t kErrorNoClass = 0x10000 + 1407;
constexpr uint32_t kErrorCreateRefused = 0x10000 + 1408;

// Moves the virtual clock on (no effect with the real clock): waiting for messages.
void advanceVirtualClock(uint32_t milliseconds);

// Services automation and cross-process requests; called by the message pump.
void serviceRequests(int waitMs);
int requestServerFd();                    // -1 when this process publishes no window

}  // namespace detail
}  // namespace os
