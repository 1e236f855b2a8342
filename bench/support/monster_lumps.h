/*
 * Writes a scratch installation's monster class lumps from one table that pairs each lump's file
 * name with its class's asset table and the lump description it is built from. Most classes share
 * one base description, while some take an adjusted copy or a description that a class helper
 * derives from that base. writeMonsterClassLumps walks the table, optionally points every ".vif"
 * asset at one drawable skinned box, builds each lump and writes it into root's res directory.
 * That directory must already exist, since the files are only opened there, not created along
 * their path.
 */
#pragma once
// Shared by the monster benchmarks: the class lumps of the monster mix written under res/ of a
// scratch installation. New monster classes join the table here so every mix sees them.
#include "creatures/ambient_rat.h"
#include "creatures/beholder.h"
#include "creatures/bugbear.h"
#include "creatures/bulette.h"
#include "creatures/cat.h"
#include "creatures/displacer_beast.h"
#include "creatures/fire_elemental.h"
#include "creatures/gargoyle.h"
#include "creatures/gas_spore.h"
#include "creatures/gel_cube.h"
#include "creatures/dragon.h"
#include "creatures/frost_giant.h"
#include "creatures/drow_female.h"
#include "creatures/drow_male.h"
#include "creatures/drow_rider.h"
#include "creatures/ghost_male.h"
#include "creatures/golems.h"
#include "creatures/giant_rat.h"
#include "creatures/gnoll.h"
#include "creatures/karne.h"
#include "creatures/kobold.h"
#include "creatures/kobold_shaman.h"
#include "creatures/lizardman.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/orb.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/spider.h"
#include "creatures/thief.h"
#include "creatures/umberhulk.h"
#include "creatures/wisp.h"
#include "creatures/wolf.h"
#include "creatures/yeti.h"
#include "creatures/zombie.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/vif_builder.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace benchsupport {

