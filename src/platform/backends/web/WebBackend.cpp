// The browser backend: the screen is drawn into the page's canvas (#screen, scaled by
// the page to the window at the screen's aspect, pixels kept sharp); keys, mouse and
// touch become the same input as on the desktop, a gamepad of the Gamepad API maps to
// the arrows and the action keys. Message boxes are the browser's own dialogs. Written
// against emscripten's html5 API: no SDL build is needed for a page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/BackendDriver.h"
#include "platform/Device.h"
#include "platform/InputScript.h"
#include "platform/Screen.h"
#include "platform/Threads.h"

// clang-format off
// The picture arrives as RGBA bytes.
// A frame goes onto the canvas at the browser's next display refresh, not at once: a
// frame drawn while an earlier one still waits replaces it (a virtual clock's frames come
// faster than any screen shows them), and a hidden page, which gets no refreshes, puts
// none there. The canvas reads the picture where the game keeps it, without a copy; it
// stays there until the next frame is shown (the buffer moves only when the screen's
// size changes, and then a new frame names its new place).
EM_JS(void, ks_web_show, (const uint8_t* rgba, int width, int height), {
  Module.kestruneFrames = (Module.kestruneFrames || 0) + 1;  // frames shown, for a look from outside
  var frame = Module.kestruneFrame;
  if (!frame) {
    frame = Module.kestruneFrame = { rgba: 0, width: 0, height: 0, waiting: false };
    frame.draw = function () {
      frame.waiting = false;
      var canvas = document.getElementById("screen");
      if (!canvas) return;
      if (canvas.width !== frame.width || canvas.height !== frame.height) {
        canvas.width = frame.width;
        canvas.height = frame.height;
        if (Module.kestruneLayout) Module.kestruneLayout();
      }
      var context = Module.kestruneContext;
      if (!context || context.canvas !== canvas) context = Module.kestruneContext = canvas.getContext("2d");
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, frame.rgba, frame.width * frame.height * 4);
      context.putImageData(new ImageData(pixels, frame.width, frame.height), 0, 0);
      Module.kestruneDrawn = (Module.kestruneDrawn || 0) + 1;  // frames put on the canvas
    };
  }
  frame.rgba = rgba;
  frame.width = width;
  frame.height = height;
  if (!frame.waiting) {
    frame.waiting = true;
    requestAnimationFrame(frame.draw);
  }
});

// Where a page point (client coordinates) falls on the canvas's pixels; false outside.
EM_JS(int, ks_web_to_screen, (double clientX, double clientY, int* x, int* y), {
  var canvas = document.getElementById("screen");
  if (!canvas) return 0;
  var r = canvas.getBoundingClientRect();
  if (r.width <= 0 || r.height <= 0) return 0;
  var px = Math.floor((clientX - r.left) * canvas.width / r.width);
  var py = Math.floor((clientY - r.top) * canvas.height / r.height);
  var inside = px >= 0 && py >= 0 && px < canvas.width && py < canvas.height;
  HEAP32[x >> 2] = Math.max(0, Math.min(canvas.width - 1, px));
  HEAP32[y >> 2] = Math.max(0, Math.min(canvas.height - 1, py));
  return inside ? 1 : 0;
});

EM_JS(void, ks_web_title, (const char* title), { document.title = UTF8ToString(title); });

