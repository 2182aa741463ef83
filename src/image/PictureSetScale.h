// How many times larger a loaded picture is than the handheld's picture of the same name:
// 2 or 4 when it came from the desktop set, else 1. For the few pictures the game lays out
// by their pixel size (the race's sky), which must keep the handheld's layout on a
// monitor and only look sharper. Decodes the handheld file once to compare.
#pragma once

#include "image/Image.h"
#include "platform/Text.h"

int pictureSetScale(const os::WString& path, const Image& loaded);
