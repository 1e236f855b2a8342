// "fx.lmp": the front end's button cues and the level-up fanfare, with their tones.
#include "tests/support/fx_sound_cues.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(fx_sound_cues, "fx.lmp") { testsupport::addFxSoundCues(lump); }
