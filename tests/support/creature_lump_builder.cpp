/*
 * Builds asset lumps for creature tests from a CreatureLumpDesc. addCreatureEntries walks an asset
 * table and skips names the description marks missing or that were already added. It fills each
 * remaining entry from the description's extra bytes or, by file extension, from a generated
 * model, texture or animation cue, then appends any extra entries the table does not name. The
 * per-creature functions take a description by value, set part counts, hidden masks, variants,
 * attachments, points, clip lengths and extra entries, and return it. equipmentLump and
 * mtlcrateLump build small fixed lumps directly.
 */
#include "tests/support/creature_lump_builder.h"

#include "objects/game_object.h"
#include "render/vif_model.h"
#include "tests/support/tex_builder.h"
#include "tests/support/wave_item_builder.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace testsupport {

namespace {

bool endsWith(const std::string& s, const char* ext) {
    const size_t n = std::strlen(ext);
    return s.size() >= n && s.compare(s.size() - n, n, ext) == 0;
}

std::vector<uint8_t> model(const std::string& name, const CreatureLumpDesc& d) {
    VifBuilder b;
    const auto parts = d.modelParts.find(name);
    // A per-name part count overrides the description's default, so one lump can hold models of
    // different sizes.
    const int partCount = parts != d.modelParts.end() ? parts->second : d.partCount;
    // Part i spans -4 - i to 4 + i, so part 0 spans -4..4 and part 2 spans -6..6.
    for (int i = 0; i < partCount; ++i) b.cubePart(int8_t(-4 - i), int8_t(4 + i));
    b.hiddenMask(d.hiddenMask);
    const auto own = d.modelVariants.find(name);
    // Per-name variants replace the default list, and the variant flag is set only when the chosen
    // list is non-empty.
    const std::vector<VifVariant>& variants = own != d.modelVariants.end() ? own->second : d.variants;
    if (!variants.empty()) {
        b.flags(kVifHasVariants);
        for (const VifVariant& v : variants) b.variant(v.show, v.hide);
    }
    for (const VifAttachment& a : d.attachments) b.attachment(a);
    for (const VifPoint& p : d.points) b.point(p);
    // A figure body is added only when a figure height is set and the model has at least one part.
    if (d.figureHeight > 0 && partCount > 0) addFigureBody(b, 0, figureOf(d));
    return b.build();
}

std::vector<uint8_t> clip(const std::string& name, const CreatureLumpDesc& d) {
    AnmCueDesc c;
    // A clip entry supplies the starting cue. A clipLengths entry then overrides its length, while
    // the default clipLength applies only to names with no clip entry, so a clip's own length
    // otherwise stands.
    if (auto it = d.clips.find(name); it != d.clips.end()) c = it->second;
    if (auto it = d.clipLengths.find(name); it != d.clipLengths.end()) c.length = it->second;
    else if (d.clips.find(name) == d.clips.end()) c.length = d.clipLength;
    // Bones come from the figure only when a height is set and the cue has none, so bones given in
    // clips are kept.
    if (d.figureHeight > 0 && c.bones.empty()) c.bones = figureBones(figureOf(d), figureMotionOf(name), c.length);
    std::vector<uint8_t> bytes = buildAnmCue(c);
    // shortClips cuts the built cue to the given byte count only when that is shorter; a larger
    // value leaves it whole.
    if (auto it = d.shortClips.find(name); it != d.shortClips.end() && it->second < bytes.size())
        bytes.resize(it->second);
    return bytes;
}

} // namespace

FigureDesc figureOf(const CreatureLumpDesc& d) {
    FigureDesc f;
    f.height = d.figureHeight;
    f.colour = d.figureColour;
    f.headColour = d.figureHeadColour;
    f.bulk = d.figureBulk;
    return f;
}

std::vector<VifVariant> CreatureLumpDesc::defaultVariants() {
    std::vector<VifVariant> v;
    // Variant i shows part bit i + 1 and hides nothing, so the 16 variants cover bits 1 to 16 and
    // bit 0 is in none of them.
    for (int i = 0; i < 16; ++i) v.push_back({uint64_t(1) << (i + 1), 0});
    return v;
}

