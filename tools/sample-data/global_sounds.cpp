// "globsnd.lmp": the samples the game plays without a cue (the fire circle's burning loop).
#include "tests/support/fx_sound_cues.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(global_sounds, "globsnd.lmp") { testsupport::addGlobalSounds(lump); }
