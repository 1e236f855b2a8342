/*
 * Builds the prop and item models, textures and animation clips the tests load. Models are put
 * together from boxes and prisms with VifBuilder, and each face is coloured from one cell of a
 * small colour atlas made by colourAtlasImage. Clips are described as bones with keyed slopes and
 * encoded by buildAnmCue. Each enum of cells must list its cells in the same order as the colours
 * in the matching texture. Item shapes are chosen by words in the model name, and addItemModels
 * adds a model and texture to a lump for each row of the equipment table, plus a boulder.
 */
#include "tests/support/prop_models.h"

#include "player/equipment_models.h"
#include "render/vif_model.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

using Corner = std::array<float, 3>;

// Texture coordinates of atlas cell c, used for the colour of every face below.
std::array<int16_t, 2> cell(int c) { return atlasCellUv(c); }

// Shadow points (slot 0) over a footprint, so that the prop casts a soft shadow.
void footprintPoints(VifBuilder& b, float halfX, float halfY, float z) {
    // Corners at half the given half-extents, stored in sixteenths of a unit, with a radius of
    // halfX but never below 8; halfX 20 puts x at ±10, stored as ±160.
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1 ? 0.5f : -0.5f) * halfX, y = (i & 2 ? 0.5f : -0.5f) * halfY;
        b.point({{int16_t(16 * x), int16_t(16 * y), int16_t(16 * z)}, 0, int16_t(std::max(8.0f, halfX))});
    }
}

// Chest colours.
enum ChestCell { kWood, kDarkWood, kIron, kGold, kBomb, kFuse };

// A bone turning about x at a joint, keyed as (frame, degrees) and eased between keys, or
// moving (units along z) when `lift` is set; the bone below it (depth) is the root.
AnmBoneDesc keyedBone(const std::vector<std::pair<int32_t, double>>& keys, Corner joint, int8_t depth, bool lift) {
    AnmBoneDesc bone;
    bone.depth = depth;
    for (int a = 0; a < 3; ++a) {
        // Joint position in 64ths of a unit, with rest its negation: a joint at z 12 gives
        // position 768 and rest -768.
        bone.rest[size_t(a)] = int16_t(std::lround(-64.0 * joint[size_t(a)]));
        bone.position[size_t(a)] = int16_t(std::lround(64.0 * joint[size_t(a)]));
    }
    // Samples every two frames, each segment's slope aimed from the value reached.
    std::vector<int32_t> times;
    // Samples run every 2 frames from the first key, plus the last key's frame: keys at 0 and 7
    // give 0, 2, 4, 6, 7. Keys must be non-empty and sorted by frame.
    for (int32_t t = keys.front().first; t < keys.back().first; t += 2) times.push_back(t);
    times.push_back(keys.back().first);
    const auto valueAt = [&](int32_t t) {
        for (size_t i = 1; i < keys.size(); ++i)
            if (t <= keys[i].first) {
                const double u = double(t - keys[i - 1].first) / double(keys[i].first - keys[i - 1].first);
                const double s = u * u * (3 - 2 * u);
                return keys[i - 1].second * (1 - s) + keys[i].second * s;
            }
        return keys.back().second;
    };
    const auto quat = [](double degrees) {
        // Half the angle in radians; its cos and sin are the w and x parts of a turn about x, so
        // -90 degrees gives about (0.707, -0.707).
        const double half = degrees * M_PI / 360.0;
        return std::array<double, 2>{std::cos(half), std::sin(half)};
    };
    // A lifting bone starts at its joint raised by the first value.
    if (lift) bone.position[2] = int16_t(std::lround(64.0 * (joint[2] + valueAt(times.front()))));
    std::array<double, 2> reached = lift ? std::array<double, 2>{bone.position[2] / 64.0 - joint[2], 0}
                                         : quat(valueAt(times.front()));
    if (!lift) {
        bone.rotation[0] = int16_t(std::lround(4096 * reached[0]));
        bone.rotation[1] = int16_t(std::lround(4096 * reached[1]));
        // reached is read back from the rounded 4096ths, so the first slope starts from what the
        // file will hold rather than the exact value.
        reached = {bone.rotation[0] / 4096.0, bone.rotation[1] / 4096.0};
    }
    // One slope step is 1/512 of a unit per frame for movement, and 1/131072 of a quaternion part
    // per frame for turning.
    const double unit = lift ? 1.0 / 512.0 : 1.0 / 131072.0;
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const int32_t span = times[i + 1] - times[i];
        const double next = valueAt(times[i + 1]);
        const std::array<double, 2> target = lift ? std::array<double, 2>{next, 0} : quat(next);
        AnmSlopeKey key{times[i], {}};
        for (int c = 0; c < (lift ? 1 : 2); ++c) {
            // Each slope aims from the value reached so far to the next sample, then reached
            // advances by the rounded slope, so rounding error is taken up by the next segment
            // instead of adding up; moving 2 units over 2 frames gives slope 512.
            const double slope = std::clamp((target[size_t(c)] - reached[size_t(c)]) / (unit * span), -32768.0, 32767.0);
            // Movement is stored in the z slope, index 2, and a turn in indices 0 and 1.
            key.slope[size_t(lift ? 2 : c)] = int16_t(std::lround(slope));
            reached[size_t(c)] += key.slope[size_t(lift ? 2 : c)] * unit * span;
        }
        (lift ? bone.positionSlopes : bone.rotationSlopes).push_back(key);
    }
    (lift ? bone.positionSlopes : bone.rotationSlopes).push_back({times.back(), {}});
    return bone;
}

} // namespace