CreatureLumpDesc dragonLumpDesc(CreatureLumpDesc d) {
    // The dragon model gets 11 parts and nine variants, each showing one of bits 1 to 9.
    d.modelParts["lowdragon.vif"] = 11;
    std::vector<VifVariant> wounds;
    for (int i = 0; i < 9; ++i) wounds.push_back({uint64_t(1) << (i + 1), 0});
    d.modelVariants["lowdragon.vif"] = wounds;
    // The attachment list is replaced: an identity one at the origin, the mouth, then nine at y =
    // 0, 20 … 160, each 80 up.
    d.attachments.clear();
    d.attachments.push_back(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}});
    // The mouth: 300 ahead in the model (its -y; 240 at the dragon's 0.8), 120 up.
    d.attachments.push_back(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -300, 120}});
    for (int i = 0; i < 9; ++i)
        d.attachments.push_back(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 20.0f * float(i), 80}});
    // Each marker before the clip's blend-out starts.
    for (const char* c : {"blow_ice.anm", "blow_ice_l.anm", "blow_ice_r.anm"}) d.clipLengths[c] = 200;
    d.clipLengths["atakclose.anm"] = 210;
    d.clipLengths["atakjump.anm"] = 90;
    d.clipLengths["death.anm"] = 240;
    for (const char* c : {"roar.anm", "takeoff.anm", "landing.anm", "blow_ice_md.anm"}) d.clipLengths[c] = 120;
    VifBuilder boulder;
    // The boulder has seven parts, from -4..4 out to -10..10.
    for (int i = 0; i < 7; ++i) boulder.cubePart(int8_t(-4 - i), int8_t(4 + i));
    d.extra["boulder.vif"] = boulder.build();
    d.extra["boulder.tex"] = solidTexImage(4, 4, 0xFFFFE0C0u);
    // The cast cue has a single sound event naming dragice.vag, and the tone sample is added under
    // that name.
    AnmCueDesc cast;
    cast.length = 30;
    cast.names = {"dragice.vag"};
    cast.events = {AnmSoundEventDesc{0, 0}};
    d.extra["spel_cas_dragice.anm"] = buildAnmCue(cast);
    d.extra["dragice.vag"] = toneWaveItem(kSampleDragonCastHertz, 22050, 0.3);
    return d;
}

CreatureLumpDesc beholderLumpDesc(CreatureLumpDesc d, int attachments) {
    d.modelParts["bh2.vif"] = 13;
    d.hiddenMask = 0;
    std::vector<VifVariant> stalks;
    // Unlike the default list, each of the 12 variants hides one of bits 1 to 12 rather than
    // showing it.
    for (int i = 0; i < 12; ++i) stalks.push_back({0, uint64_t(1) << (i + 1)});
    d.modelVariants["bh2.vif"] = stalks;
    d.attachments.clear();
    // The attachments argument sets how many stalks there are; each sits at x 30, y 8 * (i - 6)
    // and z 40 + i, so i = 0 gives (30, -48, 40), with a rotation that differs from identity in
    // its first two rows.
    for (int i = 0; i < attachments; ++i)
        d.attachments.push_back(
            VifAttachment{0, {0, -1, 0, 1, 0, 0, 0, 0, 1, 30.0f, 8.0f * float(i - 6), 40.0f + float(i)}});
    for (const char* c : {"bite.anm", "fire.anm", "disintigrate.anm", "lightning.anm"}) d.clipLengths[c] = 100;
    d.clipLengths["death.anm"] = 150;
    d.clipLengths["yawn.anm"] = 60;
    // Each start cue has length 30 and one sound event naming its own .vag, and that tone is added
    // under the matching name.
    for (const char* cue : {"spel_cas_behredstart", "spel_cas_behgreenstart"}) {
        AnmCueDesc c;
        c.length = 30;
        c.names = {std::string(cue) + ".vag"};
        c.events = {AnmSoundEventDesc{0, 0}};
        d.extra[std::string(cue) + ".anm"] = buildAnmCue(c);
        d.extra[std::string(cue) + ".vag"] = toneWaveItem(kSampleBeholderFireHertz, 22050, 0.3, 30000);
    }
    return d;
}

