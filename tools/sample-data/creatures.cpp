// The creature classes' lumps (and the town's people's): cube-part models with their variant tables, solid textures and
// plain clips long enough for every marker the classes write; the frost giant's and the
// dragon's (its wound groups, mouth and wound points, the boulder and its breath's cast cue). The umberhulk's three attack
// clips sound a swing (a 660 Hz tone, "hulk_swing.vag") on frame 12; the skeleton's death cue
// sounds a 330 Hz tone ("skeleton_death.vag") from its first frame. The classes but the bosses
// are figures of their own height, colour and bulk, whose clips move them as their state asks
// (figure_rig.h).
#include "creatures/ambient_rat.h"
#include "creatures/beholder.h"
#include "creatures/bugbear.h"
#include "creatures/bulette.h"
#include "creatures/fire_elemental.h"
#include "creatures/gargoyle.h"
#include "creatures/cat.h"
#include "creatures/displacer_beast.h"
#include "creatures/dragon.h"
#include "creatures/frost_giant.h"
#include "creatures/gel_cube.h"
#include "creatures/drow_female.h"
#include "creatures/drow_male.h"
#include "creatures/drow_rider.h"
#include "creatures/ghost_male.h"
#include "creatures/golems.h"
#include "creatures/eldrith.h"
#include "creatures/giant_rat.h"
#include "creatures/gnoll.h"
#include "creatures/kobold.h"
#include "creatures/kobold_shaman.h"
#include "creatures/lizardman.h"
#include "creatures/lroderora.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/sessth.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/spider.h"
#include "creatures/town_guard.h"
#include "creatures/townsfolk.h"
#include "creatures/umberhulk.h"
#include "creatures/yeti.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/wave_item_builder.h"

namespace {

testsupport::CreatureLumpDesc sampleCreature() {
    testsupport::CreatureLumpDesc d;
    d.hiddenMask = ~uint64_t(1);  // optional parts show only through the variants
    d.clipLengths = {{"death.anm", 240}, {"death2.anm", 120}, {"atack2.anm", 120},
                     {"throw.anm", 180},  {"yeti_throw.anm", 90}};
    return d;
}

testsupport::CreatureLumpDesc asFigure(testsupport::CreatureLumpDesc d, int height, uint32_t colour, float bulk) {
    d.figureHeight = height;
    d.figureColour = colour;
    d.figureBulk = bulk;
    return d;
}

// A class seen as a figure of its own height, colour (red in the low byte) and bulk, whose
// clips move it as their names say.
void addClassEntries(testsupport::LumpBuilder& lump, AssetTable* table, int height, uint32_t colour, float bulk) {
    testsupport::addCreatureEntries(lump, table, asFigure(sampleCreature(), height, colour, bulk));
}

// The drow, golem and ghost lumps with their outfit, gear and plate variants, each a figure.
void addLaterClassEntries(testsupport::LumpBuilder& lump, AssetTable* table, int height, uint32_t colour, float bulk) {
    testsupport::addCreatureEntries(lump, table,
                                    asFigure(testsupport::drowGolemLumpDesc(table[0].name, sampleCreature()), height, colour, bulk));
}

} // namespace

