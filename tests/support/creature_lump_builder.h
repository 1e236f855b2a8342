#pragma once
// A creature class's lump from its asset table's entry names: a model of cube parts with a
// variant table for every ".vif", a small solid texture for every ".tex", a clip for every
// ".anm" (".vag" rows are left out unless given bytes). Knobs: clip lengths, timed events and
// sound events, part boxes and variants, attachments, missing entries, short (damaged) clips.
#include "tests/support/anm_cue_builder.h"
#include "tests/support/figure_rig.h"
#include "tests/support/lump_builder.h"
#include "tests/support/vif_builder.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct AssetTableRow;

namespace testsupport {

struct CreatureLumpDesc {
    int32_t clipLength = 60;                          // frames, unless given per clip
    std::map<std::string, int32_t> clipLengths;
    std::map<std::string, AnmCueDesc> clips;          // whole clip descriptions by name
    int partCount = 6;                                // cube parts of every model
    std::map<std::string, int> modelParts;            // per model, in place of partCount
    uint64_t hiddenMask = 0;                          // parts hidden by default
    // Variant i shows and hides these parts (every model; empty: no variant table).
    std::vector<VifVariant> variants = defaultVariants();
    std::map<std::string, std::vector<VifVariant>> modelVariants;  // per model
    std::vector<VifAttachment> attachments;
    std::vector<VifPoint> points;                     // body points of every model
    std::set<std::string> missing;                    // entries left out
    std::map<std::string, size_t> shortClips;         // clips cut to this many bytes
    std::map<std::string, std::vector<uint8_t>> extra;  // entries added as given
    // Models that a person can see: a figure of this height (units, 0: none) skinned to six
    // bones on part 0 (figure_rig.h), textures of figureColour (red in the low byte) and
    // clips (but those given whole bytes in `extra`) that move the figure as their names say.
    int figureHeight = 0;
    uint32_t figureColour = 0xFF8080FFu;
    uint32_t figureHeadColour = 0; // 0: a light shade of figureColour
    float figureBulk = 1.0f;