CreatureLumpDesc frostGiantLumpDesc(CreatureLumpDesc d) {
    // A single attachment at (10, 0, 100) replaces the list.
    d.attachments = {VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 100}}};  // his hand
    d.clipLengths["death.anm"] = 300;
    d.clipLengths["throw.anm"] = 90;
    return d;
}

CreatureLumpDesc sessthLumpDesc(CreatureLumpDesc d) {
    d.partCount = 16;
    // Every bit but bit 0 is set in the mask.
    d.hiddenMask = ~uint64_t(1);
    d.clipLengths["sess_death.anm"] = 600;
    return d;
}

CreatureLumpDesc lilvarraLumpDesc(CreatureLumpDesc d) {
    d.hiddenMask = ~uint64_t(1);
    d.attachments = {VifAttachment{}, VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 30, 0, 50}}};
    for (int i = 0; i < 100; ++i)
        d.points.push_back(VifPoint{{int16_t(16 * (i % 10 - 5)), int16_t(16 * (i / 10 - 5)), int16_t(16 * i)}, 0, 16});
    d.clipLengths["suicide.anm"] = 540;
    return d;
}

CreatureLumpDesc drowGolemLumpDesc(const std::string& lump, CreatureLumpDesc d) {
    // Returns bits variants in which variant i shows part bit i + 1, as defaultVariants does.
    auto bitShowsPart = [](int bits) {
        std::vector<VifVariant> v;
        for (int i = 0; i < bits; ++i) v.push_back({uint64_t(1) << (i + 1), 0});
        return v;
    };
    // Each branch matches one lump name; any other name returns the description unchanged.
    if (lump == "drow_f.lmp") {
        d.partCount = 10;
        // The mask keeps bits 1 to 9 of the ten parts: ~1 & 0x3FF is 0x3FE.
        d.hiddenMask = ~uint64_t(1) & ((uint64_t(1) << 10) - 1);
        // After the default mapping is built, entries 1, 2 and 7 are moved to other part bits.
        std::vector<VifVariant> v = bitShowsPart(8);
        v[1] = {uint64_t(1) << 8, 0};  // the gear
        v[2] = {uint64_t(1) << 9, 0};
        v[7] = {uint64_t(1) << 7, 0};    // the top (0x80), beside 0x40's part
        d.variants = v;
    } else if (lump == "drow_m.lmp") {
        d.partCount = 26;
        // The mask keeps bits 1 to 25 of the 26 parts; variants 12 to 14 are then moved to bits
        // 21, 22 and 25.
        d.hiddenMask = ~uint64_t(1) & ((uint64_t(1) << 26) - 1);
        std::vector<VifVariant> v = bitShowsPart(17);
        v[12] = {uint64_t(1) << 21, 0};  // the swords and the crossbow
        v[13] = {uint64_t(1) << 22, 0};
        v[14] = {uint64_t(1) << 25, 0};
        d.variants = v;
    } else if (lump == "drow_r.lmp" || lump == "gtman1.lmp") {
        d.partCount = 19;
        d.hiddenMask = ~uint64_t(1) & ((uint64_t(1) << 19) - 1);
        d.variants = bitShowsPart(18);
    } else if (lump == "g_bsteel.lmp") {
        d.partCount = 17;
        d.hiddenMask = 0;
        // Each plate variant hides the bits in its entry, and the zero entries hide nothing.
        static constexpr uint64_t kPlates[15] = {0x20,   0x400,  0x300, 0x10, 0x800, 0, 0, 0xB000,
                                                 0x14000, 0x40, 0x2,   0xC,  0,     0, 0x80};
        d.variants.clear();
        for (uint64_t hide : kPlates) d.variants.push_back({0, hide});
    } else if (lump == "g_brass.lmp") {
        d.attachments = {VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 60}},
                         VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 0, 100}}};  // the mouth
        d.clipLengths["poisonbreath.anm"] = 150;  // four markers up to 1.7 s before its blend-out
    } else if (lump == "g_onyx.lmp") {
        d.clipLengths["death.anm"] = 400;  // its last marker at 6 s
    }
    return d;
}

