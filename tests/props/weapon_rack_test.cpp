// The weapon rack: the value its weapon is chosen by, the arrows when none fits, the search
// dropping the weapon as a physics prop, and the drawn weapon's pose.
#include "prop_fixture.h"

#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "level/level_params.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/items.h"
#include "player/random_items.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "props/weapon_rack.h"
#include "engine/math/angle16.h"
#include "engine/math/matrix.h"
#include "player/equipment_models.h"
#include "render/model_draw.h"
#include "tests/render/drawn_model.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

class WeaponRackTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        // With grade 4 the grade factor in the target value is 0.8 + 0.2 × 4 = 1.6, the figure the
        // value tests below expect.
        levelGrade = 4;
        levelFlags = 0;
        difficulty = 0;
        std::strcpy(currentLevelName, "town");
    }
    void TearDown() override {
        // The grade and level name go back to 0 and empty before the base fixture tears down.
        levelGrade = 0;
        currentLevelName[0] = 0;
        PropTest::TearDown();
    }
    // Builds the rack through the level class table at spot with heading 1000. It returns null if
    // no "WeaponRack" constructor is registered or the object made is not a WeaponRack. Null
    // params means the defaults.
    WeaponRack* rack(ObjectParams params = nullptr) {
        ObjectConstructor c = levelObjectClasses().find("WeaponRack");
        return c ? dynamic_cast<WeaponRack*>(c(spot, 1000, params)) : nullptr;
    }
    // True only for the fallback item: a type named "arrows" with a count of exactly 40. An item
    // with no type gives false.
    static bool isArrows(const ItemInstance& item) {
        const ItemType* t = itemTypeOf(&item);
        return t && std::strcmp(t->name, "arrows") == 0 && item.count == 40;
    }
    // Every rack in this file is made here; the drop and draw tests measure their offsets from it.
    Vec3 spot = v3(100, 50, 20);
};

TEST_F(WeaponRackTest, ItIsAnUnscheduledUsableRack) {
    WeaponRack* r = rack();
    ASSERT_NE(r, nullptr);
    // Both bits of the mask 0x41 must be set; other bits are not checked.
    EXPECT_EQ(r->flags & 0x41u, 0x41u);
    EXPECT_EQ(r->heading, 1000);
    EXPECT_EQ(r->drawRadius, 40);
    EXPECT_EQ(r->schedule, nullptr);
}

TEST_F(WeaponRackTest, TheWeaponIsPickedAtTheSeededTargetValue) {
    // For each seed the rack is built, then gameSeed is put back to that seed, so the draws below
    // replay the rack's own draws in the same order.
    for (uint32_t seed : {1u, 77u, 123456u}) {
        gameSeed = seed;
        WeaponRack* r = rack();
        ASSERT_NE(r, nullptr);
        // The same draws by hand: the value, then the pick.
        gameSeed = seed;
        // One draw scaled by 1/65536 gives u; u = 0.5 makes the random factor 0.95 + 0.05 = 1.0.
        const double u = double(gameRandom()) / 65536.0;
        // With u = 0.5 and grade 4 this is 1.0 × 1.6 × 200 × goldScaleFactor(), so 320 times the
        // gold scale.
        const double v = (0.95 + 0.1 * u) * (0.8 + 0.2 * levelGrade) * (200.0 * goldScaleFactor());
        ItemInstance expected{};
        // If no item fits int(v), the expected item becomes the 40 arrows that isArrows looks for.
        if (!pickRandomItem(&expected, int(v), 0)) {
            parseItemDescriptor("arrows", &expected);
            expected.count = 40;
        }
        EXPECT_EQ(r->item.type, expected.type) << seed;
        EXPECT_EQ(r->item.count, expected.count) << seed;
        EXPECT_EQ(r->item.modifiers, expected.modifiers) << seed;
        delete r;
    }
}

