// The backend table: each backend (sdl, headless) fills one record of entry points;
// the core picks one at start-up from KESTRUNE_BACKEND, or sdl when a display exists
// and headless otherwise, and never includes a backend's internals.
#pragma once

namespace os {

// Name of the active backend ("sdl" or "headless"); picks it on first use.
const char* backendName();
bool backendIsHeadless();

// The program's first picture is drawn: a desktop window that a relaunched instance keeps
// hidden until then (so its predecessor's window stays in view, with no empty window
// between the two) appears now, showing it. Nothing happens on later calls or headless.
void revealHostWindow();

}  // namespace os