std::vector<uint8_t> chestModel() {
    VifBuilder b;
    b.flags(kVifHasVariants);
    // Five parts: 0 for the body and lid, 1 to 3 for the growing gold, 4 for the bomb.
    for (int i = 0; i < 5; ++i) b.solidPart();
    b.palette(0, 0, 0).palette(0, 1, 1);
    const float w = kChestHalfWidth, d = kChestHalfDepth, z = kChestHingeZ, top = kChestHeight;
    // The body, its iron bands and feet.
    b.solidBox(0, {-w, -d, 1.5f}, {w, d, z}, 0, cell(kWood));
    for (float x : {-w + 4, w - 6})
        b.solidBox(0, {x, -d - 0.6f, 1.5f}, {x + 2, d + 0.6f, z}, 0, cell(kIron));
    for (float x : {-w, w - 4})
        for (float y : {-d, d - 4}) b.solidBox(0, {x, y, 0}, {x + 4, y + 4, 1.5f}, 0, cell(kDarkWood));
    // The lid and its ridge, bands and lock, on bone 1.
    b.solidBox(0, {-w - 0.5f, -d - 0.5f, z}, {w + 0.5f, d + 0.5f, top - 3}, 1, cell(kDarkWood));
    b.solidBox(0, {-w - 0.5f, -d * 0.6f, top - 3}, {w + 0.5f, d * 0.6f, top}, 1, cell(kDarkWood));
    for (float x : {-w + 4, w - 6})
        b.solidBox(0, {x, -d - 1.1f, z}, {x + 2, d + 1.1f, top - 2.5f}, 1, cell(kIron));
    b.solidBox(0, {-2.5f, -d - 1.6f, z - 3}, {2.5f, -d - 0.4f, z + 3}, 1, cell(kGold));
    // The contents on the body's top, under the lid: a little gold, more, a heap; the bomb.
    b.solidBox(1, {-6, -4, z}, {4, 4, z + 1.5f}, 0, cell(kGold));
    b.solidBox(2, {-12, -7, z}, {10, 7, z + 2.5f}, 0, cell(kGold));
    b.solidBox(3, {-16, -9, z}, {16, 9, z + 3}, 0, cell(kGold));
    b.solidBox(3, {-9, -5, z + 3}, {9, 5, z + 5}, 0, cell(kGold));
    b.solidPrism(4, 0, 0, 4, z, z + 5, 8, 0, cell(kBomb));
    b.solidBox(4, {-0.6f, -0.6f, z + 5}, {0.6f, 0.6f, z + 7}, 0, cell(kFuse));
    // 0x1E has bits 1 to 4 set, one for each content part, and leaves bit 0 of the body clear.
    b.hiddenMask(0x1E);
    // Four variants, variant k naming part k + 1 alone by its bit: one each for the three gold
    // heaps and the bomb.
    for (int k = 0; k < 4; ++k) b.variant(uint64_t(1) << (k + 1), 0);
    // The fuse's point on the lid's top.
    b.attachment(VifAttachment{1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, top}});
    // Shadow points at height 8 over the body's footprint.
    footprintPoints(b, w, d, 8);
    return b.build();
}