// The three kinds the new game's level holds are seen: a brown bugbear, a yellow gnoll, a
// dark green umberhulk.
KRUX_SAMPLE_LUMP(bugbear, "bugbear.lmp") { addClassEntries(lump, BugBear::classAssets(), 80, 0xFF2050A0u, 1.2f); }
KRUX_SAMPLE_LUMP(gnoll, "gnoll.lmp") { addClassEntries(lump, Gnoll::classAssets(), 70, 0xFF30C0D0u, 0.9f); }
KRUX_SAMPLE_LUMP(minotaur, "minotaur.lmp") { addClassEntries(lump, Minotaur::classAssets(), 95, 0xFF1E3C96u, 1.3f); }
KRUX_SAMPLE_LUMP(spider, "spider.lmp") { addClassEntries(lump, Spider::classAssets(), 30, 0xFF5A2846u, 1.8f); }
KRUX_SAMPLE_LUMP(yeti, "yeti.lmp") { addClassEntries(lump, Yeti::classAssets(), 90, 0xFFF0E6E6u, 1.3f); }
KRUX_SAMPLE_LUMP(kobold, "kobold.lmp") {
    testsupport::addCreatureEntries(lump, Kobold::classAssets(),
                                    asFigure(testsupport::koboldLumpDesc(sampleCreature()), 45, 0xFF285AC8u, 0.8f));
}
// The creatures' room ("beasts") shows these as figures, each of its own size and colour: a
// magenta kobold shaman, a green lizardman, an orange fire elemental, a purple gargoyle.
KRUX_SAMPLE_LUMP(kobold_shaman, "kshaman.lmp") {
    testsupport::addCreatureEntries(lump, KoboldShaman::classAssets(),
                                    asFigure(testsupport::koboldShamanLumpDesc(sampleCreature()), 50, 0xFFAA1EF0u, 0.9f));
}
KRUX_SAMPLE_LUMP(lizardman, "lizardm.lmp") {
    testsupport::addCreatureEntries(lump, Lizardman::classAssets(),
                                    asFigure(testsupport::lizardmanLumpDesc(sampleCreature()), 75, 0xFF28C81Eu, 1.0f));
}
KRUX_SAMPLE_LUMP(fire_elemental, "fireele.lmp") { addClassEntries(lump, FireElemental::classAssets(), 80, 0xFF148CFFu, 1.1f); }
KRUX_SAMPLE_LUMP(gargoyle, "gargoyle.lmp") {
    testsupport::addCreatureEntries(lump, Gargoyle::classAssets(),
                                    asFigure(testsupport::gargoyleLumpDesc(sampleCreature()), 60, 0xFFE63296u, 1.2f));
}
KRUX_SAMPLE_LUMP(skeleton, "skeleton.lmp") {
    testsupport::CreatureLumpDesc d = sampleCreature();
    testsupport::AnmCueDesc death;
    death.length = 30;
    death.names = {"skeleton_death.vag"};
    death.events = {testsupport::AnmSoundEventDesc{0, 0}};
    d.extra["skeleton_death.anm"] = testsupport::buildAnmCue(death);
    d.extra["skeleton_death.vag"] = testsupport::toneWaveItem(testsupport::kSampleSkeletonDeathHertz, 22050, 0.4);
    testsupport::addCreatureEntries(lump, Skeleton::classAssets(), asFigure(d, 72, 0xFFB4D7E1u, 0.7f));
}
KRUX_SAMPLE_LUMP(ambient_rat, "ratsmall.lmp") { addClassEntries(lump, AmbientRat::classAssets(), 16, 0xFF505A6Eu, 0.8f); }
KRUX_SAMPLE_LUMP(giant_rat, "ratgiant.lmp") { addClassEntries(lump, GiantRat::classAssets(), 30, 0xFF325078u, 1.2f); }
KRUX_SAMPLE_LUMP(lilvarra, "lilvarra.lmp") {
    // A slight purple figure, the sorceress seen in her arena ("mine").
    testsupport::addCreatureEntries(lump, Lroderora::classAssets(),
                                    asFigure(testsupport::lilvarraLumpDesc(), 70, 0xFFB03090u, 0.8f));
}
KRUX_SAMPLE_LUMP(eldrith, "eldrith.lmp") {
    // A broad gold-armoured figure, seen in her arena ("arena").
    testsupport::addCreatureEntries(lump, Eldrith::classAssets(),
                                    asFigure(testsupport::eldrithLumpDesc(), 76, 0xFF30A8D0u, 1.3f));
}
KRUX_SAMPLE_LUMP(mtlcrate, "mtlcrate.lmp") { lump = testsupport::mtlcrateLump(); }
// The lizard king in his hall: a tall, broad, green-gold figure.
KRUX_SAMPLE_LUMP(sessth, "sessth.lmp") {
    testsupport::addCreatureEntries(lump, Sessth::classAssets(),
                                    asFigure(testsupport::sessthLumpDesc(), 110, 0xFF30A070u, 1.5f));
}
KRUX_SAMPLE_LUMP(slime, "slime.lmp") { addClassEntries(lump, Slime::classAssets(), 24, 0xFF3CE678u, 1.8f); }
// The floating eye in its lair: a squat, wide, rose figure.
KRUX_SAMPLE_LUMP(beholder, "beholder.lmp") {
    testsupport::addCreatureEntries(lump, Beholder::classAssets(),
                                    asFigure(testsupport::beholderLumpDesc(sampleCreature()), 70, 0xFF8060D0u, 2.2f));
}
// A teal bulette, low and broad.
KRUX_SAMPLE_LUMP(bulette, "bulette.lmp") { addClassEntries(lump, Bulette::classAssets(), 50, 0xFF96AA14u, 1.6f); }
KRUX_SAMPLE_LUMP(cat, "cat.lmp") { addClassEntries(lump, Cat::classAssets(), 20, 0xFF3C8CDCu, 0.7f); }
KRUX_SAMPLE_LUMP(gel_cube, "cube.lmp") {
    // Its five sounds: short tones of their own pitches.
    testsupport::CreatureLumpDesc d = sampleCreature();
    const std::pair<const char*, double> sounds[] = {{"cube_move.vag", 180.0}, {"cube_strike1.vag", 240.0},
                                                     {"cube_struck.vag", 300.0}, {"cube_death.vag", 150.0},
                                                     {"cube_projhit.vag", 520.0}};
    for (const auto& [name, hertz] : sounds) d.extra[name] = testsupport::toneWaveItem(hertz, 22050, 0.2);
    testsupport::addCreatureEntries(lump, GelCube::classAssets(), asFigure(d, 60, 0xFFC8DC50u, 2.0f));
}
KRUX_SAMPLE_LUMP(displacer_beast, "dbeast.lmp") {
    // Its phase cues beside the class's rows.
    testsupport::CreatureLumpDesc d = sampleCreature();
    testsupport::AnmCueDesc cue;
    cue.length = 30;
    d.extra["phase_in.anm"] = testsupport::buildAnmCue(cue);
    d.extra["phase_out.anm"] = testsupport::buildAnmCue(cue);
    testsupport::addCreatureEntries(lump, DisplacerBeast::classAssets(), asFigure(d, 55, 0xFF8C2850u, 1.5f));
}
KRUX_SAMPLE_LUMP(town_female, "twoman1.lmp") { addClassEntries(lump, TownFemale1::classAssets(), 66, 0xFF7850C8u, 0.9f); }
KRUX_SAMPLE_LUMP(town_male, "tman1.lmp") { addClassEntries(lump, TownMale1::classAssets(), 70, 0xFFAA785Au, 1.0f); }
KRUX_SAMPLE_LUMP(town_guard, "watchmen.lmp") { addClassEntries(lump, Guard::classAssets(), 74, 0xFFA09696u, 1.1f); }
KRUX_SAMPLE_LUMP(bartender, "bartend.lmp") {
    static AssetTable rows[] = {assetLumpRow("bartend.lmp"),
                                {"bartender.vif", {nullptr}}, {"bartender.tex", {nullptr}},
                                {"lowbartender.vif", {nullptr}}, {"lowbartender.tex", {nullptr}},
                                {"idle1.anm", {nullptr}}, {"walk.anm", {nullptr}}, {nullptr, {nullptr}}};
    addClassEntries(lump, rows, 70, 0xFF466E96u, 1.2f);
}
KRUX_SAMPLE_LUMP(ogre, "ogre.lmp") {
    testsupport::CreatureLumpDesc d = sampleCreature();
    d.attachments = {testsupport::VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 50}}};  // its hand
    testsupport::addCreatureEntries(lump, Ogre::classAssets(), asFigure(d, 100, 0xFF3C7882u, 1.5f));
}
KRUX_SAMPLE_LUMP(umberhulk, "uhulk.lmp") {
    testsupport::CreatureLumpDesc d = sampleCreature();
    for (const char* attack : {"hulk_attack1.anm", "hulk_attack2.anm", "hulk_attack3.anm"}) {
        testsupport::AnmCueDesc clip;
        clip.length = 60;
        clip.names = {"hulk_swing.vag"};
        clip.events = {testsupport::AnmSoundEventDesc{testsupport::kSampleHulkSwingFrame, 0}};
        d.clips[attack] = clip;
    }
    d.extra["hulk_swing.vag"] = testsupport::toneWaveItem(testsupport::kSampleHulkSwingHertz, 22050, 0.25);
    testsupport::addCreatureEntries(lump, Umberhulk::classAssets(), asFigure(d, 100, 0xFF305020u, 1.4f));
}
KRUX_SAMPLE_LUMP(frost_giant, "fgiant.lmp") {
    // A pale ice-blue giant, the tallest figure.
    testsupport::addCreatureEntries(lump, FrostGiant::classAssets(),
                                    asFigure(testsupport::frostGiantLumpDesc(sampleCreature()), 120, 0xFFFFEBC8u, 1.6f));
}
KRUX_SAMPLE_LUMP(dragon, "dragon.lmp") {
    // A huge deep-blue figure, the ice dragon seen in his arena ("icecave").
    testsupport::addCreatureEntries(lump, Dragon::classAssets(),
                                    asFigure(testsupport::dragonLumpDesc(sampleCreature()), 200, 0xFFC05030u, 3.0f));
}
KRUX_SAMPLE_LUMP(drow_female, "drow_f.lmp") { addLaterClassEntries(lump, DrowFemale::classAssets(), 68, 0xFFAA648Cu, 0.9f); }
KRUX_SAMPLE_LUMP(drow_male, "drow_m.lmp") { addLaterClassEntries(lump, DrowMale::classAssets(), 70, 0xFF82465Au, 1.0f); }
KRUX_SAMPLE_LUMP(drow_rider, "drow_r.lmp") { addLaterClassEntries(lump, DrowRider::classAssets(), 85, 0xFF6E3C6Eu, 1.4f); }
KRUX_SAMPLE_LUMP(black_steel_golem, "g_bsteel.lmp") { addLaterClassEntries(lump, BlackSteelGolem::classAssets(), 100, 0xFF50463Cu, 1.5f); }
KRUX_SAMPLE_LUMP(brass_golem, "g_brass.lmp") { addLaterClassEntries(lump, BrassGolem::classAssets(), 96, 0xFF3CA0C8u, 1.4f); }
KRUX_SAMPLE_LUMP(bronze_golem, "g_bronze.lmp") { addLaterClassEntries(lump, BronzeGolem::classAssets(), 96, 0xFF326EB4u, 1.4f); }
KRUX_SAMPLE_LUMP(onyx_golem, "g_onyx.lmp") { addLaterClassEntries(lump, OnyxGolem::classAssets(), 104, 0xFF463246u, 1.5f); }
KRUX_SAMPLE_LUMP(steel_golem, "g_steel.lmp") { addLaterClassEntries(lump, SteelGolem::classAssets(), 100, 0xFFB4AAA0u, 1.5f); }
KRUX_SAMPLE_LUMP(ghost_male, "gtman1.lmp") { addLaterClassEntries(lump, GhostMale::classAssets(), 70, 0xFFFFDCC8u, 1.0f); }