TEST_F(WeaponRackTest, TheRandomFactorScalesTheTargetAndIsHeldToTheIntRange) {
    // The arguments are u, grade, scale and the random text. With null text: (0.95 + 0.05) × (0.8
    // + 0.8) × (200 × 2.0) = 1.0 × 1.6 × 400 = 640.
    const double base = WeaponRack::targetValue(0.5, 4, 2.0, nullptr);
    EXPECT_DOUBLE_EQ(base, (0.95 + 0.05) * (0.8 + 0.8) * 400.0);
    // The text "2" multiplies the base: 2 × 640 = 1280.
    EXPECT_DOUBLE_EQ(WeaponRack::targetValue(0.5, 4, 2.0, "2"), 2 * base);
    const struct {
        const char* text;
        double value;
    } cases[] = {{"0", 0}, {"nan", 0}, {"-5", 0}, {"1e30", double(INT32_MAX)}, {"inf", double(INT32_MAX)},
                 {"abc", 0}};
    // Zero, NaN, negative and unparsable text all give 0. Both 1e30 and infinity are held at
    // INT32_MAX.
    for (const auto& c : cases) EXPECT_EQ(WeaponRack::targetValue(0.5, 4, 2.0, c.text), c.value) << c.text;

    // The racks keep their lists: they live as long as the test.
    static const char* const lists[][2] = {{"random=0", nullptr}, {"random=nan", nullptr},
                                           {"random=-5", nullptr}};
    // Each list gives a target of 0, as the cases above show, so no item fits and each rack holds
    // the 40 arrows.
    for (const auto& list : lists) {
        WeaponRack* r = rack(list);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(isArrows(r->item)) << list[0];
    }
    static const char* const huge[] = {"random=1e30", nullptr};
    // A target held at INT32_MAX must still build a rack; its item is not checked.
    EXPECT_NE(rack(huge), nullptr);
}

TEST_F(WeaponRackTest, ASearchDropsTheWeaponAndTheRackGoes) {
    static const char* const none[] = {"random=0", nullptr};
    WeaponRack* r = rack(none);
    ASSERT_TRUE(isArrows(r->item));
    // One interact removes the rack and leaves a single PhProp in its place.
    r->interact(0);
    EXPECT_TRUE(objectsOf<WeaponRack>().empty());
    const auto dropped = objectsOf<PhProp>();
    ASSERT_EQ(dropped.size(), 1u);
    // The dropped prop starts 36 above the spot, with x unchanged to within 0.01.
    EXPECT_FLOAT_EQ(dropped[0]->position.z, spot.z + 36.0f);
    EXPECT_NEAR(dropped[0]->position.x, spot.x, 0.01f);

    WeaponRack* empty = rack(none);
    // With a count of 0, the interact below has nothing to drop.
    empty->item.count = 0;
    empty->interact(0);
    EXPECT_TRUE(objectsOf<WeaponRack>().empty());
    // The one PhProp is the earlier one; the empty rack added none.
    EXPECT_EQ(objectsOf<PhProp>().size(), 1u) << "count 0 only deletes the rack";
}

TEST_F(WeaponRackTest, TheWeaponLiesAcrossTheRackByItsCategory) {
    rendertest::ModelDrawLog& log = *drawLog;
    // The read-back transform is compared with a matrix built in world coordinates.
    useIdentityViewProjection();
    uint8_t* model = log.model();
    WeaponRack* r = rack(); // heading 1000 at the spot
    const struct {
        bool slung; // categories 0 and 1: tilted the other way and raised
        int category;
    } cases[] = {{true, 0}, {true, 1}, {false, 2}, {false, 3}};
    // Indexed by slung: [0] counts flat draws, [1] slung ones.
    int drawn[2] = {};
    for (const auto& c : cases) {
        int type = -1;
        // Takes the first item type of the category whose equipModel has a model row.
        for (int t = 0; t < kItemTypeCount && type < 0; ++t)
            if (itemTypeTable[t].category == c.category && equipmentModelRow(itemTypeTable[t].equipModel))
                type = t;
        if (type < 0) continue; // no item of the category has a model row
        r->item = ItemInstance{};
        r->item.type = type;
        r->item.count = 1;
        EquipmentModelRow& row = equipmentModelTable[itemTypeTable[type].equipModel];
        // The row lives in a shared table. It is copied and put back after the draw, so later
        // cases and tests see the original.
        const EquipmentModelRow kept = row;
        row.modelData = model;
        row.textureData = nullptr;
        log.clear();
        r->draw();
        row = kept;
        ++drawn[c.slung];
        EXPECT_EQ(log.skinnedDraws(), 1) << c.category;
        // The drawn heading is the rack's heading plus 3000: 1000 + 3000 = 4000.
        const Angle16 h = Angle16(1000 + 3000);
        const float cs = cosAngle16(h), sn = sinAngle16(h);
        Matrix43 expected = {{{cs, sn, 0}, {-sn, cs, 0}, {0, 0, 1}, {spot.x, spot.y, spot.z + (c.slung ? 14.0f : -14.0f)}}};
        // Rotated about axis 0 by 49152 for slung categories and by 16384 for flat ones.
        rotateMatrix33(expected, 0, Angle16(c.slung ? 49152 : 16384));
        const Matrix43 at = lastDrawnTransform();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(at.m[i][j], expected.m[i][j], 1e-4f) << c.category << i << j;
    }
    // Both kinds must really be drawn, so skipped cases cannot let this test pass empty.
    EXPECT_GT(drawn[0], 0) << "a weapon lying flat was drawn";
    EXPECT_GT(drawn[1], 0) << "a slung one was drawn";
    log.clear();
}

} // namespace
