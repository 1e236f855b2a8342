/*
 * Builds one clip and stores the same bytes under two names, followed by the tone it names.
 */
#include "tests/support/sounding_lump.h"

#include "tests/support/anm_cue_builder.h"
#include "tests/support/wave_item_builder.h"

namespace testsupport {

LumpBuilder soundingClipLump(const std::string& stem, double seconds) {
    AnmCueDesc clip;
    clip.length = 90;
    clip.names = {stem + ".vag"};
    // Two events: a default one and one at frame 45, halfway through the 90-frame clip.
    clip.events = {AnmSoundEventDesc{}, AnmSoundEventDesc{45, 0}};
    const std::vector<uint8_t> bytes = buildAnmCue(clip);
    LumpBuilder lump;
    lump.add(stem + "_a.anm", bytes).add(stem + "_b.anm", bytes).add(stem + ".vag", toneWaveItem(440.0, 22050, seconds));
    return lump;
}

} // namespace testsupport
