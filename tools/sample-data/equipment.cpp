// "equipmnt.lmp": a model and a texture for every row of the equipment model table (items in
// the world, thrown loot, racks' weapons, the weapons in the heroes' hands), shaped and
// coloured by what each name says, and the meteor's boulder.
#include "tests/support/prop_models.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(equipment, "equipmnt.lmp") { testsupport::addItemModels(lump); }
