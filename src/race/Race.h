// The race's public face, the one race header the menus and the composition root
// include: the race page (GameCanvas, with the RaceExit operations the menus' version
// overrides), the race score list the score board reads, and what the vehicle and
// track pages show (a vehicle's handling, the best on a track). What is not named here
// (track, vehicle, camera, ghost, replay, collision grid, section and scenery windows)
// is the race folder's own business.
#pragma once

#include "race/GameCanvas.h"
#include "race/RaceScore.h"
#include "race/TrackRecord.h"
#include "race/VehicleHandling.h"
