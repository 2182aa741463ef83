// Which picture and model set the game reads: the handheld's files, or the desktop set
// (larger textures, shaped vehicles) that lies in a folder named "desktop" beside them,
// "scenes\Alberta\track.jpg" -> "scenes\Alberta\desktop\track.jpg". The set is chosen
// once at start-up from the screen size; a desktop file that is missing falls back to
// the handheld one, so the set may cover only part of the content.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Text.h"

// True for screens larger than any handheld the pages were designed for (the biggest
// are 480 x 640 and 800 x 480): wider than 800 or taller than 640.
bool screenWantsDesktopSet(int width, int height);

void setDesktopSetActive(bool active);
bool desktopSetActive();

// The desktop set's name for a file: "desktop" inserted before the last path component,
// with the separator the path already uses ('\' when it has none).
os::WString desktopSetPath(os::WStringView path);

// loadResource for pictures and models: with the desktop set active, its file when there
// is one, else the handheld file.
bool loadSetResource(os::WStringView path, std::vector<uint8_t>& out);