std::vector<uint8_t> chestTexture() {
    // Colours in ChestCell order, since kWood is cell 0, kDarkWood cell 1 and so on.
    return colourAtlasImage({0xFF1E4C8Cu, 0xFF14355Eu, 0xFF404448u, 0xFF20C8F0u, 0xFF202020u, 0xFF1030E0u});
}

std::vector<uint8_t> chestOpenClip(int32_t length) {
    AnmCueDesc clip;
    // The lid turns over frames 0 to length - 2 (at least 2) and holds the open angle to the end,
    // so length 30 turns until 28.
    clip.length = length;
    AnmBoneDesc root;
    // Bone 0 is a root with no keys; the lid bone is keyed at depth 1 below it.
    clip.bones.push_back(root);
    // The hinge is the lid's back edge (+y is back); a turn about x by a negative angle lifts
    // the lid's front.
    clip.bones.push_back(keyedBone({{0, 0}, {std::max<int32_t>(2, length - 2), -kChestOpenDegrees}, {length, -kChestOpenDegrees}},
                                   {0, kChestHalfDepth + 0.5f, kChestHingeZ}, 1, false));
    return buildAnmCue(clip);
}

namespace {

enum BarrelCell { kStave, kHoop, kBarrelLid };

} // namespace

std::vector<uint8_t> barrelModel(float radius, float height) {
    VifBuilder b;
    b.solidPart();
    b.palette(0, 0, 0);
    // One unit inside the given radius, so hoops standing 0.8 out stay close to it.
    const float r = radius - 1;
    // Ten-sided staves; the hoops sit at 15% and 80% of the height, each max(2, 7% of height)
    // tall, so height 30 gives hoops from 4.5 and from 24, 2.1 tall.
    b.solidPrism(0, 0, 0, r, 0, height, 10, 0, cell(kStave));
    for (float at : {0.15f, 0.8f})
        b.solidPrism(0, 0, 0, r + 0.8f, height * at, height * at + std::max(2.0f, height * 0.07f), 10, 0, cell(kHoop));
    b.solidPrism(0, 0, 0, r * 0.8f, height, height + 0.5f, 10, 0, cell(kBarrelLid));
    // Shadow points at half height over the barrel's footprint.
    footprintPoints(b, r, r, height / 2);
    return b.build();
}

std::vector<uint8_t> barrelTexture(bool keg) {
    // A keg takes darker colours; both lists follow BarrelCell order.
    if (keg) return colourAtlasImage({0xFF203048u, 0xFF2020B0u, 0xFF101820u});
    return colourAtlasImage({0xFF2A5A96u, 0xFF383C40u, 0xFF1C4070u});
}

std::vector<uint8_t> brokenBarrelModel(float radius, float height) {
    VifBuilder b;
    // Six parts: one for each of the four staves, then the hoop and the lid.
    for (int i = 0; i < 6; ++i) b.solidPart();
    b.palette(0, 0, 0);
    const float r = radius - 1;
    // Four staves around the barrel, two low and two high.
    for (int i = 0; i < 4; ++i) {
        // Quarter turns offset by 0.3 radians; the odd staves (1 and 3) start at 45% of the
        // height, which gives two low and two high.
        const double a = M_PI / 2 * i + 0.3;
        const float x = float(r * std::cos(a)), y = float(r * std::sin(a));
        const float z0 = i % 2 ? height * 0.45f : 0, z1 = z0 + height * 0.5f;
        b.solidBox(i, {x - 2.5f, y - 2.5f, z0}, {x + 2.5f, y + 2.5f, z1}, 0, cell(kStave));
    }
    b.solidPrism(4, 0, 0, r * 0.6f, height * 0.3f, height * 0.3f + 2, 8, 0, cell(kHoop));
    b.solidPrism(5, 0, 0, r * 0.8f, height - 1, height, 8, 0, cell(kBarrelLid));
    // Unlike barrelModel, no shadow points are added.
    return b.build();
}

