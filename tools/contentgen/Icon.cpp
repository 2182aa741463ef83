// The desktop icon: a rounded tile of the title page's night landscape with a snow racer
// crossing the snowfield, painted once at 256 px with the game's own painters and
// box-filtered down to the sizes of the hicolor icon theme (PNG with alpha). Small sizes
// lose the stars and the racer's details; the silhouette and colours still read.
#include <algorithm>
#include <cstdio>

#include "Content.h"
#include "Style.h"

namespace {

const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

Raster iconTile() {
  const int n = 256;
  Raster scene(n, n);
  LandscapeParams p;
  p.seed = 7;  // the cover's sky
  p.horizon = 0.5f;
  p.mountainHeight = 0.24f;
  paintLandscape(scene, p);
  paintSnowflake(scene, 196, 52, 26, 5, rgb(pal::Snow, 0.9f));
  paintRacer(scene, 26, 150, 3.1f, pal::Orange);

  Raster tile(n, n);
  const float margin = 8, radius = 44;
  tile.fillRoundRect(margin, margin, n - 2 * margin, n - 2 * margin, radius, [&](float x, float y) {
    return scene.at(std::min(n - 1, int(x)), std::min(n - 1, int(y)));
  });
  tile.strokeRoundRect(margin + 3, margin + 3, n - 2 * margin - 6, n - 2 * margin - 6, radius - 3, 6,
                       rgb(pal::Ice, 0.9f));
  return tile;
}

}  // namespace

bool makeIcons(Content& c) {
  const Raster tile = iconTile();
  for (int size : kIconSizes) {
    char path[64];
    std::snprintf(path, sizeof path, "icons/hicolor/%dx%d/apps/kestrune.png", size, size);
    c.desktop[path] = encodePng(size == 256 ? tile : tile.scaled(size, size), true);
  }
  return true;
}