LumpBuilder equipmentLump(const std::vector<std::string>& models) {
    LumpBuilder lump;
    for (const std::string& name : models) {
        VifBuilder model;
        model.cubePart(-2, 2);
        lump.add(name, model.build());
        // The texture name drops the last four characters and adds .tex, so sword.vif gives
        // sword.tex; a name of four characters or fewer gives .tex alone.
        const std::string texture = name.substr(0, name.size() > 4 ? name.size() - 4 : 0) + ".tex";
        lump.add(texture, solidTexImage(4, 4, 0xFFC0C0C0u));
    }
    return lump;
}

CreatureLumpDesc koboldLumpDesc(CreatureLumpDesc d) {
    d.partCount = 16;
    return d;
}

namespace {

// A cue of length 30 with no names or events, stored under a spell cue's name so that the entry
// exists.
std::vector<uint8_t> cloudCue() {
    AnmCueDesc cue;
    cue.length = 30;
    return buildAnmCue(cue);
}

} // namespace

CreatureLumpDesc koboldShamanLumpDesc(CreatureLumpDesc d) {
    d.clipLengths["attak1.anm"] = 90;
    d.extra["spel_cas_zomgas.anm"] = cloudCue();
    return d;
}

CreatureLumpDesc lizardmanLumpDesc(CreatureLumpDesc d) {
    d.partCount = 30;
    d.hiddenMask = ~uint64_t(1);
    d.variants.clear();
    for (int i = 0; i < 19; ++i) {
        // Variants map to part bits i + 1 except for three: variant 4 shows bit 25, variant 17 bit
        // 28 and variant 18 bit 29.
        const int part = i == 4 ? 25 : i == 17 ? 28 : i == 18 ? 29 : i + 1;
        d.variants.push_back({uint64_t(1) << part, 0});
    }
    d.attachments.clear();
    // Adds seven identical attachments, all at (10, 0, 60).
    for (int i = 0; i < 7; ++i) d.attachments.push_back(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 60}});
    d.clipLengths["liz_spearchuk.anm"] = 100;
    d.clipLengths["liz_firechuk.anm"] = 100;
    d.extra["spel_cas_zomgas.anm"] = cloudCue();
    return d;
}

CreatureLumpDesc gargoyleLumpDesc(CreatureLumpDesc d) {
    d.partCount = 28;
    d.hiddenMask = 0;
    // With the default list emptied, models without their own variants get no variant flag.
    d.variants.clear();
    d.clipLengths["garg_death.anm"] = 90;
    return d;
}

CreatureLumpDesc eldrithLumpDesc(CreatureLumpDesc d) {
    d.partCount = 16;
    d.hiddenMask = ~uint64_t(1);
    // Slots 0 and 2 hold default attachments so that the two placed ones keep indices 1 and 3.
    d.attachments = {VifAttachment{}, VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 60}}, VifAttachment{},
                     VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 0, 40}}};
    d.points.clear();
    for (int i = 0; i < 256; ++i)
        d.points.push_back(VifPoint{{int16_t(16 * (i % 16 - 8)), int16_t(16 * (i / 16 - 8)), int16_t(4 * i)}, 0, 400});
    d.clipLengths["removehelm.anm"] = 540;
    d.clipLengths["reputhelm.anm"] = 320;
    d.clipLengths["atak3.anm"] = 150;
    d.clipLengths["attackseq.anm"] = 80;
    d.clipLengths["attackseqb.anm"] = 80;
    d.clipLengths["atak2center.anm"] = 120;
    // Each tuple names a cue, the sample its single sound event plays, the tone's frequency and
    // its duration argument; both are added as extra entries.
    for (const auto& [cue, sample, hertz, seconds] :
         {std::tuple{"eld_grow_loop.anm", "eldgrowloop.vag", kSampleEldrithGrowHertz, 0.25},
          std::tuple{"eld_grow_end.anm", "eldgrowend.vag", kSampleEldrithGrowEndHertz, 0.15}}) {
        AnmCueDesc c;
        c.length = 30;
        c.names = {sample};
        c.events = {AnmSoundEventDesc{0, 0}};
        d.extra[cue] = buildAnmCue(c);
        d.extra[sample] = toneWaveItem(hertz, 22050, seconds);
    }
    return d;
}

