// Every item model of the sample installation as the item lists show it: placed by the game's
// tweak values (the built-in table, then the sample's file) under the camera of the screen that
// draws the list (the shop's, the inventory's), each model's part boxes projected onto the
// 640 x 480 layout lie inside the item's row and its panel, right of the row's numbers (the
// damage, the element icons, the weight and the price end at 185 units from the panel's left
// edge), for the first player's panel and the second's.
#include "engine/lumps/lump_manager.h"
#include "engine/math/matrix.h"
#include "engine/tweak_registry.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "player/equipment_models.h"
#include "player/item_drawing.h"
#include "player/item_values.h"
#include "player/items.h"
#include "render/model_draw.h"
#include "render/view.h"
#include "render/vif_model.h"
#include "tests/player/item_model_fixture.h"
#include "tests/render/drawn_model.h"
#include "tests/support/lump_builder.h"
#include "tests/support/prop_models.h"
#include "tests/support/sample_tweaks.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// The panel's layout: rows 72 units apart, the first at y 132 (140 less half the cursor
// picture), a row's texts from y - 25 to y + 40; the numbers of a row end at x + 185. The
// four rows above the help band are checked (the pictures sink a little against their rows
// from one row to the next).
constexpr int32_t kRowHeight = 72, kFirstRowY = 132, kNumbersEnd = 185;
// The second player's pictures are 47 world units further along x: at the lists' depth a
// little less than the 320 units between the panels.
constexpr int32_t kSecondPanelDrift = 16;
// The part boxes are whole model units, rounded outward: larger than the models (a ring's box
// by a quarter at the lists' ring scale).
constexpr int32_t kBoxRounding = 7;

class ItemRows : public playertest::ItemModelTest {
protected:
    void SetUp() override {
        openInstall(16 << 20, 7110);
        LumpBuilder equipment;
        addItemModels(equipment);
        bindEquipment(equipment);
        computeItemTypeValues();
        for (int32_t i = 0; i < tweakCount; ++i)
            if (tweakRegistry[i].value) kept.push_back(*tweakRegistry[i].value);
        applyTweakDefaults(builtInTweakDefaults);
        const std::string text = sampleTweakValues();
        applyTweakOverrideText(text.c_str(), text.size());
    }
    void TearDown() override {
        size_t k = 0;
        for (int32_t i = 0; i < tweakCount; ++i)
            if (tweakRegistry[i].value) *tweakRegistry[i].value = kept[k++];
        ItemModelTest::TearDown();
    }
    std::vector<float> kept;
};

struct ScreenBox {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
};

// The projected box of the model's parts as the pose places them.
ScreenBox projectedBox(const InventoryItemPose& pose) {
    ScreenBox s;
    const VifHeader view = modelView(pose.model);
    for (int part = 0; part < vifPartCount(view); ++part) {
        VifPartBox box;
        if (!vifPartBox(view, part, &box)) continue;
        for (int corner = 0; corner < 8; ++corner) {
            const float p[3] = {float(corner & 1 ? box.max[0] : box.min[0]), float(corner & 2 ? box.max[1] : box.min[1]),
                                float(corner & 4 ? box.max[2] : box.min[2])};
            Vec3 world{pose.position[0], pose.position[1], pose.position[2]};
            world.x += p[0] * pose.rotation[0][0] + p[1] * pose.rotation[1][0] + p[2] * pose.rotation[2][0];
            world.y += p[0] * pose.rotation[0][1] + p[1] * pose.rotation[1][1] + p[2] * pose.rotation[2][1];
            world.z += p[0] * pose.rotation[0][2] + p[1] * pose.rotation[1][2] + p[2] * pose.rotation[2][2];
            float x = 0, y = 0, w = 0;
            transformByView(world, x, y, w);
            s.x0 = std::min(s.x0, 320.0f + x / w);
            s.x1 = std::max(s.x1, 320.0f + x / w);
            s.y0 = std::min(s.y0, 240.0f + y / w);
            s.y1 = std::max(s.y1, 240.0f + y / w);
        }
    }
    return s;
}

TEST_F(ItemRows, EverySampleItemLiesInItsRowRightOfItsNumbersOnEitherPanel) {
    const struct {
        const char* screen;
        const float* camera[3];
    } screens[] = {{"shop", {&tweak::shop_camera_x, &tweak::shop_camera_y, &tweak::shop_camera_z}},
                   {"inventory", {&tweak::inventory_camera_x, &tweak::inventory_camera_y, &tweak::inventory_camera_z}}};
    int checked = 0;
    for (const auto& screen : screens) {
        setCamera(Vec3{*screen.camera[0], *screen.camera[1], *screen.camera[2]}, Angle16(0), Angle16(0), nullptr);
        for (int type = 0; type < kItemTypeCount && itemTypeTable[type].name; ++type) {
            const ItemType& t = itemTypeTable[type];
            if (t.bag > BagMagic) continue;
            for (int row = 0; row < 4; ++row) {
                const int32_t y = kFirstRowY + kRowHeight * row;
                const float lift = t.bag == BagArmor ? 4.856f : 1.79f;
                ScreenBox boxes[2];
                bool drawn = true;
                for (int player = 0; player < 2 && drawn; ++player) {
                    ItemInstance item{};
                    item.type = int16_t(type);
                    item.count = 1;
                    const InventoryItemPose pose =
                        inventoryItemPose(item, player, int32_t(float(y) + 200.0f - lift), false);
                    drawn = pose.model && pose.scale > 0;
                    if (drawn) boxes[player] = projectedBox(pose);
                }
                if (!drawn) continue;
                for (int player = 0; player < 2; ++player) {
                    const ScreenBox& s = boxes[player];
                    const int32_t x = 320 * player;
                    const std::string where = std::string(screen.screen) + ", player " + std::to_string(player + 1) +
                                              ", \"" + t.name + "\" in the row at y " + std::to_string(y) + ": x " +
                                              std::to_string(s.x0) + " to " + std::to_string(s.x1) + ", y " +
                                              std::to_string(s.y0) + " to " + std::to_string(s.y1);
                    EXPECT_GE(s.x0, float(x + kNumbersEnd - (player == 0 ? 0 : kSecondPanelDrift))) << where;
                    EXPECT_LE(s.x1, float(x + 320)) << where;
                    EXPECT_GE(s.y0, float(y - 25 - kBoxRounding)) << where;
                    EXPECT_LE(s.y1, float(y + 40 + kBoxRounding)) << where;
                    ++checked;
                }
                // The second player's picture lies in his panel where the first player's lies in
                // his: 47 units further along x, seen from the camera in the middle.
                const float first = (boxes[0].x0 + boxes[0].x1) / 2, second = (boxes[1].x0 + boxes[1].x1) / 2;
                EXPECT_NEAR(second - first, 320.0f, float(2 * kSecondPanelDrift))
                    << screen.screen << ", \"" << t.name << "\" in the row at y " << y;
            }
        }
    }
    EXPECT_GT(checked, 500);
}

} // namespace
