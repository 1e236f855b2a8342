// The HUD's pictures ("hud.lmp"), its indicator icons ("icons.lmp"), the cursors and scroll
// arrows ("add_texture.lmp"), the gold coin and the window frame ("inventry.lmp"); the main
// menu's pictures and fonts ("frontend.lmp") and the controller screens' pictures of play
// ("config.lmp").
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(hud_textures, "hud.lmp") { testsupport::addHudTextures(lump, true); }
KRUX_SAMPLE_LUMP(icon_textures, "icons.lmp") { testsupport::addIconTextures(lump); }
KRUX_SAMPLE_LUMP(add_textures, "add_texture.lmp") { testsupport::addAddTextures(lump); }
KRUX_SAMPLE_LUMP(inventory_textures, "inventry.lmp") { testsupport::addInventoryTextures(lump, true); }
KRUX_SAMPLE_LUMP(front_end_menu, "frontend.lmp") { testsupport::addFrontEndMenuTextures(lump, true); }
KRUX_SAMPLE_LUMP(config_pictures, "config.lmp") { testsupport::addConfigPictures(lump); }
