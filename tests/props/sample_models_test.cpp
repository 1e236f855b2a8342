// The sample installation's prop and item models, loaded from its lumps through the lump
// manager and the model fix-up: each draws, with the parts and bounds its prop expects (the
// chest of the chest's size with its contents as variants, barrels and kegs of their rows'
// sizes, a coin a part in the gold pile, weapons in the hand that holds them); the chest's lid
// opens through its clip and the gold pile shows more coins for more gold.
#include "prop_fixture.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/item_drawing.h"
#include "player/item_values.h"
#include "player/items.h"
#include "props/gold.h"
#include "tests/support/prop_models.h"
#include "tests/support/testing/sample_installation.h"


namespace {

using namespace testsupport;

class SampleModels : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        installAnimationClipHooks(); // clips are fixed up as their lumps load
        ASSERT_TRUE(testsupport::copySampleInstallation(install->install()));
        useIdentityViewProjection();
    }

    // Index count of the strips one draw of the model writes with this part mask.
    uint64_t drawnIndices(const uint8_t* model, const uint8_t* texture, uint64_t mask) {
        drawLog->clear();
        const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        const Vec3 where{0, 0, 0};
        drawModel(model, texture, &where, &at, nullptr, mask);
        uint64_t n = 0;
        for (const auto& [count, offset] : drawLog->strips()) n += count;
        return n;
    }
};

struct Bounds {
    int lo[3], hi[3];
};

// The box over every part of the model.
Bounds boundsOf(const VifHeader& model) {
    Bounds b{{127, 127, 127}, {-128, -128, -128}};
    for (int i = 0; i < vifPartCount(model); ++i) {
        VifPartBox box;
        if (!vifPartBox(model, i, &box)) continue;
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min<int>(b.lo[a], box.min[a]);
            b.hi[a] = std::max<int>(b.hi[a], box.max[a]);
        }
    }
    return b;
}

TEST_F(SampleModels, EachPropAndItemModelLoadsAndDrawsWithItsPartsAndBounds) {
    const struct {
        const char *lump, *model, *texture;
        int parts;
        Bounds bounds; // within a unit
    } cases[] = {
        // The chest's box (its prop is 44 across and 25 high), with its feet on the ground.
        {"chest.lmp", "chest_large.vif", "chest_large.tex", 5, {{-21, -14, 0}, {21, 14, 24}}},
        // The container rows' radius and height.
        {"barrel.lmp", "barrel.vif", "barrel.tex", 1, {{-16, -16, 0}, {16, 16, 43}}},
        {"barrel.lmp", "barrel_explode.vif", "barrel.tex", 6, {{-16, -16, 0}, {16, 16, 42}}},
        {"powderk.lmp", "powderkeg.vif", "powderkeg.tex", 1, {{-11, -11, 0}, {11, 11, 30}}},
        {"inventry.lmp", "goldpile.vif", "goldpile.tex", kGoldPileCoins, {{-7, -7, 0}, {7, 7, 3}}},
        {"equipmnt.lmp", "potion.vif", "potion.tex", 1, {{-3, -3, 0}, {3, 3, 9}}},
        // A long sword reaches ahead of the hand (-y), its grip behind it.
        {"equipmnt.lmp", "long_sword1.vif", "long_sword1.tex", 1, {{-3, -28, -1}, {3, 4, 1}}},
    };
    for (const auto& c : cases) {
        const VifHeader model = requireModelEntry(c.lump, c.model);
        ASSERT_TRUE(model) << c.model;
        const uint8_t* texture = requireLumpEntry(c.lump, c.texture);
        ASSERT_NE(texture, nullptr) << c.texture;
        EXPECT_EQ(vifPartCount(model), c.parts) << c.model;
        const Bounds b = boundsOf(model);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(b.lo[a], c.bounds.lo[a], 1) << c.model << " axis " << a;
            EXPECT_NEAR(b.hi[a], c.bounds.hi[a], 1) << c.model << " axis " << a;
        }
        // Every part draws (a box is 36 indices and more).
        for (int part = 0; part < c.parts; ++part)
            EXPECT_GE(drawnIndices(model.data, texture, uint64_t(1) << part), 20u) << c.model << " part " << part;
    }
}

TEST_F(SampleModels, EveryItemOfTheEquipmentTableDrawsAndWeaponsSitInTheRightHand) {
    int rows = 0;
    for (const EquipmentModelRow* row = equipmentModelTable; row->model; ++row, ++rows) {
        const VifHeader model = requireModelEntry("equipmnt.lmp", row->model);
        ASSERT_TRUE(model) << row->model;
        const uint8_t* texture = requireLumpEntry("equipmnt.lmp", row->texture);
        ASSERT_NE(texture, nullptr) << row->texture;
        EXPECT_GE(drawnIndices(model.data, texture, ~uint64_t(0)), 20u) << row->model;
    }
    EXPECT_EQ(rows, kEquipmentModelRows);
    // Held at the hands' attachment points: blades, axes and poles in the right (0), shields
    // and bows in the left (1).
    for (const auto& [name, hand] : {std::pair{"long_sword1.vif", 0}, {"axe1.vif", 0}, {"staff1.vif", 0},
                                     {"shield1.vif", 1}, {"compbow1.vif", 1}})
        EXPECT_EQ(int8_t(requireModelEntry("equipmnt.lmp", name).data[19]), hand) << name;
}

