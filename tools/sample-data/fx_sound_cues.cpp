// "fx.lmp": the button cues, the level-up fanfare and the effects' cues, with their tones.
#include "tests/support/fx_sound_cues.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(fx_sound_cues, "fx.lmp") { testsupport::addFxSoundCues(lump); }
