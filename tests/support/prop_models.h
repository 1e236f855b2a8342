#pragma once
// Models of coloured solids for the sample installation's props and items, each with its colour
// atlas texture (tex_builder's): a chest whose lid (bone 1, hinged at the back) its opening
// clip swings up, with gold heaps and a bomb inside shown by its variants; barrels and kegs
// with their hoops, and broken ones in pieces (one piece a part); the gold pile (a coin a part,
// so that a bigger amount shows more coins) with its fall clip; and every item model the
// equipment table names ("equipmnt.lmp"), shaped by what its name says: blades, axes, hammers,
// poles, bows, shields, potions, armour lying on the ground, rings, gems and scrolls. Models
// stand on z = 0 and face -y; weapons lie along -y from the hand that holds them.
#include "tests/support/lump_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The chest's size: its box (x, y half widths, height), the lid's hinge height and the
// angle the opening clip turns it (degrees back over its hinge).
inline constexpr float kChestHalfWidth = 20, kChestHalfDepth = 12, kChestHeight = 24, kChestHingeZ = 16;
inline constexpr double kChestOpenDegrees = 105;

// Parts: 0 the chest (its body on bone 0, the lid and lock on bone 1), 1 a little gold, 2
// more, 3 much gold, 4 the bomb; variant k (bits 0..3) shows part k + 1. Attachment 0 is on
// the lid, for the bomb's fuse.
std::vector<uint8_t> chestModel();
std::vector<uint8_t> chestTexture();
// Two bones: the lid turns from shut to open over `length` frames and stays open.
std::vector<uint8_t> chestOpenClip(int32_t length = 20);
// A barrel of radius and height (units) with two hoops and a lid, and its texture (a powder
// keg's darker, with red hoops).
std::vector<uint8_t> barrelModel(float radius, float height);
std::vector<uint8_t> barrelTexture(bool keg = false);
// Its pieces: six parts (four staves, a hoop, the lid).
std::vector<uint8_t> brokenBarrelModel(float radius, float height);
// Sixteen coins, part k the (k+1)-th coin of the heap; its texture; the fall (a drop with a
// bounce of the one bone).
inline constexpr int kGoldPileCoins = 16;
std::vector<uint8_t> goldPileModel();
std::vector<uint8_t> goldPileTexture();
std::vector<uint8_t> goldPileFallClip(int32_t length = 24);

// "equipmnt.lmp": a model and texture for every row of the equipment model table (each name
// once), and the meteor's boulder, a rough rock of 4 units.
void addItemModels(LumpBuilder& lump);
// One item model and its texture by entry name ("long_sword1.vif", "potionmana.tex" ...).
std::vector<uint8_t> itemModel(const std::string& modelName);
std::vector<uint8_t> itemTexture(const std::string& textureName);

} // namespace testsupport
