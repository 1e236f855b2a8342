// "font.lmp": the three permanent fonts, lettered.
#include "tests/support/font_builder.h"
#include "tests/support/sample_lumps.h"

KRUX_SAMPLE_LUMP(fonts, "font.lmp") { testsupport::addLetteredSampleFonts(lump); }