namespace {

// Where coin k of the heap lies: a ring on the ground, a smaller ring on it, a top.
Corner coinPlace(int k) {
    // Rings of 7, 5 and 3 around a centre coin: coins 1 to 7 at radius 4.2 on the ground, 8 to 12
    // at radius 2.2 one unit up, 13 onward at radius 1 two units up; past coin 15 the top ring's
    // places repeat.
    if (k == 0) return {0, 0, 0};
    if (k <= 7) {
        const double a = 2 * M_PI * (k - 1) / 7;
        return {float(4.2 * std::cos(a)), float(4.2 * std::sin(a)), 0};
    }
    if (k <= 12) {
        const double a = 2 * M_PI * (k - 8) / 5 + 0.4;
        return {float(2.2 * std::cos(a)), float(2.2 * std::sin(a)), 1.0f};
    }
    const double a = 2 * M_PI * (k - 13) / 3 + 1.1;
    return {float(1.0 * std::cos(a)), float(1.0 * std::sin(a)), 2.0f};
}

} // namespace

std::vector<uint8_t> goldPileModel() {
    VifBuilder b;
    b.palette(0, 0, 0);
    for (int k = 0; k < kGoldPileCoins; ++k) {
        // Coin k's prism goes into part k, so each coin is its own part; every third coin (k % 3
        // == 0) takes the darker cell 1.
        b.solidPart();
        const Corner at = coinPlace(k);
        b.solidPrism(k, at[0], at[1], 2.2f, at[2], at[2] + 1.0f, 6, 0, cell(k % 3 == 0 ? 1 : 0), 0.08f * float(k));
    }
    return b.build();
}

std::vector<uint8_t> goldPileTexture() { return colourAtlasImage({0xFF30D0FFu, 0xFF1898D8u}); }

std::vector<uint8_t> goldPileFallClip(int32_t length) {
    AnmCueDesc clip;
    clip.length = length;
    // Landing at 5/12 of the clip, the top of the bounce at 8/12, rest two frames before the end:
    // length 24 gives 10, 16 and 22. The max calls push the keys apart for short clips.
    const int32_t land = std::max<int32_t>(2, length * 5 / 12), bounce = std::max<int32_t>(land + 1, length * 8 / 12),
                  rest = std::max<int32_t>(bounce + 1, length - 2);
    // A lifting root: 24 units up at frame 0, down to 0, up 5 on the bounce, and 0 at rest.
    clip.bones.push_back(keyedBone({{0, 24}, {land, 0}, {bounce, 5}, {rest, 0}, {length, 0}}, {0, 0, 0}, 0, true));
    return buildAnmCue(clip);
}

