// The creature classes' lumps (and the town's people's): cube-part models with their variant tables, solid textures and
// plain clips long enough for every marker the classes write; the frost giant's and the
// dragon's (its wound groups, mouth and wound points, the boulder and its breath's cast cue). The umberhulk's three attack
// clips sound a swing (a 660 Hz tone, "hulk_swing.vag") on frame 12; the skeleton's death cue
// sounds a 330 Hz tone ("skeleton_death.vag") from its first frame. The yard's bugbear, gnoll
// and umberhulk are figures whose clips move them as their state asks (figure_rig.h).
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

void addClassEntries(testsupport::LumpBuilder& lump, AssetTable* table) {
    testsupport::addCreatureEntries(lump, table, sampleCreature());
}

// The drow, golem and ghost lumps with their outfit, gear and plate variants.
void addLaterClassEntries(testsupport::LumpBuilder& lump, AssetTable* table) {
    testsupport::addCreatureEntries(lump, table, testsupport::drowGolemLumpDesc(table[0].name, sampleCreature()));
}

// A creature a person can see: a figure of its own height, colour (red low byte) and bulk,
// whose clips move it as their names say.
void addFigureEntries(testsupport::LumpBuilder& lump, AssetTable* table, int height, uint32_t colour, float bulk) {
    testsupport::CreatureLumpDesc d = sampleCreature();
    d.figureHeight = height;
    d.figureColour = colour;
    d.figureBulk = bulk;
    testsupport::addCreatureEntries(lump, table, d);
}

} // namespace