// Writes each class lump. With `drawableModels`, every model is a skinned box with strips (the
// builder's default models are boxes without geometry, which draw nothing).
inline void writeMonsterClassLumps(const std::filesystem::path& root, bool drawableModels) {
    using testsupport::CreatureLumpDesc;
    using testsupport::VifAttachment;
    // The base every class description starts from; the copies and helper-made descriptions below
    // are taken only after all of its fields are set, so they inherit them.
    CreatureLumpDesc desc;
    // Every bit of the mask is set except the lowest one.
    desc.hiddenMask = ~uint64_t(1);
    // Clip lengths given by animation name; a name not listed here is left to the builder.
    desc.clipLengths = {{"death.anm", 240},
                        {"death2.anm", 120},
                        {"atack2.anm", 120},
                        {"throw.anm", 180},
                        {"yeti_throw.anm", 90}};
    // Derived after the base is complete: made any earlier, it would miss the hidden mask and clip
    // lengths.
    const CreatureLumpDesc beholder = testsupport::beholderLumpDesc(desc);
    // A separate copy, so the attachment below reaches only the ogre's lump and none of the
    // classes that use the shared base.
    CreatureLumpDesc ogre = desc;
    // Twelve values: nine set out as an identity 3 x 3, then 10, 0 and 50.
    ogre.attachments = {VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 50}}}; // its hand
    const CreatureLumpDesc giant = testsupport::frostGiantLumpDesc(desc);
    const CreatureLumpDesc dragon = testsupport::dragonLumpDesc(desc);
    const CreatureLumpDesc kobold = testsupport::koboldLumpDesc(desc);
    const CreatureLumpDesc shaman = testsupport::koboldShamanLumpDesc(desc);
    const CreatureLumpDesc lizard = testsupport::lizardmanLumpDesc(desc);
    const CreatureLumpDesc gargoyle = testsupport::gargoyleLumpDesc(desc);
    // One row per lump written; the row order only decides the order the files are written in, and
    // each row's description is its own copy.
    const struct {
        const char* lump;
        // Walked from its second row up to the first row whose name is null.
        AssetTable* table;
        CreatureLumpDesc desc;
    } classes[] = {{"bugbear.lmp", BugBear::classAssets(), desc},
                   {"gnoll.lmp", Gnoll::classAssets(), desc},
                   {"uhulk.lmp", Umberhulk::classAssets(), desc},
                   {"minotaur.lmp", Minotaur::classAssets(), desc},
                   {"ogre.lmp", Ogre::classAssets(), ogre},
                   {"yeti.lmp", Yeti::classAssets(), desc},
                   {"skeleton.lmp", Skeleton::classAssets(), desc},
                   {"slime.lmp", Slime::classAssets(), desc},
                   {"spider.lmp", Spider::classAssets(), desc},
                   {"ratsmall.lmp", AmbientRat::classAssets(), desc},
                   {"ratgiant.lmp", GiantRat::classAssets(), desc},
                   {"cube.lmp", GelCube::classAssets(), desc},
                   {"dbeast.lmp", DisplacerBeast::classAssets(), desc},
                   {"cat.lmp", Cat::classAssets(), desc},
                   {"fgiant.lmp", FrostGiant::classAssets(), giant},
                   {"dragon.lmp", Dragon::classAssets(), dragon},
                   {"bulette.lmp", Bulette::classAssets(), desc},
                   {"drow_f.lmp", DrowFemale::classAssets(), testsupport::drowGolemLumpDesc("drow_f.lmp", desc)},
                   {"drow_m.lmp", DrowMale::classAssets(), testsupport::drowGolemLumpDesc("drow_m.lmp", desc)},
                   {"drow_r.lmp", DrowRider::classAssets(), testsupport::drowGolemLumpDesc("drow_r.lmp", desc)},
                   {"g_bsteel.lmp", BlackSteelGolem::classAssets(), testsupport::drowGolemLumpDesc("g_bsteel.lmp", desc)},
                   {"g_brass.lmp", BrassGolem::classAssets(), testsupport::drowGolemLumpDesc("g_brass.lmp", desc)},
                   {"g_bronze.lmp", BronzeGolem::classAssets(), testsupport::drowGolemLumpDesc("g_bronze.lmp", desc)},
                   {"g_onyx.lmp", OnyxGolem::classAssets(), testsupport::drowGolemLumpDesc("g_onyx.lmp", desc)},
                   {"g_steel.lmp", SteelGolem::classAssets(), testsupport::drowGolemLumpDesc("g_steel.lmp", desc)},
                   {"gtman1.lmp", GhostMale::classAssets(), testsupport::drowGolemLumpDesc("gtman1.lmp", desc)},
                   {"kobold.lmp", Kobold::classAssets(), kobold},
                   {"kshaman.lmp", KoboldShaman::classAssets(), shaman},
                   {"lizardm.lmp", Lizardman::classAssets(), lizard},
                   {"fireele.lmp", FireElemental::classAssets(), desc},
                   {"gargoyle.lmp", Gargoyle::classAssets(), gargoyle},
                   {"beholder.lmp", Beholder::classAssets(), beholder},
                   {"thief.lmp", Thief::classAssets(), testsupport::thiefLumpDesc(desc)},
                   {"karne.lmp", Karne::classAssets(), testsupport::karneLumpDesc(desc)},
                   {"orb.lmp", Orb::classAssets(), testsupport::orbLumpDesc(desc)},
                   {"spore.lmp", GasSpore::classAssets(), testsupport::gasSporeLumpDesc(desc)},
                   {"wisp.lmp", Wisp::classAssets(), testsupport::wispLumpDesc(desc)},
                   {"wolf.lmp", Wolf::classAssets(), testsupport::wolfLumpDesc(desc)},
                   {"zombie.lmp", Zombie::classAssets(), testsupport::zombieLumpDesc(desc)}};
    // Built at most once and shared by every model entry of every class; left empty when drawable
    // models are not asked for.
    std::vector<uint8_t> box;
    if (drawableModels) box = testsupport::skinnedBoxModel().build();
    for (const auto& c : classes) {
        // A copy per class: the box models are added to it, never to the table's descriptions, so
        // one class's extras do not reach another's.
        CreatureLumpDesc written = c.desc;
        // Only names ending in ".vif" get the box; the table's first row is skipped.
        if (drawableModels)
            for (const AssetTableRow* row = c.table + 1; row->name; ++row)
                if (std::string_view(row->name).ends_with(".vif")) written.extra[row->name] = box;
        // The lump is built from the class's asset table together with the adjusted description.
        const std::vector<uint8_t> bytes = testsupport::creatureLump(c.table, written).build();
        // Written into res under root, replacing any file of the same name there.
        std::ofstream(root / "res" / c.lump, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

} // namespace benchsupport
