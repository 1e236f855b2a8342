#pragma once
// Figures a person can see, for the sample installation's heroes and creatures: a body of
// coloured boxes skinned to six bones (the root at the feet with the hips, the torso with the
// head and its eyes, an arm on each side of the torso, a leg on each side of the root) and
// clips that move those bones by state, as sine strides and keyed swings: idle breathing, walk
// and run strides, an attack swing, a hit recoil, a death that ends lying on the back, jump,
// cast and block. A clip's name says its state ("death", "hit", "atack", "walk" ...).
// The figure stands on z = 0 and faces -y (the game's forward for models); +x is its left.
#include "tests/support/anm_cue_builder.h"
#include "tests/support/vif_builder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class FigureMotion { Idle, Walk, Run, Attack, Hit, Death, Jump, Cast, Block };

struct FigureDesc {
    int height = 70;               // units, 16 .. 120
    float bulk = 1.0f;             // width over a person's
    uint32_t colour = 0xFF8080FFu; // torso and arms (red in the low byte); the legs darker
    uint32_t headColour = 0;       // 0: a light shade of the colour
};

inline constexpr int kFigureBones = 6;
enum FigureBone { kFigureRoot, kFigureTorso, kFigureRightArm, kFigureLeftArm, kFigureRightLeg, kFigureLeftLeg };

// The body on a part of a model being built: palette 0 slots 0..5 hold bones 0..5, every
// vertex is skinned whole to its bone's slot, and the part's box grows to hold the figure.
void addFigureBody(VifBuilder& b, int part, const FigureDesc& d);
// A cap of hair on the head (skinned to the torso's slot), for a model drawn with the
// wearer's pose (attach index -1).
void addFigureHair(VifBuilder& b, int part, const FigureDesc& d);
// A worn piece of armour fitted over the figure, for a model drawn with the wearer's pose
// (attach index -1): a helmet over the head (the eyes left free), boots over the feet, gloves
// over the hands, a body piece over the torso and the upper arms; each box skinned whole to the
// bone of what it covers, its faces pointing at texture coordinate `uv`.
enum class FigureArmour { Helmet, Boots, Gloves, Body };
void addFigureArmour(VifBuilder& b, int part, const FigureDesc& d, FigureArmour piece, std::array<int16_t, 2> uv);
// The figure's texture: the colour atlas its faces point into.
std::vector<uint8_t> figureTexture(const FigureDesc& d);
// Where a bone turns (units, at rest), and where the right (0) or left (1) hand holds things.
std::array<float, 3> figureJoint(const FigureDesc& d, int bone);
std::array<float, 3> figureHand(const FigureDesc& d, int side);

FigureMotion figureMotionOf(const std::string& clipName);
// The clip's bones (keys, slopes, rest offsets and depths) for a motion over `length` frames:
// looping motions (idle, walk, run) end where they start; the others start and end at rest
// but for the death, which ends lying down.
std::vector<AnmBoneDesc> figureBones(const FigureDesc& d, FigureMotion motion, int32_t length);

} // namespace testsupport
