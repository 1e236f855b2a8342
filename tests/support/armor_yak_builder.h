#pragma once
// The armour model file "armor.yak": a 4,096-byte index of 12-byte entries (int32 texture
// offset within the piece, int32 file offset, int32 size), entry row x 4 + class, then the
// pieces, each a model followed (on a 16-byte boundary) by its texture record and padded to
// 2,048 bytes. Entries without a piece are zero. Knobs damage one entry's fields, cut the
// file, or place an entry at any index.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

struct ArmorPiece {
    int row = 0;
    int heroClass = 0;
    std::vector<uint8_t> model;    // empty: a small skinned box
    std::vector<uint8_t> texture;  // empty: a 4 x 4 image of `colour`
    uint32_t colour = 0xFF40A0FFu;
    size_t padTo = 0;              // the piece grows to this many bytes (0: as built)
    // Knobs written into its entry in place of the true values.
    std::optional<int32_t> size, textureOffset, fileOffset;
};

class ArmorYakBuilder {
public:
    ArmorYakBuilder& piece(const ArmorPiece& p) { pieces_.push_back(p); return *this; }
    ArmorYakBuilder& piece(int row, int heroClass, uint32_t colour = 0xFF40A0FFu) {
        ArmorPiece p;
        p.row = row;
        p.heroClass = heroClass;
        p.colour = colour;
        return piece(p);
    }
    // Cuts the file to n bytes.
    ArmorYakBuilder& truncate(size_t n) { truncate_ = n; return *this; }
    // The index alone (4,096 bytes), as the start-up reads it.
    std::vector<uint8_t> index() const;
    std::vector<uint8_t> build() const;
    // Where piece i lies in the built file, and its texture offset.
    size_t pieceOffset(size_t i) const;
    size_t pieceTextureOffset(size_t i) const;

private:
    struct Laid {
        std::vector<uint8_t> bytes;
        size_t textureOffset = 0;
        size_t fileOffset = 0;
    };
    std::vector<Laid> lay() const;
    std::vector<ArmorPiece> pieces_;
    std::optional<size_t> truncate_;
};

// The sample installation's "armor.yak": a piece for every armour row (plain and enchanted) of
// the three classes that wear equipment, each tinted by its row and fitted over the class's
// sample figure (helmet, boots, gloves or body by the row's item kind), worn with the hero's
// pose (attach index -1).
ArmorYakBuilder sampleArmorYak();
// The model of one such piece: the row's kind of armour over the class's figure.
std::vector<uint8_t> sampleArmorPieceModel(int row, int heroClass);

} // namespace testsupport
