// "fx.lmp": the particle textures, the ribbon texture, the decal atlas, and the glow
// textures, gore and cylinder models the effect objects draw.
#include "tests/support/fx_effect_images.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(fx_effect_images, "fx.lmp") {
    testsupport::addFxEffectImages(lump);
    testsupport::addFxEffectObjectAssets(lump);
}
