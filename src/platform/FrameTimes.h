// Private to the platform layer: the record of shown frames that KESTRUNE_FRAME_TIMES asks
// for. Each frame the backend shows adds one line, the monotonic clock's time in
// microseconds when it was shown, so a benchmark can read the spacing of the frames the
// player saw. Off (and costless) unless the variable names a file.
#pragma once

namespace os {
namespace detail {

// Notes that the backend has just shown a frame. UI thread only.
void noteFrameShown();

}  // namespace detail
}  // namespace os