// Every item of the table, posed as the shop and inventory lists draw it, keeps to its row: no
// taller than the row's band on screen (z, the list's rows being 6.2 units of z apart for
// every unit of y on screen) nor wider than a long sword (x; 18 units, the size every weapon
// is brought to), so none spills over the stage column or the rows beside it.
TEST_F(SampleModels, EveryItemPosedInTheListsKeepsToItsRow) {
    computeItemTypeValues();
    requireLumpEntry("equipmnt.lmp", equipmentModelTable[0].model); // loaded and waited for
    bindEquipmentModels();
    constexpr float kRowBand = 72.0f / 6.2f;
    for (int t = 0; t < kItemTypeCount; ++t) {
        if (!itemTypeTable[t].name) continue;
        ItemInstance item{};
        item.type = t;
        item.count = 1;
        const InventoryItemPose pose = inventoryItemPose(item, 0, 0, false);
        if (!pose.model) continue;
        const Bounds b = boundsOf(modelView(pose.model));
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int corner = 0; corner < 8; ++corner) {
            const float p[3] = {float(corner & 1 ? b.hi[0] : b.lo[0]), float(corner & 2 ? b.hi[1] : b.lo[1]),
                                float(corner & 4 ? b.hi[2] : b.lo[2])};
            for (int a = 0; a < 3; ++a) {
                float v = pose.position[a];
                for (int r = 0; r < 3; ++r) v += p[r] * pose.rotation[r][a];
                lo[a] = std::min(lo[a], v);
                hi[a] = std::max(hi[a], v);
            }
        }
        EXPECT_LE(hi[2] - lo[2], kRowBand) << itemTypeTable[t].name << " is taller than its row";
        EXPECT_LE(hi[0] - lo[0], 19.0f) << itemTypeTable[t].name << " is wider than a long sword";
    }
}

// The point of the lid's front edge in the lid bone's pose at a time of the opening clip.
Vec3 lidFront(const uint8_t* clip, float time) {
    AnimChannelStack stack(1);
    pushAnimationInstant(stack, clip, kAnimHold);
    stack.channels[0].time = time;
    frameCounter += 4; // a pose buffer is taken only two frames after its last use
    const PoseBuffer* pose = getObjectPose(&stack);
    const Matrix43& m = pose->bones[1];
    const float p[3] = {0, -kChestHalfDepth, kChestHeight - 1};
    Vec3 out{m.m[3][0], m.m[3][1], m.m[3][2]};
    for (int a = 0; a < 3; ++a) {
        out.x += p[a] * m.m[a][0];
        out.y += p[a] * m.m[a][1];
        out.z += p[a] * m.m[a][2];
    }
    releaseAnimChannels(stack);
    return out;
}

TEST_F(SampleModels, TheChestLidOpensThroughItsClipAndTheContentsAreVariants) {
    const uint8_t* clip = requireLumpEntry("chest.lmp", "chest_large_open.anm");
    ASSERT_NE(clip, nullptr);
    // Shut at the start; at the end swung up and back over the hinge at the back.
    const Vec3 shut = lidFront(clip, 0);
    EXPECT_NEAR(shut.y, -kChestHalfDepth, 0.2f);
    EXPECT_NEAR(shut.z, kChestHeight - 1, 0.2f);
    const Vec3 open = lidFront(clip, float(anmClipLength(clip)));
    EXPECT_GT(open.z, kChestHeight + 10);
    EXPECT_GT(open.y, kChestHalfDepth);

    // Gold below 40, below 80, more, and the bomb: each variant shows its own part.
    const VifHeader chest = requireModelEntry("chest.lmp", "chest_large.vif");
    EXPECT_EQ(modelDrawPartMask(chest, 0) & 0x1F, 0x1u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(modelDrawPartMask(chest, uint64_t(1) << k) & 0x1F, 0x1u | (2u << k)) << k;
}

TEST_F(SampleModels, TheGoldPileShowsMoreCoinsForMoreGold) {
    const VifHeader pile = requireModelEntry("inventry.lmp", "goldpile.vif");
    const uint8_t* texture = requireLumpEntry("inventry.lmp", "goldpile.tex");
    ASSERT_TRUE(pile);
    uint64_t last = 0;
    for (int32_t amount : {0, 3, 8, 15}) {
        const uint64_t n = drawnIndices(pile.data, texture, Gold::coinPartMask(amount));
        EXPECT_GT(n, last) << amount;
        last = n;
    }
    // The fall ends on the ground.
    const uint8_t* fall = requireLumpEntry("inventry.lmp", "goldpile_fall.anm");
    ASSERT_NE(fall, nullptr);
    AnimChannelStack stack(1);
    pushAnimationInstant(stack, fall, kAnimHold);
    stack.channels[0].time = 1;
    frameCounter += 4;
    EXPECT_GT(getObjectPose(&stack)->bones[0].m[3][2], 15.0f);
    stack.channels[0].time = float(anmClipLength(fall));
    frameCounter += 4;
    evaluateSkeleton(stack);
    EXPECT_NEAR(getObjectPose(&stack)->bones[0].m[3][2], 0.0f, 0.2f);
    releaseAnimChannels(stack);
}

} // namespace