    // Variant bit i shows part i + 1 and nothing else.
    static std::vector<VifVariant> defaultVariants();
};

// The sample installation's umberhulk: its attack clips sound "hulk_swing.vag", a tone of this
// pitch, on this frame.
inline constexpr int32_t kSampleHulkSwingFrame = 12;
inline constexpr double kSampleHulkSwingHertz = 660.0;
// The Beholder's fire-start cues sound this tone from their first frame.
inline constexpr double kSampleBeholderFireHertz = 880.0;
// The sample installation's skeleton: its death cue "skeleton_death.anm" sounds
// "skeleton_death.vag", a tone of this pitch, from its first frame.
inline constexpr double kSampleSkeletonDeathHertz = 330.0;

// The dragon's lump "dragon.lmp" (its rows with the description's knobs): "lowdragon.vif" of
// eleven parts with nine wound groups (variant bit i shows part i + 1) and attachments 1..10
// (1 the mouth ahead of the body, its second axis along the model's +y, backward, so the
// breath leaves forward; 2..10 the wounds), the high-detail models, "boulder.vif" of seven parts with its texture,
// clips long enough for every marker the dragon writes, and the breath's cast cue
// "spel_cas_dragice.anm" sounding "dragice.vag" (a tone of kSampleDragonCastHertz).
CreatureLumpDesc dragonLumpDesc(CreatureLumpDesc base = {});
// The Beholder's: "bh2.vif" of 13 parts whose variant bit i (stalk i cut) hides part i + 1,
// shown by default; attachments 0 .. attachments - 1 (1 .. 12 the stalks, spread ahead of the
// eye, each pointing forward); its attack clips long enough for their markers; its two
// fire-start cues sounding a tone of kSampleBeholderFireHertz.
CreatureLumpDesc beholderLumpDesc(CreatureLumpDesc base = {}, int attachments = 13);
inline constexpr double kSampleDragonCastHertz = 880.0;
// The frost giant's lump "fgiant.lmp": attachment 0 in his hand, a death clip long enough for
// its falling piece (part 8 by variant bit 2) and a throw clip of 90 frames.
CreatureLumpDesc frostGiantLumpDesc(CreatureLumpDesc base = {});
// "sessth.lmp": 16 parts (variant bits 0-5 the armour, 7 the piece lost at death, 8 the throne
// pose; the falling pieces are parts 12 and 13), a death clip of 10 s for its markers.
CreatureLumpDesc sessthLumpDesc(CreatureLumpDesc base = {});
// "lilvarra.lmp": a body stream of 100 points, her hand at attachment 1,
// "suicide.anm" of 9 s for its markers at 8.0 and 8.2 s.
CreatureLumpDesc lilvarraLumpDesc(CreatureLumpDesc base = {});
// The descriptions of the drow, golem and ghost lumps ("drow_f.lmp", "drow_m.lmp", "drow_r.lmp",
// "g_bsteel.lmp", "g_brass.lmp", "g_bronze.lmp", "g_onyx.lmp", "g_steel.lmp", "gtman1.lmp")
// over `base`: variant tables that show the outfit groups (the priestess's gear bits 0x2 and 0x4
// show parts 8 and 9, the warrior's weapon groups 0x1000, 0x2000 and 0x4000 parts 21, 22 and 25,
// the rider's and the ghost's bit i part i + 1), the black steel golem's plates (bit k hides the
// parts of plate k's pieces, every plate shown at first), the brass golem's breath from
// attachment 1, and clips long enough for the markers the classes write. Other names: `base`.
CreatureLumpDesc drowGolemLumpDesc(const std::string& lump, CreatureLumpDesc base = {});
// "equipmnt.lmp" with a cube model and a texture for each model name given ("arrow1.vif" for the
// drow bolts, "onyxsword.vif" for the steel golem's sword); textures are the names with ".tex".
LumpBuilder equipmentLump(const std::vector<std::string>& models);

// The kobold's lump "kobold.lmp": sixteen parts, so that its loose parts (masks up to part 15)
// exist.
CreatureLumpDesc koboldLumpDesc(CreatureLumpDesc base = {});
// The kobold shaman's lump "kshaman.lmp": its cast clip long enough for the marker at 1.0 s and
// the cloud's cue "spel_cas_zomgas.anm".
CreatureLumpDesc koboldShamanLumpDesc(CreatureLumpDesc base = {});
// The lizardman's lump "lizardm.lmp": thirty parts whose variants show parts 25 (bit 4, the
// spear in hand), 28 (bit 17, the caster) and 29 (bit 18, the bomber), every other bit i
// part i + 1; attachments 0..6 in front of it at hand height; throw clips long enough for
// their markers at 1.25 s; the cloud's cue "spel_cas_zomgas.anm".
CreatureLumpDesc lizardmanLumpDesc(CreatureLumpDesc base = {});
// The gargoyle's lump "gargoyle.lmp": 28 parts all shown, for the crumble tables.
CreatureLumpDesc gargoyleLumpDesc(CreatureLumpDesc base = {});
// "eldrith.lmp": three stage models of 16 parts (variant bit i shows part i + 1: the helmet and
// sword parts of bits 0-3), attachments 0-3 (1 her eyes for the beam, 3 her sword hand), a body
// stream of 256 points, the falling swords' models, clips long enough for every marker, and
// the growth's cues: "eld_grow_loop.anm" sounding a tone of kSampleEldrithGrowHertz (a quarter
// second in a 30-frame cue), "eld_grow_end.anm" a short tone of kSampleEldrithGrowEndHertz.
CreatureLumpDesc eldrithLumpDesc(CreatureLumpDesc base = {});
inline constexpr double kSampleEldrithGrowHertz = 440.0;
inline constexpr double kSampleEldrithGrowEndHertz = 990.0;
// "mtlcrate.lmp": the rising crate of her end, "metalcrate_large_push.vif" and its texture.
LumpBuilder mtlcrateLump();
// "thief.lmp": "tknife_attack.anm" of 120 frames (its markers at 0.25 and 1.6 s), a death
// clip of 90.
CreatureLumpDesc thiefLumpDesc(CreatureLumpDesc base = {});
// "karne.lmp" and "tkarne.lmp": attachment 0 the body point and 1 his throwing hand (ahead,
// left and above), clips long enough for the death, last-throw and smoke-bomb markers.
CreatureLumpDesc karneLumpDesc(CreatureLumpDesc base = {});
// "wolf.lmp": the cone of cold's clip of 120 frames for its two strikes and its cue
// "wolf_wolf_coneofcold.anm", a death clip of 90.
CreatureLumpDesc wolfLumpDesc(CreatureLumpDesc base = {});
// "zombie.lmp": death clips of 90 and throw clips of 150 frames, the rising cue
// "spel_brrow_out_skel1.anm" and the death cloud's "spel_cas_zomgas.anm".
CreatureLumpDesc zombieLumpDesc(CreatureLumpDesc base = {});
// "spore.lmp": the pop's cue "spore_spore_cloud.anm".
CreatureLumpDesc gasSporeLumpDesc(CreatureLumpDesc base = {});
// "wisp.lmp": no model, its three sounds only (tones of 0.2 s).
CreatureLumpDesc wispLumpDesc(CreatureLumpDesc base = {});
// "orb.lmp": the orb's and its eight cracks' models, and its cues ("spel_orb_sonic.anm",
// "spel_orb_floatup.anm", "spel_orb_floatdown.anm", "spel_orb_sparkle.anm",
// "spel_orb_explode.anm").
CreatureLumpDesc orbLumpDesc(CreatureLumpDesc base = {});

// The figure the description asks for (figureHeight, figureColour, figureBulk).
FigureDesc figureOf(const CreatureLumpDesc& desc);

// The rows after row 0 (the lump) up to the null row.
LumpBuilder creatureLump(const AssetTableRow* table, const CreatureLumpDesc& desc = {});
// The same entries added to a lump being built.
void addCreatureEntries(LumpBuilder& lump, const AssetTableRow* table, const CreatureLumpDesc& desc = {});

} // namespace testsupport
