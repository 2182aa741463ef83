// The race's public face, the one race header the menus and the composition root
// include: the race page (GameCanvas, with the RaceExit operations the menus' version
// overrides) and the race score list the score board reads. What is not named here
// (track, vehicle, camera, ghost, replay, collision grid, section and scenery windows)
// is the race folder's own business.
#pragma once

#include "race/GameCanvas.h"
#include "race/RaceScore.h"
