// Private to the platform layer: the record of shown frames that KESTRUNE_FRAME_TIMES asks
// for. Each frame the backend shows adds one line: the monotonic clock's time in
// microseconds when it was shown, so a benchmark can read the spacing of the frames the
// player saw, and the game thread's processor time since the previous frame was shown,
// apart from the showing itself, so a benchmark can weigh a frame's work alike on every
// backend (a window, the page's canvas, or none). Off unless the variable names a file;
// off, a frame costs one look at the variable.
#pragma once

namespace os {
namespace detail {

// Around the backend's showing of a frame. UI thread only.
void noteFrameShowing();
void noteFrameShown();

}  // namespace detail
}  // namespace os
