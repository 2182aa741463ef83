// The race's public face, the one race header the menus and the composition root
// include: the race page as a canvas (made by makeRaceCanvas, its race built by the
// canvas's start slot), the prompts its maker shows for it, the race score list the score
// board reads, the one race time format every place shows, and what the vehicle and
// track pages show (a vehicle's handling, the best on a track). The page's class (GameCanvas) and everything it is built from
// (track, vehicle, camera, ghost, replay, collision grid, section and scenery windows)
// are the race folder's own business.
#pragma once

#include <memory>

#include "race/RacePrompts.h"
#include "race/RaceScore.h"
#include "race/RaceTime.h"
#include "race/TrackRecord.h"
#include "race/VehicleHandling.h"

class Application;
class Canvas;

// A new race page of the application (the caller owns it, as the application owns the
// canvases it creates); its prompts go to prompts, or to system message boxes when null.
Canvas* makeRaceCanvas(Application& application, bool backBuffer, std::unique_ptr<RacePrompts> prompts);