// 1 ok, 2 cancel, 6 yes, 7 no (the answers" numbers).
EM_JS(int, ks_web_box, (const char* text, const char* caption, int buttons), {
  var message = UTF8ToString(caption) + "\n\n" + UTF8ToString(text);
  if (buttons === 0) { alert(message); return 1; }
  var yes = confirm(message);
  if (buttons === 4) return yes ? 6 : 7;
  return yes ? (buttons === 3 ? 6 : 1) : 2;
});
// Sound: a Web Audio script node at the device's own rate pulls the bytes the wave-out
// queue holds (ks_web_audio_fill) and plays them; browsers allow it to start only after
// the player's first click, touch or key, so the context is resumed then.
EM_JS(int, ks_web_audio_open, (int rate, int channels, int bits), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  var context;
  try { context = new Context({ sampleRate: rate }); } catch (e) { return 0; }
  var frames = rate <= 16000 ? 1024 : rate <= 32000 ? 2048 : 4096;
  var node = context.createScriptProcessor(frames, 0, channels);
  var bytes = frames * channels * (bits / 8);
  var audio;
  node.onaudioprocess = function (e) {
    var at = Module._ks_web_audio_fill(bytes);
    var out = e.outputBuffer;
    for (var c = 0; c < channels; ++c) {
      var data = out.getChannelData(c);
      for (var i = 0; i < frames; ++i) {
        var k = i * channels + c;
        var v = bits === 8 ? (HEAPU8[at + k] - 128) / 128 : HEAP16[(at >> 1) + k] / 32768;
        data[i] = v;
        if (v > audio.peak) audio.peak = v;
      }
    }
  };
  node.connect(context.destination);
  var wake = function () { if (context.state !== "running") context.resume(); };
  ["pointerdown", "keydown", "touchstart"].forEach(function (name) { window.addEventListener(name, wake, true); });
  // peak: the loudest sample played so far, for a look from outside (the page's test).
  audio = Module.kestruneAudio = { context: context, node: node, wake: wake, peak: 0 };
  wake();
  return 1;
});

EM_JS(void, ks_web_audio_close, (), {
  var audio = Module.kestruneAudio;
  if (!audio) return;
  ["pointerdown", "keydown", "touchstart"].forEach(function (name) { window.removeEventListener(name, audio.wake, true); });
  audio.node.disconnect();
  audio.context.close();
  Module.kestruneAudio = null;
});
// clang-format on