// The three kinds the new game's level holds are seen: a brown bugbear, a yellow gnoll, a
// dark green umberhulk.
KRUX_SAMPLE_LUMP(bugbear, "bugbear.lmp") { addFigureEntries(lump, BugBear::classAssets(), 80, 0xFF2050A0u, 1.2f); }
KRUX_SAMPLE_LUMP(gnoll, "gnoll.lmp") { addFigureEntries(lump, Gnoll::classAssets(), 70, 0xFF30C0D0u, 0.9f); }
KRUX_SAMPLE_LUMP(minotaur, "minotaur.lmp") { addClassEntries(lump, Minotaur::classAssets()); }
KRUX_SAMPLE_LUMP(spider, "spider.lmp") { addClassEntries(lump, Spider::classAssets()); }
KRUX_SAMPLE_LUMP(yeti, "yeti.lmp") { addClassEntries(lump, Yeti::classAssets()); }
KRUX_SAMPLE_LUMP(kobold, "kobold.lmp") {
    testsupport::addCreatureEntries(lump, Kobold::classAssets(), testsupport::koboldLumpDesc(sampleCreature()));
}
KRUX_SAMPLE_LUMP(kobold_shaman, "kshaman.lmp") {
    testsupport::addCreatureEntries(lump, KoboldShaman::classAssets(), testsupport::koboldShamanLumpDesc(sampleCreature()));
}
KRUX_SAMPLE_LUMP(lizardman, "lizardm.lmp") {
    testsupport::addCreatureEntries(lump, Lizardman::classAssets(), testsupport::lizardmanLumpDesc(sampleCreature()));
}
KRUX_SAMPLE_LUMP(fire_elemental, "fireele.lmp") { addClassEntries(lump, FireElemental::classAssets()); }
KRUX_SAMPLE_LUMP(gargoyle, "gargoyle.lmp") {
    testsupport::addCreatureEntries(lump, Gargoyle::classAssets(), testsupport::gargoyleLumpDesc(sampleCreature()));
}
KRUX_SAMPLE_LUMP(skeleton, "skeleton.lmp") {
    testsupport::CreatureLumpDesc d = sampleCreature();
    testsupport::AnmCueDesc death;
    death.length = 30;
    death.names = {"skeleton_death.vag"};
    death.events = {testsupport::AnmSoundEventDesc{0, 0}};
    d.extra["skeleton_death.anm"] = testsupport::buildAnmCue(death);
    d.extra["skeleton_death.vag"] = testsupport::toneWaveItem(testsupport::kSampleSkeletonDeathHertz, 22050, 0.4);
    testsupport::addCreatureEntries(lump, Skeleton::classAssets(), d);
}
KRUX_SAMPLE_LUMP(ambient_rat, "ratsmall.lmp") { addClassEntries(lump, AmbientRat::classAssets()); }
KRUX_SAMPLE_LUMP(giant_rat, "ratgiant.lmp") { addClassEntries(lump, GiantRat::classAssets()); }
KRUX_SAMPLE_LUMP(lilvarra, "lilvarra.lmp") {
    testsupport::addCreatureEntries(lump, Lroderora::classAssets(), testsupport::lilvarraLumpDesc());
}
KRUX_SAMPLE_LUMP(eldrith, "eldrith.lmp") {
    testsupport::addCreatureEntries(lump, Eldrith::classAssets(), testsupport::eldrithLumpDesc());
}
KRUX_SAMPLE_LUMP(mtlcrate, "mtlcrate.lmp") { lump = testsupport::mtlcrateLump(); }
// The lizard king in his hall: a tall, broad, green-gold figure.
KRUX_SAMPLE_LUMP(sessth, "sessth.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::sessthLumpDesc();
    d.figureHeight = 110;
    d.figureColour = 0xFF30A070u;
    d.figureBulk = 1.5f;
    testsupport::addCreatureEntries(lump, Sessth::classAssets(), d);
}
KRUX_SAMPLE_LUMP(slime, "slime.lmp") { addClassEntries(lump, Slime::classAssets()); }
// The floating eye in its lair: a squat, wide, rose figure.
KRUX_SAMPLE_LUMP(beholder, "beholder.lmp") {
    testsupport::CreatureLumpDesc d = testsupport::beholderLumpDesc(sampleCreature());
    d.figureHeight = 70;
    d.figureColour = 0xFF8060D0u;
    d.figureBulk = 2.2f;
    testsupport::addCreatureEntries(lump, Beholder::classAssets(), d);
}
KRUX_SAMPLE_LUMP(bulette, "bulette.lmp") { addClassEntries(lump, Bulette::classAssets()); }
KRUX_SAMPLE_LUMP(cat, "cat.lmp") { addClassEntries(lump, Cat::classAssets()); }
KRUX_SAMPLE_LUMP(gel_cube, "cube.lmp") {
    // Its five sounds: short tones of their own pitches.
    testsupport::CreatureLumpDesc d = sampleCreature();
    const std::pair<const char*, double> sounds[] = {{"cube_move.vag", 180.0}, {"cube_strike1.vag", 240.0},
                                                     {"cube_struck.vag", 300.0}, {"cube_death.vag", 150.0},
                                                     {"cube_projhit.vag", 520.0}};
    for (const auto& [name, hertz] : sounds) d.extra[name] = testsupport::toneWaveItem(hertz, 22050, 0.2);
    testsupport::addCreatureEntries(lump, GelCube::classAssets(), d);
}
KRUX_SAMPLE_LUMP(displacer_beast, "dbeast.lmp") {
    // Its phase cues beside the class's rows.
    testsupport::CreatureLumpDesc d = sampleCreature();
    testsupport::AnmCueDesc cue;
    cue.length = 30;
    d.extra["phase_in.anm"] = testsupport::buildAnmCue(cue);
    d.extra["phase_out.anm"] = testsupport::buildAnmCue(cue);
    testsupport::addCreatureEntries(lump, DisplacerBeast::classAssets(), d);
}
KRUX_SAMPLE_LUMP(town_female, "twoman1.lmp") { addClassEntries(lump, TownFemale1::classAssets()); }
KRUX_SAMPLE_LUMP(town_male, "tman1.lmp") { addClassEntries(lump, TownMale1::classAssets()); }
KRUX_SAMPLE_LUMP(town_guard, "watchmen.lmp") { addClassEntries(lump, Guard::classAssets()); }
KRUX_SAMPLE_LUMP(bartender, "bartend.lmp") {
    static AssetTable rows[] = {assetLumpRow("bartend.lmp"),
                                {"bartender.vif", {nullptr}}, {"bartender.tex", {nullptr}},
                                {"lowbartender.vif", {nullptr}}, {"lowbartender.tex", {nullptr}},
                                {"idle1.anm", {nullptr}}, {"walk.anm", {nullptr}}, {nullptr, {nullptr}}};
    addClassEntries(lump, rows);
}
KRUX_SAMPLE_LUMP(ogre, "ogre.lmp") {
    testsupport::CreatureLumpDesc d = sampleCreature();
    d.attachments = {testsupport::VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 50}}};  // its hand
    testsupport::addCreatureEntries(lump, Ogre::classAssets(), d);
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
    d.figureHeight = 100;
    d.figureColour = 0xFF305020u;
    d.figureBulk = 1.4f;
    testsupport::addCreatureEntries(lump, Umberhulk::classAssets(), d);
}
KRUX_SAMPLE_LUMP(frost_giant, "fgiant.lmp") {
    testsupport::addCreatureEntries(lump, FrostGiant::classAssets(), testsupport::frostGiantLumpDesc(sampleCreature()));
}
KRUX_SAMPLE_LUMP(dragon, "dragon.lmp") {
    testsupport::addCreatureEntries(lump, Dragon::classAssets(), testsupport::dragonLumpDesc(sampleCreature()));
}
KRUX_SAMPLE_LUMP(drow_female, "drow_f.lmp") { addLaterClassEntries(lump, DrowFemale::classAssets()); }
KRUX_SAMPLE_LUMP(drow_male, "drow_m.lmp") { addLaterClassEntries(lump, DrowMale::classAssets()); }
KRUX_SAMPLE_LUMP(drow_rider, "drow_r.lmp") { addLaterClassEntries(lump, DrowRider::classAssets()); }
KRUX_SAMPLE_LUMP(black_steel_golem, "g_bsteel.lmp") { addLaterClassEntries(lump, BlackSteelGolem::classAssets()); }
KRUX_SAMPLE_LUMP(brass_golem, "g_brass.lmp") { addLaterClassEntries(lump, BrassGolem::classAssets()); }
KRUX_SAMPLE_LUMP(bronze_golem, "g_bronze.lmp") { addLaterClassEntries(lump, BronzeGolem::classAssets()); }
KRUX_SAMPLE_LUMP(onyx_golem, "g_onyx.lmp") { addLaterClassEntries(lump, OnyxGolem::classAssets()); }
KRUX_SAMPLE_LUMP(steel_golem, "g_steel.lmp") { addLaterClassEntries(lump, SteelGolem::classAssets()); }
KRUX_SAMPLE_LUMP(ghost_male, "gtman1.lmp") { addLaterClassEntries(lump, GhostMale::classAssets()); }