LumpBuilder mtlcrateLump() {
    LumpBuilder lump;
    VifBuilder crate;
    crate.cubePart(-8, 8);
    lump.add("metalcrate_large_push.vif", crate.build());
    lump.add("metalcrate_large_push.tex", solidTexImage(4, 4, 0xFF406080u));
    return lump;
}

CreatureLumpDesc thiefLumpDesc(CreatureLumpDesc d) {
    d.clipLengths["tknife_attack.anm"] = 120;
    d.clipLengths["death.anm"] = 90;
    return d;
}

CreatureLumpDesc karneLumpDesc(CreatureLumpDesc d) {
    d.attachments = {VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 50}},
                     VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, -5, 60}}};
    d.clipLengths["krn_death.anm"] = 150;
    d.clipLengths["krn_lastthrow.anm"] = 120;
    d.clipLengths["krn_smokebomb.anm"] = 90;
    return d;
}

CreatureLumpDesc wolfLumpDesc(CreatureLumpDesc d) {
    d.clipLengths["wolf_coneofcold.anm"] = 120;
    d.clipLengths["wolf_death.anm"] = 90;
    d.extra["wolf_wolf_coneofcold.anm"] = cloudCue();
    return d;
}

CreatureLumpDesc zombieLumpDesc(CreatureLumpDesc d) {
    for (const char* death : {"z_death1.anm", "z_death2.anm", "z_death3.anm", "z_death4.anm"})
        d.clipLengths[death] = 90;
    d.clipLengths["swzomb_throw1.anm"] = 150;
    d.clipLengths["swzomb_throw2.anm"] = 150;
    d.extra["spel_brrow_out_skel1.anm"] = cloudCue();
    d.extra["spel_cas_zomgas.anm"] = cloudCue();
    return d;
}

CreatureLumpDesc gasSporeLumpDesc(CreatureLumpDesc d) {
    d.extra["spore_spore_cloud.anm"] = cloudCue();
    return d;
}

CreatureLumpDesc wispLumpDesc(CreatureLumpDesc d) {
    for (const char* name : {"asound.vag", "wisp1.vag", "wisp2.vag"}) d.extra[name] = toneWaveItem(220.0, 22050, 0.2);
    return d;
}

CreatureLumpDesc orbLumpDesc(CreatureLumpDesc d) {
    for (const char* cue : {"spel_orb_sonic.anm", "spel_orb_floatup.anm", "spel_orb_floatdown.anm",
                            "spel_orb_sparkle.anm", "spel_orb_explode.anm"})
        d.extra[cue] = cloudCue();
    return d;
}

LumpBuilder creatureLump(const AssetTableRow* table, const CreatureLumpDesc& d) {
    LumpBuilder lump;
    addCreatureEntries(lump, table, d);
    return lump;
}

void addCreatureEntries(LumpBuilder& lump, const AssetTableRow* table, const CreatureLumpDesc& d) {
    std::set<std::string> added; // a table may name one entry in several rows
    // Row 0 is skipped, and the walk stops at the first row whose name is null.
    for (const AssetTableRow* row = table + 1; row->name; ++row) {
        const std::string name = row->name;
        // A name in missing gets no entry at all, and a name already added is not added a second
        // time.
        if (d.missing.count(name) || !added.insert(name).second) continue;
        if (auto it = d.extra.find(name); it != d.extra.end()) {
            lump.add(name, it->second);
        } else if (endsWith(name, ".vif")) {
            lump.add(name, model(name, d));
        } else if (endsWith(name, ".tex")) {
            lump.add(name, d.figureHeight > 0 ? figureTexture(figureOf(d)) : solidTexImage(4, 4, 0xFF8080FFu));
        } else if (endsWith(name, ".anm")) {
            lump.add(name, clip(name, d));
        }
    }
    // Extra entries that no row names are appended here. An extra that the table names but missing
    // lists is left out altogether, because being listed keeps it out of this loop.
    for (const auto& [name, bytes] : d.extra) {
        bool listed = false;
        for (const AssetTableRow* row = table + 1; row->name; ++row) listed = listed || name == row->name;
        if (!listed) lump.add(name, bytes);
    }
}

} // namespace testsupport
