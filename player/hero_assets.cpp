/*
 * Builds one asset-name table per hero class, once, on first request. Each table holds the class
 * lump, hair and body model and texture, a death clip, two rows both named silent.vag, four second
 * idles, then nine clips per weapon style, plus extra rows that only class 2 names.
 * heroStyleClipName picks each style clip: class 3 uses one set for every style, and class 1 swaps
 * the two-handed attacks for the jump clip. buildTables writes the rows, and heroAssetTable hands
 * out the shared, writable tables.
 */
#include "player/hero_assets.h"

#include <algorithm>

namespace {

// Weapon styles: one-handed, two-handed sword, two-handed axe, staff, bow, no weapon. The
// clip names below are our own, in the pattern of the few names the game data is known by
// ("ohw_idlea.anm", "dhs_attackseq.anm", "b_attacka.anm", "nw_block.anm").
const char* const kStyleClipNames[kWeaponStyles][kStyleClips] = {
    {"ohw_idlea.anm", "ohw_walk.anm", "ohw_jog.anm", "ohw_sprint.anm", "ohw_jump.anm",
     "ohw_cast.anm", "ohw_attackseq.anm", "ohw_hitreaction.anm", "ohw_block.anm"},
    {"dhs_idlea.anm", "dhs_walk.anm", "dhs_jog.anm", "dhs_sprint.anm", "dhs_jump.anm",
     "dhs_cast.anm", "dhs_attackseq.anm", "dhs_hitreaction.anm", "dhs_block.anm"},
    {"dha_idlea.anm", "dha_walk.anm", "dha_jog.anm", "dha_sprint.anm", "dha_jump.anm",
     "dha_cast.anm", "dha_attackseq.anm", "dha_hitreaction.anm", "dha_block.anm"},
    {"l_idlea.anm", "l_walk.anm", "l_jog.anm", "l_sprint.anm", "l_jump.anm", "l_cast.anm",
     "l_attackseq.anm", "l_hitreaction.anm", "l_block.anm"},
    {"b_idlea.anm", "b_walk.anm", "b_jog.anm", "b_sprint.anm", "b_jump.anm", "b_cast.anm",
     "b_attacka.anm", "b_hitreaction.anm", "b_block.anm"},
    {"nw_idlea.anm", "nw_walk.anm", "nw_jog.anm", "nw_sprint.anm", "nw_jump.anm",
     "nw_cast.anm", "nw_attackseq.anm", "nw_hitreaction.anm", "nw_block.anm"},
};
const char* const kDrowClipNames[kStyleClips] = {
    "morvan_idlea.anm", "morvan_walk.anm", "morvan_jog.anm", "morvan_sprint.anm",
    "morvan_jump.anm", "morvan_cast.anm", "morvan_attackseq.anm", "morvan_hitreaction.anm",
    "morvan_block.anm"};

// hair and body each hold a model name, then a texture name; secondIdles fill rows 8 to 11 in
// order.
struct ClassAssets {
    const char* lump;
    const char* hair[2];
    const char* body[2];
    const char* death;
    const char* secondIdles[4];
};
const ClassAssets kClassAssets[kHeroClasses] = {
    {"human.lmp", {"hair.vif", "hair.tex"}, {"man.vif", "man.tex"}, "nw_deatha.anm",
     {"nw_idleb.anm", "dha_idleb.anm", "dhs_idleb.anm", "l_idleb.anm"}},
    {"elf.lmp", {"elf_hairpony.vif", "elf_hairpony.tex"}, {"elf.vif", "elf.tex"}, "nw_deatha.anm",
     {"nw_idleb.anm", "dha_idleb.anm", "dhs_idleb.anm", "l_idleb.anm"}},
    {"dwarf.lmp", {"hair.vif", "hair.tex"}, {"dwarf.vif", "dwarf.tex"}, "nw_deatha.anm",
     {"nw_idleb.anm", "dha_idleb.anm", "dhs_idleb.anm", "l_idleb.anm"}},
    // The drow hero wears his equipment in his body model and has no hair of his own.
    {"morva.lmp", {"morvan.vif", "morvan.tex"}, {"morvan.vif", "morvan.tex"}, "morvan_deatha.anm",
     {"morvan_idleb.anm", "morvan_idleb.anm", "morvan_idleb.anm", "morvan_idleb.anm"}},
};

AssetTableRow tables[kHeroClasses][kDwarfAssetRows + 1];
bool tablesBuilt = false;

AssetTableRow row(const char* name) { return AssetTableRow{name, {nullptr}}; }

// Style clip rows sit at 12 + 9 × style + clip, so the bow's attack (style 4, clip 6) lands on row
// 54. Every row from kHeroAssetRows through kDwarfAssetRows gets a null name, the extra last row
// included, and only class 2 then names two of them.
void buildTables() {
    for (int c = 0; c < kHeroClasses; ++c) {
        const ClassAssets& a = kClassAssets[c];
        AssetTableRow* t = tables[c];
        t[0] = assetLumpRow(a.lump);
        t[kHeroHairRow] = row(a.hair[0]);
        t[kHeroHairTextureRow] = row(a.hair[1]);
        t[3] = row(a.body[0]);
        t[kHeroBodyTextureRow] = row(a.body[1]);
        t[5] = row(a.death);
        t[6] = t[7] = row("silent.vag");
        for (int i = 0; i < 4; ++i) t[8 + i] = row(a.secondIdles[i]);
        for (int s = 0; s < kWeaponStyles; ++s)
            for (int k = 0; k < kStyleClips; ++k) t[12 + 9 * s + k] = row(heroStyleClipName(c, s, k));
        for (int r = kHeroAssetRows; r <= kDwarfAssetRows; ++r) t[r] = row(nullptr);
        if (c == 2) {
            t[kDwarfWhirlwindRow] = row("dha_whirlwind.anm");
            t[kDwarfQuakeRow] = row("dha_quake.anm");
        }
    }
    tablesBuilt = true;
}

} // namespace

const char* heroStyleClipName(int heroClass, int style, int clip) {
    if (heroClass < 0 || heroClass >= kHeroClasses || style < 0 || style >= kWeaponStyles ||
        clip < 0 || clip >= kStyleClips)
        return nullptr;
    // Class 3 ignores style: every style yields the same nine clips.
    if (heroClass == 3) return kDrowClipNames[clip];
    // The sorceress leaps where others swing the two-handed weapons.
    if (heroClass == 1 && clip == 6 && (style == 1 || style == 2)) return kStyleClipNames[style][4];
    return kStyleClipNames[style][clip];
}

AssetTableRow* heroAssetTable(int heroClass) {
    if (!tablesBuilt) buildTables();
    // An out-of-range class is clamped rather than refused, so 7 returns class 3's table and -1
    // returns class 0's.
    return tables[std::clamp(heroClass, 0, kHeroClasses - 1)];
}

int heroAssetRowCount(int heroClass) {
    // Uses the same clamp, so the count always matches the table heroAssetTable returns for that
    // argument.
    return std::clamp(heroClass, 0, kHeroClasses - 1) == 2 ? kDwarfAssetRows : kHeroAssetRows;
}
