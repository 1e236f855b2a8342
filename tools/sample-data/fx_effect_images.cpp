// "fx.lmp": the particle textures, the ribbon texture and the decal atlas.
#include "tests/support/fx_effect_images.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(fx_effect_images, "fx.lmp") { testsupport::addFxEffectImages(lump); }