namespace os {
namespace detail {

namespace {

struct WebState {
  bool stylusDown = false;
  long touchId = -1;             // the touch that is the stylus, -1 for none
  uint32_t stickKeyX = 0;        // arrow held by the left stick, 0 for none
  uint32_t stickKeyY = 0;
  bool padButtons[16] = {};
  int padsConnected = 0;         // a page sees a pad only once it has announced itself
  std::vector<uint32_t> rgba;  // the picture shown, in the canvas's byte order
};

WebState& web() {
  static WebState* s = new WebState;
  return *s;
}

struct CodeKey {
  const char* code;
  uint32_t key;
};

// KeyboardEvent.code names the key's place, whatever the keyboard's layout.
constexpr CodeKey kCodeKeys[] = {
    {"ArrowLeft", VK_LEFT},      {"Numpad4", VK_LEFT},         {"ArrowRight", VK_RIGHT},  {"Numpad6", VK_RIGHT},
    {"ArrowUp", VK_UP},          {"Numpad8", VK_UP},           {"ArrowDown", VK_DOWN},    {"Numpad2", VK_DOWN},
    {"Enter", VK_RETURN},        {"NumpadEnter", VK_RETURN},   {"Space", VK_SPACE},       {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},      {"Tab", VK_TAB},              {"Delete", VK_DELETE},     {"Home", VK_HOME},
    {"End", VK_END},             {"PageUp", VK_PRIOR},         {"PageDown", VK_NEXT},     {"Insert", VK_INSERT},
    {"ShiftLeft", VK_SHIFT},     {"ShiftRight", VK_SHIFT},     {"ControlLeft", VK_CONTROL},
    {"ControlRight", VK_ACTION}, {"Numpad5", VK_ACTION},       {"F9", VK_APP1},           {"Numpad7", VK_APP1},
    {"F10", VK_APP2},            {"Numpad9", VK_APP2},         {"Numpad1", VK_APP3},      {"F12", VK_APP4},
    {"Numpad3", VK_APP4},
};

uint32_t virtualKeyFor(const char* code) {
  size_t n = std::strlen(code);
  if (n == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z') return uint32_t(code[3]);
  if (n == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9') return uint32_t(code[5]);
  if (n == 2 && code[0] == 'F' && code[1] >= '1' && code[1] <= '8') return VK_F1 + uint32_t(code[1] - '1');
  for (const CodeKey& k : kCodeKeys) {
    if (std::strcmp(k.code, code) == 0) return k.key;
  }
  return 0;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  uint32_t vk = virtualKeyFor(e->code);
  bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (vk) queueKey(vk, down, e->repeat != 0);
  // Typed text: a single printable character, as the desktop's text input gives.
  if (down && !e->ctrlKey && !e->altKey && !e->metaKey && e->key[0] > 0x20 && e->key[0] < 0x7F && e->key[1] == 0)
    queueChar(uint32_t(e->key[0]));
  // The page must not scroll or leave on the game's keys; the browser keeps the rest.
  return vk != 0 ? EM_TRUE : EM_FALSE;
}

void pointer(double clientX, double clientY, PointerPhase phase) {
  WebState& s = web();
  int32_t x = 0, y = 0;
  bool inside = ks_web_to_screen(clientX, clientY, &x, &y) != 0;
  if (phase == PointerPhase::Down) {
    if (s.stylusDown || !inside) return;
    s.stylusDown = true;
  } else if (!s.stylusDown) {
    return;
  } else if (phase == PointerPhase::Up) {
    s.stylusDown = false;
  }
  queuePointer(x, y, phase);
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  PointerPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerPhase::Down
                       : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerPhase::Up
                                                          : PointerPhase::Move;
  pointer(double(e->clientX), double(e->clientY), phase);
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

// The first finger is the stylus; others are ignored until it lifts.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  WebState& s = web();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (s.touchId >= 0) continue;
      s.touchId = t.identifier;
      pointer(double(t.clientX), double(t.clientY), PointerPhase::Down);
    } else if (t.identifier == s.touchId) {
      bool end = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
      pointer(double(t.clientX), double(t.clientY), end ? PointerPhase::Up : PointerPhase::Move);
      if (end) s.touchId = -1;
    }
  }
  return EM_TRUE;  // no emulated mouse events after a touch
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
  queueActivation(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  // A hidden page is an inactive window: the canvas suspends and the sound pauses.
  queueActivation(!e->hidden);
  return EM_FALSE;
}

// The Gamepad API's axes run from -1 to 1: press beyond half deflection, release below a quarter.
void stickAxis(double value, uint32_t negative, uint32_t positive, uint32_t& held) {
  queueStickKey(value, 0.5, 0.25, negative, positive, held);
}

// The standard mapping's buttons: A, B, X, Y, ..., Start (9), the pad's four arrows (12-15).
constexpr uint32_t kPadKeys[16] = {VK_ACTION, VK_APP3, VK_APP1, VK_APP2, 0, 0, 0, 0,
                                   0,         VK_APP4, 0,       0,       VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};

// The browser announces a pad when it is plugged in or, if it already was, at its first
// press after the page loaded; until then there is nothing to read, and reading the
// pads every pump is a good part of a race frame's script time.
EM_BOOL onGamepadConnection(int type, const EmscriptenGamepadEvent*, void*) {
  WebState& s = web();
  s.padsConnected += type == EMSCRIPTEN_EVENT_GAMEPADCONNECTED ? 1 : -1;
  if (s.padsConnected < 0) s.padsConnected = 0;
  return EM_FALSE;
}

void pollGamepad() {
  WebState& s = web();
  if (s.padsConnected == 0) return;
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  if (emscripten_get_num_gamepads() < 1) return;
  EmscriptenGamepadEvent pad;
  if (emscripten_get_gamepad_status(0, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) return;
  for (int i = 0; i < 16 && i < pad.numButtons; ++i) {
    bool down = pad.digitalButton[i] != 0;
    if (down == s.padButtons[i]) continue;
    s.padButtons[i] = down;
    if (kPadKeys[i]) queueKey(kPadKeys[i], down, false);
  }
  if (pad.numAxes >= 2) {
    stickAxis(pad.axis[0], VK_LEFT, VK_RIGHT, s.stickKeyX);
    stickAxis(pad.axis[1], VK_UP, VK_DOWN, s.stickKeyY);
  }
}

bool available() { return true; }

bool init() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, true, onKey);
  emscripten_set_keyup_callback(window, nullptr, true, onKey);
  emscripten_set_mousedown_callback("#screen", nullptr, true, onMouse);
  emscripten_set_mousemove_callback(window, nullptr, true, onMouse);
  emscripten_set_mouseup_callback(window, nullptr, true, onMouse);
  emscripten_set_touchstart_callback("#screen", nullptr, true, onTouch);
  emscripten_set_touchmove_callback("#screen", nullptr, true, onTouch);
  emscripten_set_touchend_callback("#screen", nullptr, true, onTouch);
  emscripten_set_touchcancel_callback("#screen", nullptr, true, onTouch);
  emscripten_set_focus_callback(window, nullptr, true, onFocus);
  emscripten_set_blur_callback(window, nullptr, true, onFocus);
  emscripten_set_visibilitychange_callback(nullptr, true, onVisibility);
  emscripten_set_gamepadconnected_callback(nullptr, true, onGamepadConnection);
  emscripten_set_gamepaddisconnected_callback(nullptr, true, onGamepadConnection);
  // Pads announced before these callbacks were set.
  WebState& s = web();
  s.padsConnected = 0;
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
    EmscriptenGamepadEvent pad;
    for (int i = 0; i < emscripten_get_num_gamepads(); ++i)
      if (emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected) ++s.padsConnected;
  }
  return true;
}

// Browser events arrive through the callbacks above while the program sleeps; a
// KESTRUNE_SCRIPT journal (laid into the page's tree by whoever drives it) plays here.
void pumpEvents() {
  pollGamepad();
  playInputScript();
}

void waitEvents(int timeoutMs) { threadSleep(uint32_t(timeoutMs > 0 ? timeoutMs : 0)); }

void present() {
  WebState& s = web();
  int32_t width = 0, height = 0;
  captureScreenRgba(s.rgba, width, height);
  if (width <= 0 || height <= 0) return;
  ks_web_show(reinterpret_cast<const uint8_t*>(s.rgba.data()), width, height);
}

void setTitle(WStringView title) { ks_web_title(toUtf8(title).c_str()); }

int messageBox(WStringView text, WStringView caption, uint32_t type, int) {
  int buttons = int(type & 0xF);
  int answer = ks_web_box(toUtf8(text).c_str(), toUtf8(caption).c_str(), buttons);
  return answer;
}

struct WebAudioStream {
  AudioPull pull = nullptr;
  void* context = nullptr;
  std::vector<uint8_t> bytes;
};
WebAudioStream* audioStream = nullptr;  // one output at a time, like the handheld's

void* audioStart(const WaveFormat& format, AudioPull pull, void* context) {
  if (audioStream || (format.bitsPerSample != 8 && format.bitsPerSample != 16)) return nullptr;
  if (!ks_web_audio_open(int(format.samplesPerSec), int(format.channels), int(format.bitsPerSample))) return nullptr;
  audioStream = new WebAudioStream{pull, context, {}};
  return audioStream;
}

void audioStop(void* stream) {
  if (!stream || stream != audioStream) return;
  ks_web_audio_close();
  delete audioStream;
  audioStream = nullptr;
}

const AudioBackend kWebAudio = {"web", audioStart, audioStop};

bool create(BackendOps& ops) {
  ops.init = init;
  ops.pumpEvents = pumpEvents;
  ops.waitEvents = waitEvents;
  ops.present = present;
  ops.setTitle = setTitle;
  ops.messageBox = messageBox;
  ops.audio = &kWebAudio;
  return true;
}

}  // namespace

const BackendDriver webBackendDriver = {"web", available, create};

}  // namespace detail
}  // namespace os

// Called by the page's script node for the next bytes of sound (silence while nothing
// is queued); the pointer stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* ks_web_audio_fill(int bytes) {
  os::detail::WebAudioStream* s = os::detail::audioStream;
  if (!s || bytes <= 0) return nullptr;
  s->bytes.resize(size_t(bytes));
  s->pull(s->context, s->bytes.data(), uint32_t(bytes));
  return s->bytes.data();
}
