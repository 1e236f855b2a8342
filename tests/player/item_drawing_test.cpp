// Item models in the panels, checked on the recorded model draws: kind poses, scale by height,
// the shadow pass, the second player's offset and models that cannot be drawn.
#include "engine/lumps/lump_manager.h"
#include "engine/math/matrix.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "player/equipment_models.h"
#include "player/item_drawing.h"
#include "player/item_values.h"
#include "player/items.h"
#include "render/view.h"
#include "gfx/command_opcode.h"
#include "render/model_draw.h"
#include "render/vif_model.h"
#include "tests/player/item_model_fixture.h"
#include "tests/render/drawn_model.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

using namespace testsupport;

ItemInstance item(const char* descriptor) {
    ItemInstance i{};
    parseItemDescriptor(descriptor, &i);
    i.modifiers &= ~ItemMod::VariantMask; // the first model of the type
    return i;
}

int modelRow(const ItemInstance& i) {
    const ItemType* t = itemTypeOf(&i);
    const bool worn = t->kind == KindBodyArmor || t->kind == KindGloves || t->kind == KindBoots ||
                      t->kind == KindHelmet;
    return worn ? itemEquipModelIndex(i) : itemModelIndex(i);
}

class ItemDrawing : public playertest::ItemModelTest {
protected:
    void SetUp() override {
        computeItemTypeValues();
        // Models are fixed up on a device whose commands the tests read; drawn under an
        // identity view-projection, lastModelMatrix is the model's transform.
        openInstall(4 << 20, 7100);
        useIdentityViewProjection();
        LumpBuilder equipment;
        // A long sword 40 high (centre 10), body armours and the ring centred on 0, a dagger
        // flat in y and a club with no part at all.
        add(equipment, "longsword", VifBuilder().cubePart(-10, 30).quadStrip(0));
        add(equipment, "platemail", VifBuilder().cubePart(-8, 8).quadStrip(0));
        add(equipment, "leatherarmor", VifBuilder().cubePart(-8, 8).quadStrip(0));
        add(equipment, "ring+protection+1", VifBuilder().cubePart(-2, 2).quadStrip(0));
        add(equipment, "gemred", VifBuilder().cubePart(-2, 2).quadStrip(0));
        VifPart flat;
        flat.min = {-5, 3, -5};
        flat.max = {5, 3, 5};
        add(equipment, "dagger", VifBuilder().part(flat));
        add(equipment, "club", VifBuilder());
        bindEquipment(equipment);
        saved = {tweak::shop_drawitem_x, tweak::shop_drawitem_y1, tweak::shop_drawitem_z,
                 tweak::shop_drawitem_yaw, tweak::shop_drawitem_pitch, tweak::shop_drawitem_roll};
        tweak::shop_drawitem_x = -10;
        tweak::shop_drawitem_y1 = -32;
        tweak::shop_drawitem_z = -17.5f;
        tweak::shop_drawitem_yaw = 0;
        tweak::shop_drawitem_pitch = 0;
        tweak::shop_drawitem_roll = 20711;
        log->clear();
    }
    void TearDown() override {
        tweak::shop_drawitem_x = saved[0];
        tweak::shop_drawitem_y1 = saved[1];
        tweak::shop_drawitem_z = saved[2];
        tweak::shop_drawitem_yaw = saved[3];
        tweak::shop_drawitem_pitch = saved[4];
        tweak::shop_drawitem_roll = saved[5];
        ItemModelTest::TearDown();
    }
    void add(LumpBuilder& lump, const char* descriptor, VifBuilder model) {
        const int row = modelRow(item(descriptor));
        ASSERT_GE(row, 0);
        lump.add(equipmentModelTable[row].model, model.build());
    }
    // Model draws since the fixture's set-up.
    int draws() const { return log->skinnedDraws(); }
    std::array<float, 6> saved{};
};

// The turns in the order they act on the model: each rotateMatrix33 turns the model's axes
// before the turns made so far, so they are made last to first.
Matrix43 turned(std::initializer_list<std::pair<int, int>> turns) {
    Matrix43 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    for (auto t = std::rbegin(turns); t != std::rend(turns); ++t) rotateMatrix33(m, t->first, Angle16(uint16_t(t->second)));
    return m;
}

void expectRotation(const Matrix43& drawn, const Matrix43& rotation, float scale) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(drawn.m[r][c], rotation.m[r][c] * scale, 1e-5f) << r << "," << c;
}

TEST_F(ItemDrawing, ALongSwordIsScaledByItsHeightAndRolled) {
    const ItemInstance sword = item("longsword");
    drawInventoryItem(&sword, 0, 124, false);
    ASSERT_EQ(draws(), 1);
    const float scale = 18.0f / 40.0f;
    expectRotation(lastDrawnTransform(), turned({{0, 20711}, {1, -0x4000}, {2, 0x4000}}), scale);
    // Centred on its y extent: the position moves by the scaled y row times -centre (10).
    const Matrix43 t = lastDrawnTransform();
    EXPECT_NEAR(t.m[3][0], -10.0f - t.m[1][0] * 10.0f, 1e-4f);
    EXPECT_NEAR(t.m[3][1], -32.0f - t.m[1][1] * 10.0f, 1e-4f);
    EXPECT_NEAR(t.m[3][2], -17.5f - 124 / 6.2f - t.m[1][2] * 10.0f, 1e-4f);
    // Clipped to the panel's rectangle (top and bottom 16 lower), the clip undone after.
    std::vector<std::array<int32_t, 4>> scissors;
    for (auto& c : log->commands()) {
        if (c.opcode != CmdSetScissor) continue;
        auto p = c.payload();
        const uint32_t mode = p.word();
        p.word();
        const std::vector<uint8_t> rect = p.block();
        std::array<int32_t, 4> r{-1, -1, -1, -1};
        if (mode == 1 && rect.size() >= 16) std::memcpy(r.data(), rect.data(), 16);
        scissors.push_back(r);
    }
    ASSERT_GE(scissors.size(), 2u);
    EXPECT_EQ(scissors.front(), (std::array<int32_t, 4>{0, 106, 1278, 495}));
    EXPECT_EQ(modelDrawFlags, 0) << "options are cleared after the draw";
    EXPECT_EQ(haloLayerCount, 0);
}