namespace {

// Item colours by what the name says.
uint32_t materialColour(const std::string& n) {
    // The first match wins, so order matters: "halfplate" is tested before "plate", and "shield"
    // before "leather", so a leather shield is green; a name matching nothing gets steel.
    const auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
    if (has("onyx")) return 0xFF402020u;
    if (has("frost")) return 0xFFF0D0A0u;
    if (has("twinkle")) return 0xFFF0A0F0u;
    if (has("clothes")) return 0xFF70A0C0u;
    if (has("shield")) return 0xFF38B040u; // a painted face, told apart from the steel in the hand
    if (has("leather")) return 0xFF285078u;
    if (has("padded")) return 0xFF80B0D0u;
    if (has("studded")) return 0xFF305070u;
    if (has("scale")) return 0xFF709070u;
    if (has("halfplate")) return 0xFFB0B0B8u;
    if (has("chain")) return 0xFF989898u;
    if (has("plate")) return 0xFFD8D8E0u;
    if (has("red")) return 0xFF2020E0u;
    if (has("green")) return 0xFF20C040u;
    if (has("blue")) return 0xFFE04020u;
    if (has("white")) return 0xFFF0F0F0u;
    if (has("gold") || has("ring") || has("amulet")) return 0xFF30C8F0u;
    if (has("bow") || has("staff") || has("club") || has("quiver")) return 0xFF2A5A8Cu; // wood
    return 0xFFC8C8D0u; // steel
}

enum ItemCell { kMain, kGrip, kTrim, kDark };

// Four colours in ItemCell order (main, grip, trim, dark); a potion takes its liquid colour from
// "mana" or "onyx" in the name, else a default.
std::vector<uint32_t> itemColours(const std::string& textureName) {
    const auto has = [&](const char* w) { return textureName.find(w) != std::string::npos; };
    if (has("potion")) {
        const uint32_t liquid = has("mana") ? 0xFFE04020u : has("onyx") ? 0xFF602040u : 0xFF2020D0u;
        return {liquid, 0xFFE0E8E0u, 0xFF306090u, 0xFF202020u};
    }
    if (has("scroll")) return {0xFFA0D8E8u, 0xFF2040A0u, 0xFF1010A0u, 0xFF202020u};
    return {materialColour(textureName), 0xFF204060u, 0xFF40A0D0u, 0xFF303030u};
}

struct Shaper {
    VifBuilder& b;
    // Every box goes into part 0 on bone 0.
    void box(Corner lo, Corner hi, int c) { b.solidBox(0, lo, hi, 0, cell(c)); }
    // Points every two units along the working end, from y0 to y1 (y1 < y0): where an
    // enchanted weapon's flames and bolts start.
    void edge(float y0, float y1) {
        // Includes y1 when a step lands on it: edge(-2, -28) gives 14 points at -2, -4, ..., -28,
        // each stored in sixteenths.
        for (float y = y0; y >= y1; y -= 2) b.point({{0, int16_t(16 * y), 0}, 0, 12});
    }
};

// A weapon with a grip behind the hand (+y) and its working end ahead (-y).
void blade(Shaper& s, float length, float width) {
    s.box({-0.6f, 0, -0.6f}, {0.6f, 4, 0.6f}, kGrip);
    // The guard reaches past the blade on both sides, by 1 unit for blades under 12 long and by 2
    // otherwise.
    const float guard = width + (length < 12 ? 1.0f : 2.0f); // a dagger's guard is short
    s.box({-guard, -0.6f, -0.8f}, {guard, 0.6f, 0.8f}, kTrim);
    s.box({-width, -length, -0.3f}, {width, -0.6f, 0.3f}, kMain);
    // A tip half as wide reaches 2 beyond the length, where the edge points end.
    s.box({-width * 0.5f, -length - 2, -0.3f}, {width * 0.5f, -length, 0.3f}, kMain);
    s.edge(-2, -length - 2);
}

void hafted(Shaper& s, float length, Corner headLo, Corner headHi) {
    // The haft runs from 4 behind the hand to the far end at -length, and the head's y bounds
    // count from that end: an axe of length 20 with head y 0 to 6 spans -20 to -14.
    s.box({-0.6f, -length, -0.6f}, {0.6f, 4, 0.6f}, kGrip);
    s.box({headLo[0], -length + headLo[1], headLo[2]}, {headHi[0], -length + headHi[1], headHi[2]}, kMain);
    s.edge(-length + headHi[1], -length + headLo[1]);
}

float lengthBy(const std::string& n, float shortLength, float longLength) {
    // Names of two-handed weapons get the long length, all others the short one.
    return n.find("dbl_hand") != std::string::npos || n.find("bastard") != std::string::npos || n.find("maul") != std::string::npos
               ? longLength
               : shortLength;
}

// Tests words in order and builds the first shape that matches; itemModel hands the return value
// to attachIndex: 1 for shields and bows, 2 for quivers, 0 otherwise.
int8_t shapeItem(VifBuilder& b, const std::string& n) {
    Shaper s{b};
    const auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
    if (has("potion")) {
        // Small, med or large bottle radius; the body is 2.4 radii tall, so 3.4 gives 8.16, with
        // the neck and cork stacked above it.
        const float r = has("large") ? 3.4f : has("med") ? 2.8f : 2.3f, h = r * 2.4f;
        b.solidPrism(0, 0, 0, r, 0, h, 8, 0, cell(kMain));
        b.solidPrism(0, 0, 0, r * 0.4f, h, h + r, 6, 0, cell(kGrip));
        b.solidPrism(0, 0, 0, r * 0.45f, h + r, h + r * 1.4f, 6, 0, cell(kTrim));
        return 0;
    }
    // Tested first, so a pickup model of body armour, boots, gloves or a helmet never reaches the
    // weapon shapes.
    if (has("pickup_")) {
        if (has("body")) {
            s.box({-7, -3, 0}, {7, 3, 12}, kMain);
            for (float x : {-10.5f, 7.0f}) s.box({x, -2.5f, 5}, {x + 3.5f, 2.5f, 12}, kMain);
        } else if (has("boots")) {
            for (float x : {-5.0f, 1.0f}) {
                s.box({x, -2, 0}, {x + 4, 2, 6}, kMain);
                s.box({x, -5, 0}, {x + 4, -2, 2}, kMain);
            }
        } else if (has("gloves")) {
            for (float x : {-6.0f, 1.5f}) s.box({x, -3, 0}, {x + 4.5f, 3, 2}, kMain);
        } else {
            // A helmet small enough for a list row at the lists' helmet scale.
            b.solidPrism(0, 0, 0, 4, 0, 4, 8, 0, cell(kMain));
            b.solidPrism(0, 0, 0, 2.8f, 4, 5.6f, 8, 0, cell(kMain));
        }
        return 0;
    }
    if (has("shield")) {
        // Sized for a list row at the lists' shield scale as well as for the hand.
        s.box({0, -6, -6.5f}, {1.2f, 6, 6.5f}, kMain);
        s.box({-0.4f, -7, -7.5f}, {1.4f, 7, -6.5f}, kTrim);
        s.box({-0.4f, -7, 6.5f}, {1.4f, 7, 7.5f}, kTrim);
        s.box({1.2f, -2, -2}, {2.4f, 2, 2}, kTrim);
        return 1;
    }
    // Bows and quivers, like every weapon, lie along y: the lists size weapons by their y extent.
    if (has("bow")) {
        s.box({-0.6f, -2, -0.6f}, {0.6f, 2, 0.6f}, kGrip);
        s.box({-0.5f, 2, -1.5f}, {0.5f, 16, -0.3f}, kMain);
        s.box({-0.5f, -16, -1.5f}, {0.5f, -2, -0.3f}, kMain);
        s.box({-0.15f, -16, 2.5f}, {0.15f, 16, 2.8f}, kTrim);
        return 1;
    }
    if (has("quiver")) {
        s.box({-1.6f, 0, -1.6f}, {1.6f, 16, 1.6f}, kMain);
        s.box({-0.3f, 16, -0.3f}, {0.3f, 20, 0.3f}, kTrim);
        return 2;
    }
    // Tested after "bow" and "quiver", so names holding either never reach the arrow shape.
    if (has("arrow")) {
        s.box({-0.25f, -18, -0.25f}, {0.25f, 0, 0.25f}, kGrip);
        s.box({-0.6f, -20, -0.6f}, {0.6f, -18, 0.6f}, kMain);
        s.box({-0.1f, -1, -1}, {0.1f, 2, 1}, kTrim);
        return 0;
    }
    if (has("ring")) {
        // A band 1.6 across: the lists draw rings more than three times their size.
        for (int i = 0; i < 4; ++i) {
            // Four small blocks 0.55 from the centre: i = 0 at x -0.55, 1 at y 0.55, 2 at x 0.55,
            // 3 at y -0.55.
            const float x = i % 2 ? 0.0f : (i ? 0.55f : -0.55f), y = i % 2 ? (i == 1 ? 0.55f : -0.55f) : 0.0f;
            s.box({x - 0.25f, y - 0.25f, 0}, {x + 0.25f, y + 0.25f, 0.4f}, kMain);
        }
        return 0;
    }
    if (has("amulet")) {
        s.box({-1.5f, -1.5f, 0}, {1.5f, 1.5f, 0.6f}, kMain);
        s.box({-0.2f, 1.5f, 0}, {0.2f, 5, 0.3f}, kTrim);
        return 0;
    }
    if (has("gem")) {
        b.solidPrism(0, 0, 0, 1.6f, 0, 1.6f, 6, 0, cell(kMain));
        return 0;
    }
    if (has("scroll")) {
        b.solidPrism(0, 0, 0, 1.5f, 0, 10, 6, 0, cell(kMain));
        s.box({-1.6f, -0.4f, 4}, {1.6f, 0.4f, 6}, kTrim);
        return 0;
    }
    // Pole arms share one haft from y 10 to -46; head boxes are added by name, and the edge points
    // run from -40 to -52.
    if (has("staff") || has("spear") || has("halberd")) {
        s.box({-0.7f, -46, -0.7f}, {0.7f, 10, 0.7f}, kGrip);
        if (has("spear")) s.box({-0.9f, -52, -0.4f}, {0.9f, -46, 0.4f}, kMain);
        if (has("halberd")) {
            s.box({-0.9f, -52, -0.4f}, {0.9f, -46, 0.4f}, kMain);
            s.box({-0.4f, -46, 0}, {0.4f, -40, 7}, kMain);
        }
        if (has("staff")) s.box({-1.6f, -49, -1.6f}, {1.6f, -46, 1.6f}, kTrim);
        s.edge(-40, -52);
        return 0;
    }
    if (has("axe")) {
        const float length = lengthBy(n, 20, 30);
        // Head 0.8 thick, 6 along the haft and 30% of the length high, so a two-handed axe of 30
        // gets a head 9 high.
        hafted(s, length, {-0.4f, 0, 0}, {0.4f, 6, length * 0.3f});
        return 0;
    }
    if (has("hammer") || has("mace") || has("club") || has("maul") || has("morningstar")) {
        const float length = lengthBy(n, 18, 28), head = has("club") ? 2.0f : 2.6f;
        // A head reaching head units each way from the haft's end, and 1.5 x head back along the
        // haft.
        hafted(s, length, {-head, -head, -head}, {head, head * 1.5f, head});
        return 0;
    }
    // Blades.
    const float length = has("dagger")    ? 10
                         : has("short")   ? 18
                         : has("dbl_hand") ? 36
                         : has("bastard") ? 30
                         : has("scimitar") ? 24
                                           : 26;
    // Any name not matched above is a blade: dagger 10, short 18, dbl_hand 36, bastard 30,
    // scimitar 24, else 26, with the first word of these found deciding.
    blade(s, length, has("dagger") ? 0.7f : 1.0f);
    return 0;
}

} // namespace

