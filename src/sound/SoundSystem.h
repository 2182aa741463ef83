// The sound subsystem's public face, the one sound header other folders include: the
// mixer (theMixer) with its music and sample voices, the sound objects it plays (waves
// and MOD music), the page's sound cache, the output quality chosen at start-up and the
// menus' song carried between page runs. What
// is not named here (the MOD file layout, the sound file reads, the wave-out device) is
// the sound folder's own business.
#pragma once

#include "sound/AudioQuality.h"
#include "sound/Mixer.h"
#include "sound/Sound.h"
#include "sound/SoundCache.h"
#include "sound/SongHandover.h"