// A weapon's length (the model's y axis) lies level at every roll, never upright through the
// rows: turned first about x, then a quarter turn about y and one about z.
TEST_F(ItemDrawing, AWeaponLiesLevelAtEveryRoll) {
    const ItemInstance sword = item("longsword");
    for (float roll : {0.0f, 8192.0f, 20711.0f, 32768.0f, 50000.0f}) {
        tweak::shop_drawitem_roll = roll;
        const InventoryItemPose pose = inventoryItemPose(sword, 0, 124, false);
        ASSERT_GT(pose.scale, 0.0f);
        EXPECT_NEAR(pose.rotation[1][2], 0.0f, 1e-5f) << "roll " << roll << ": the blade is not level";
    }
}

TEST_F(ItemDrawing, PlateIsSmallerAndHigherThanOtherBodyArmour) {
    const ItemInstance plate = item("platemail"), leather = item("leatherarmor");
    drawInventoryItem(&plate, 0, 0, false);
    const Matrix43 plateDraw = lastDrawnTransform();
    drawInventoryItem(&leather, 0, 0, false);
    const Matrix43 leatherDraw = lastDrawnTransform();
    expectRotation(plateDraw, turned({{0, 0x4000}}), 0.274f);
    expectRotation(leatherDraw, turned({{0, 0x4000}}), 0.37f);
    EXPECT_NEAR(plateDraw.m[3][2], -17.5f + 1.734f, 1e-5f);
    EXPECT_NEAR(leatherDraw.m[3][2], -17.5f + 0.62f, 1e-5f);
}

TEST_F(ItemDrawing, ARingIgnoresYawAndAGemTurns) {
    const ItemInstance ring = item("ring"), gem = item("gemred");
    ASSERT_NE(gem.modifiers & ItemMod::Gem, 0u);
    drawInventoryItem(&ring, 0, 0, false);
    const Matrix43 ringStill = lastDrawnTransform();
    drawInventoryItem(&gem, 0, 0, false);
    const Matrix43 gemStill = lastDrawnTransform();
    tweak::shop_drawitem_yaw = 0x1000;
    drawInventoryItem(&ring, 0, 0, false);
    expectRotation(lastDrawnTransform(), ringStill, 1.0f);
    expectRotation(lastDrawnTransform(), turned({{0, 8000}}), 3.38f);
    drawInventoryItem(&gem, 0, 0, false);
    expectRotation(gemStill, turned({{0, 0x2000}}), 2.0f);
    expectRotation(lastDrawnTransform(), turned({{0, 0x2000}, {2, 0x1000}}), 2.0f);
}

TEST_F(ItemDrawing, GlowingItemsCastNoShadowAndTheShadowSitsBehind) {
    const ItemInstance magic = item("ring+protection+1"), plain = item("ring");
    ASSERT_GE(itemMagicWorth(magic), 2);
    drawInventoryItem(&magic, 0, 0, true);
    EXPECT_EQ(draws(), 0) << "no shadow for a glowing ring";
    drawInventoryItem(&magic, 0, 0, false);
    EXPECT_EQ(draws(), 1);
    drawInventoryItem(&plain, 0, 0, false);
    const Matrix43 itemPass = lastDrawnTransform();
    drawInventoryItem(&plain, 0, 0, true);
    EXPECT_EQ(draws(), 3) << "a plain ring has its shadow";
    EXPECT_NEAR(lastDrawnTransform().m[3][0] - itemPass.m[3][0], 0.35f, 1e-5f);
    EXPECT_NEAR(lastDrawnTransform().m[3][1] - itemPass.m[3][1], 1.21f, 1e-5f);
    EXPECT_NEAR(lastDrawnTransform().m[3][2] - itemPass.m[3][2], -0.51f, 1e-5f);
}

TEST_F(ItemDrawing, TheSecondPlayerDrawsFurtherInX) {
    const ItemInstance sword = item("longsword");
    drawInventoryItem(&sword, 0, 50, false);
    const float first = lastDrawnTransform().m[3][0];
    drawInventoryItem(&sword, 1, 50, false);
    EXPECT_NEAR(lastDrawnTransform().m[3][0] - first, 47.0f, 1e-4f);
}

TEST_F(ItemDrawing, FlatAndPartlessModelsAndNullItemsDrawNothing) {
    const ItemInstance flat = item("dagger"), partless = item("club");
    drawInventoryItem(&flat, 0, 0, false);
    drawInventoryItem(&partless, 0, 0, false);
    drawInventoryItem(nullptr, 0, 0, false);
    ItemInstance none{};
    none.type = -1;
    drawInventoryItem(&none, 0, 0, false);
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(inventoryItemPose(flat, 0, 0, false).scale, 0.0f);
}

} // namespace