std::vector<uint8_t> itemModel(const std::string& modelName) {
    VifBuilder b;
    b.solidPart();
    b.palette(0, 0, 0);
    // The shape is built before attachIndex is called with shapeItem's return value.
    b.attachIndex(shapeItem(b, modelName));
    return b.build();
}

std::vector<uint8_t> itemTexture(const std::string& textureName) { return colourAtlasImage(itemColours(textureName)); }

void addItemModels(LumpBuilder& lump) {
    // The table ends at the first row whose model is null.
    for (const EquipmentModelRow* row = equipmentModelTable; row->model; ++row) {
        // rowIndex < 0 means the lump has no such entry, so a model or texture shared by rows is
        // added once, and entries already in the lump are kept.
        if (lump.rowIndex(row->model) < 0) lump.add(row->model, itemModel(row->model));
        if (lump.rowIndex(row->texture) < 0) lump.add(row->texture, itemTexture(row->texture));
    }
    // The boulder is added only when the lump lacks its model; it is two stacked prisms, the upper
    // one offset.
    if (lump.rowIndex("boulder.vif") < 0) {
        VifBuilder rock;
        rock.solidPart();
        rock.palette(0, 0, 0);
        rock.solidPrism(0, 0, 0, 2, -2, 1, 7, 0, cell(kMain));
        rock.solidPrism(0, 0.3f, -0.2f, 1.4f, 1, 2, 5, 0, cell(kMain), 0.1f);
        lump.add("boulder.vif", rock.build());
        // A one-colour atlas, so cell(kMain), which is cell 0, takes this grey.
        lump.add("boulder.tex", colourAtlasImage({0xFF707880u}));
    }
}

} // namespace testsupport
