/*
 * Lays out armor.yak test files: lay() places each piece after the index on a 2,048-byte boundary,
 * index() fills entries from that layout or a piece's knobs, and build() joins them and may
 * truncate. The sample helpers make one tinted figure-armour piece per armour row and class.
 */
#include "tests/support/armor_yak_builder.h"

#include "player/armor_stream.h"
#include "player/items.h"
#include "tests/support/figure_rig.h"
#include "tests/support/sample_tweaks.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

#include <algorithm>
#include <map>

namespace testsupport {

namespace {

constexpr size_t kIndexBytes = 4096;
constexpr size_t kSector = 2048;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

void putInt(std::vector<uint8_t>& out, size_t at, int32_t v) {
    // Little-endian int32 written in place; at must leave four bytes in out.
    for (int k = 0; k < 4; ++k) out[at + k] = uint8_t(uint32_t(v) >> (8 * k));
}

} // namespace

std::vector<ArmorYakBuilder::Laid> ArmorYakBuilder::lay() const {
    std::vector<Laid> laid;
    size_t at = kIndexBytes;
    for (const ArmorPiece& p : pieces_) {
        Laid l;
        // The texture offset is relative to the piece: a 100-byte model is padded to 112, so its
        // texture starts at 112.
        l.bytes = p.model.empty() ? skinnedBoxModel().build() : p.model;
        l.bytes.resize(roundUp(l.bytes.size(), 16), 0);
        l.textureOffset = l.bytes.size();
        const std::vector<uint8_t> tex = p.texture.empty() ? solidTexImage(4, 4, p.colour) : p.texture;
        l.bytes.insert(l.bytes.end(), tex.begin(), tex.end());
        if (p.padTo > l.bytes.size()) l.bytes.resize(p.padTo, 0);
        l.fileOffset = at;
        at += roundUp(l.bytes.size(), kSector);
        laid.push_back(std::move(l));
    }
    return laid;
}

std::vector<uint8_t> ArmorYakBuilder::index() const {
    std::vector<uint8_t> out(kIndexBytes, 0);
    const std::vector<Laid> laid = lay();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const ArmorPiece& p = pieces_[i];
        // A later piece with the same row and class overwrites the earlier entry; entries above
        // 340 do not fit the 4,096 bytes and are skipped.
        const size_t e = size_t(p.row) * 4 + size_t(p.heroClass);
        if (12 * e + 12 > kIndexBytes) continue; // beyond what the index holds
        putInt(out, 12 * e, p.textureOffset.value_or(int32_t(laid[i].textureOffset)));
        putInt(out, 12 * e + 4, p.fileOffset.value_or(int32_t(laid[i].fileOffset)));
        putInt(out, 12 * e + 8, p.size.value_or(int32_t(laid[i].bytes.size())));
    }
    return out;
}

std::vector<uint8_t> ArmorYakBuilder::build() const {
    std::vector<uint8_t> out = index();
    for (const Laid& l : lay()) {
        // Zero-fills up to the offset lay() computed from the same pieces.
        out.resize(l.fileOffset, 0);
        out.insert(out.end(), l.bytes.begin(), l.bytes.end());
        out.resize(roundUp(out.size(), kSector), 0);
    }
    // Truncation only shortens; a larger size leaves the file as built.
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

size_t ArmorYakBuilder::pieceOffset(size_t i) const { return lay().at(i).fileOffset; }
size_t ArmorYakBuilder::pieceTextureOffset(size_t i) const { return lay().at(i).textureOffset; }

namespace {

// The armour kind of every armour row (plain and enchanted). Some types' enchanted row is the
// next type's plain row: the plain type's kind wins.
std::map<int, int> armorRowKinds() {
    // The plain pass runs first and insert never replaces, so a row keeps the first kind given to
    // it; types with a negative slot kind are skipped.
    std::map<int, int> rows;
    for (int enchanted = 0; enchanted < 2; ++enchanted)
        for (int t = 0; t < kItemTypeCount && itemTypeTable[t].name; ++t) {
            const int kind = armorSlotKindOf(itemTypeTable[t].kind);
            if (kind >= 0) rows.insert({itemTypeTable[t].model + enchanted, kind});
        }
    return rows;
}

FigureArmour figureArmourOf(int kind) {
    switch (kind) {
    case ArmorHelmet: return FigureArmour::Helmet;
    case ArmorBoots: return FigureArmour::Boots;
    case ArmorGloves: return FigureArmour::Gloves;
    default: return FigureArmour::Body;
    }
}

std::vector<uint8_t> pieceModel(int kind, int heroClass) {
    FigureDesc figure;
    // Class indices outside 0..3 are clamped for the figure height.
    figure.height = kSampleHeroHeights[std::clamp(heroClass, 0, 3)];
    VifBuilder b;
    b.attachIndex(-1).solidPart();
    addFigureArmour(b, 0, figure, figureArmourOf(kind), {0, 0});
    return b.build();
}

} // namespace

std::vector<uint8_t> sampleArmorPieceModel(int row, int heroClass) {
    const std::map<int, int> rows = armorRowKinds();
    const auto it = rows.find(row);
    // Rows that are not armour rows get a body piece.
    return pieceModel(it == rows.end() ? ArmorBody : it->second, heroClass);
}

ArmorYakBuilder sampleArmorYak() {
    ArmorYakBuilder yak;
    for (const auto& [row, kind] : armorRowKinds())
        for (int heroClass = 0; heroClass < 3; ++heroClass) {
            ArmorPiece p;
            p.row = row;
            p.heroClass = heroClass;
            // Light enough in every channel to read lit or in shade.
            p.colour = 0xFFA0A0A0u | (uint32_t(row) * 2654435761u >> 8 & 0x5F5F5Fu);
            p.model = pieceModel(kind, heroClass);
            yak.piece(p);
        }
    return yak;
}

} // namespace testsupport
