// The level props' rows of the object factory against the factory's published table: every
// named container, chest, static and animated decoration builds its class with exactly the
// table's constants, and the bare class names build blank objects for saved states.
#include "prop_fixture.h"

#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "props/chest.h"
#include "props/container.h"
#include "props/cosmetic_prop.h"
#include "props/water_props.h"
#include "props/item_prop.h"
#include "props/trigger.h"

#include <string>

namespace {

// Adds nothing to the prop fixture. Each test builds objects straight through the factory and
// deletes each one itself.
class LevelPropRowsTest : public PropTest {};

// Turns a name into a std::string, mapping null to "(none)". EXPECT_EQ then compares text rather
// than pointers, a null name never builds a std::string from null, and a mismatch prints readably.
std::string text(const char* s) { return s ? s : "(none)"; }

// Each of the 31 container rows must build a Container whose names, sizes, kind word and heading
// equal the row exactly. The bare "Container" name must build one with no model.
TEST_F(LevelPropRowsTest, EveryContainerRowHoldsTheTablesConstants) {
    // Radius comes before height here, unlike the decoration rows below, and flags is compared
    // against the container's kind.
    struct Row {
        const char *name, *lump, *model, *texture, *brokenModel, *brokenTexture;
        float radius, height;
        uint32_t flags;
    };
    // name, lump, model, texture, break model, break texture, radius, height, flags
    const Row rows[] = {
        {"OnyxPotA", "onyxl1.lmp", "onyx_pota.vif", "onyx_pota.tex", "onyx_pota_explode.vif", "onyx_pota.tex", 10, 33, 0x41},
        {"OnyxPotB", "onyxl1.lmp", "onyx_potb.vif", "onyx_potb.tex", "onyx_potb_explode.vif", "onyx_potb.tex", 10, 33, 0x41},
        {"OnyxPotC", "onyxl1.lmp", "onyx_potc.vif", "onyx_potc.tex", "onyx_potc_explode.vif", "onyx_potc.tex", 10, 33, 0x41},
        {"OnyxPotD", "onyxl1.lmp", "onyx_potd.vif", "onyx_potd.tex", "onyx_potd_explode.vif", "onyx_potd.tex", 10, 33, 0x41},
        {"OnyxPalletEmpty", "ox_plt.lmp", "onyx_pallet_empty.vif", "onyx_pallet_empty.tex", "onyx_pallet_empty_explode.vif", "onyx_pallet_empty_explode.tex", 20, 20, 0xA1},
        {"OnyxPalletLeaned", "ox_plt.lmp", "onyx_pallet_leaned.vif", "onyx_pallet_leaned.tex", "onyx_pallet_leaned_explode.vif", "onyx_pallet_leaned_explode.tex", 20, 20, 0xA9},
        {"OnyxCrateLarge", "ox_plt.lmp", "onyx_cratel.vif", "onyx_cratel.tex", "onyx_cratel_explode.vif", "onyx_cratel_explode.tex", 20, 20, 0x81},
        {"OnyxCrateSmall", "ox_plt.lmp", "onyx_crates.vif", "onyx_crates.tex", "onyx_crates_explode.vif", "onyx_crates_explode.tex", 20, 20, 0x81},
        {"OnyxBarrel", "ox_plt.lmp", "onyx_barrel.vif", "onyx_barrel.tex", "onyx_barrel_explode.vif", "onyx_barrel_explode.tex", 20, 42, 0x101},
        {"Barrel", "barrel.lmp", "barrel.vif", "barrel.tex", "barrel_explode.vif", "barrel.tex", 16, 42, 0x101},
        {"SnowBarrel", "snobarel.lmp", "snow_barrel.vif", "snow_barrel.tex", "snow_barrel_explode.vif", "snow_barrel_explode.tex", 16, 42, 0x501},
        {"Basket", "baskets2.lmp", "lrg_basketa.vif", "lrg_basketa.tex", "lrg_basketa_explode.vif", "lrg_basketa_explode.tex", 16, 42, 0x301},
        {"IceBarrel", "icebarel.lmp", "ice_barrel.vif", "ice_barrel.tex", "ice_barrel_explode.vif", "ice_barrel_explode.tex", 16, 42, 0x501},
        {"IceCrate", "icecrate.lmp", "ice_crate.vif", "ice_crate.tex", "ice_crate_explode.vif", "ice_crate_explode.tex", 20, 20, 0x481},
        {"SnowCrate", "crateb.lmp", "snow_crate.vif", "snow_crate.tex", "snow_crate_explode.vif", "snow_crate_explode.tex", 20, 20, 0x481},
        {"HRBarrel", "onyxhr.lmp", "hr_barrel.vif", "hr_barrel.tex", "hr_barrel_explode.vif", "hr_barrel_explode.tex", 16, 48, 0x101},
        {"PowderKeg", "powderk.lmp", "powderkeg.vif", "powderkeg.tex", "powderkeg_explode.vif", "powderkeg_explode.tex", 11, 29, 0x5},
        {"PowderKegSnow", "snowpkeg.lmp", "snow_powderkeg.vif", "snow_powderkeg.tex", "powderkeg_explode.vif", "powderkeg_explode.tex", 11, 29, 0x5},
        {"PotA1", "pot.lmp", "pota.vif", "pota.tex", "pota_explode.vif", "pota.tex", 10, 33, 0x41},
        {"PotA2", "pot.lmp", "pota.vif", "pota.tex", "pota_explode.vif", "pota.tex", 10, 33, 0x41},
        {"PotB1", "pot.lmp", "potb.vif", "potb.tex", "potb_explode.vif", "potb.tex", 10, 19, 0x41},
        {"PotB2", "pot.lmp", "potb.vif", "potb.tex", "potb_explode.vif", "potb.tex", 10, 19, 0x41},
        {"PotC", "pot.lmp", "potc.vif", "potc.tex", "potc_explode.vif", "potc.tex", 10, 19, 0x41},
        {"Crate", "cratea.lmp", "cratea.vif", "cratea.tex", "cratea_explode.vif", "cratea.tex", 16, 20, 0x81},
        {"HRCratea", "onyxhr.lmp", "hr_cratea.vif", "hr_cratea.tex", "hr_cratea_explode.vif", "hr_cratea_explode.tex", 16, 20, 0x81},
        {"HRCrateb", "onyxhr.lmp", "hr_crateb.vif", "hr_crateb.tex", "hr_crateb_explode.vif", "hr_crateb_explode.tex", 16, 20, 0x81},
        {"Stonejar", "stonejar.lmp", "stonejar.vif", "stonejar.tex", "stonejar_explode.vif", "stonejar_explode.tex", 17, 40, 0x49},
        {"Stonejar2", "stonejar.lmp", "stonejar2.vif", "stonejar2.tex", "stonejar2_explode.vif", "stonejar2_explode.tex", 17, 37, 0x49},
        {"UrnBronze", "urns.lmp", "urn_bronze.vif", "urn_bronze.tex", nullptr, nullptr, 20, 36, 0},
        {"UrnSilver", "urns.lmp", "urn_silver.vif", "urn_silver.tex", nullptr, nullptr, 20, 36, 0},
        {"UrnGold", "urns.lmp", "urn_gold.vif", "urn_gold.tex", nullptr, nullptr, 20, 36, 0},
    };
    // Pins the table at 31 rows, so a dropped or added row fails here instead of quietly changing
    // what is covered.
    ASSERT_EQ(std::size(rows), 31u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The heading check below proves 0x1234 reaches the object unchanged. dynamic_cast gives
        // nullptr if the name builds anything but a Container, and the ASSERT stops the test
        // there.
        auto* c = dynamic_cast<Container*>(createObjectByClass(r.name, v3(0, 0, 0), int16_t(0x1234), nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(text(c->lumpName), text(r.lump));
        EXPECT_EQ(text(c->modelName), text(r.model));
        EXPECT_EQ(text(c->textureName), text(r.texture));
        // The urn rows have no break model or texture, so both sides read "(none)".
        EXPECT_EQ(text(c->brokenModel), text(r.brokenModel));
        EXPECT_EQ(text(c->brokenTexture), text(r.brokenTexture));
        // Exact float equality holds because the table's sizes are whole numbers, which float
        // represents exactly.
        EXPECT_EQ(c->radius, r.radius);
        EXPECT_EQ(c->height, r.height);
        // The kind must equal the row's flags exactly, unlike the decoration test's masked check.
        EXPECT_EQ(c->kind, r.flags);
        EXPECT_EQ(c->heading, 0x1234);
        // Each container is deleted before the next row is built.
        delete c;
    }
    // Heading 0 and no params; only modelName is checked to be null.
    auto* blank = dynamic_cast<Container*>(createObjectByClass("Container", v3(0, 0, 0), 0, nullptr));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->modelName, nullptr) << "filled by its saved state";
    delete blank;
}

// Static rows must build a CosmeticProp and animated rows a CosmeticPropAnim with the row's sizes
// and names. The two tube names must build water tanks, and the bare class names must build
// objects of their own class.
TEST_F(LevelPropRowsTest, EveryDecorationRowHoldsTheTablesConstants) {
    struct Static {
        const char* name;
        uint32_t flags;
        // Height comes before radius in these rows, the reverse of the container table.
        float height, radius;
        const char *lump, *model, *texture;
    };
    const Static statics[] = {
        {"SackSpill", 0x8, 11, 18, "sackburl.lmp", "sackburlap_spill.vif", "sackburlap_spill.tex"},
        {"CemetaryBlock", 0x2001, 84, 96, "cemetary.lmp", "cemetaryblock.vif", "cemetaryblock.tex"},
        {"CemetaryCorner", 0x2001, 84, 96, "cemetary.lmp", "cemetarycorner.vif", "cemetarycorner.tex"},
        {"CemetaryGate", 0x2001, 84, 96, "cemetary.lmp", "cemetarygate.vif", "cemetarygate.tex"},
        {"CemetaryWall", 0x2001, 84, 96, "cemetary.lmp", "cemetarywall.vif", "cemetarywall.tex"},
    };
    // Each row is checked by ASSERT, so the first name that builds no CosmeticProp ends the test.
    for (const Static& r : statics) {
        SCOPED_TRACE(r.name);
        auto* p = dynamic_cast<CosmeticProp*>(createObjectByClass(r.name, v3(0, 0, 0), int16_t(0x0800), nullptr));
        ASSERT_NE(p, nullptr);
        // Masked check: all the row's bits must be set, and other bits may be set too. For 0x2001,
        // both the 0x2000 bit and the 0x1 bit are required.
        EXPECT_EQ(p->flags & r.flags, r.flags);
        EXPECT_EQ(p->height, r.height);
        EXPECT_EQ(p->radius, r.radius);
        // text() turns a null name into "(none)", which never equals a table name, so a missing
        // name fails instead of crashing.
        EXPECT_EQ(text(p->lumpName), r.lump);
        EXPECT_EQ(text(p->modelName), r.model);
        EXPECT_EQ(text(p->textureName), r.texture);
        EXPECT_EQ(p->heading, 0x0800);
        delete p;
    }
    // Animated rows add the animation clip name, and height and radius keep the static rows'
    // order.
    struct Animated {
        const char* name;
        float height, radius;
        const char *lump, *model, *texture, *clip;
    };
    const Animated animated[] = {
        {"Flag", 36, 18, "flag.lmp", "flag.vif", "flag.tex", "flagwave.anm"},
        {"OnyxFlag1a", 36, 18, "onyxl1.lmp", "banner1.vif", "banner1.tex", "banner1.anm"},
        {"OnyxFlag2a", 36, 18, "onyxl2.lmp", "bannerr2.vif", "bannerr2.tex", "bannerr2.anm"},
        {"OnyxFlag3a", 46, 38, "onyxhr.lmp", "banner1.vif", "banner1.tex", "banner1.anm"},
        {"OnyxFlag3b", 46, 38, "onyxhr.lmp", "banner2.vif", "banner2.tex", "banner2.anm"},
        {"Bogtree", 67, 30, "bogtree.lmp", "bogtree.vif", "bogtree.tex", "bogtree.anm"},
        {"Tree", 67, 50, "trees.lmp", "tree.vif", "tree.tex", "tree.anm"},
        {"Hardwood", 65, 30, "hardwood.lmp", "hardwood.vif", "hardwood.tex", "hardwood.anm"},
        {"EverSnw", 67, 30, "treepine.lmp", "eversnw.vif", "eversnw.tex", "eversnw.anm"},
        {"EverGrn", 67, 30, "treepine.lmp", "evergrn.vif", "evergrn.tex", "evergrn.anm"},
        {"Bush", 36, 18, "bush.lmp", "bush.vif", "bush.tex", "bush.anm"},
        {"HutCloth", 36, 64, "hutcloth.lmp", "hutcloth.vif", "hutcloth.tex", "hutcloth.anm"},
    };
    for (const Animated& r : animated) {
        SCOPED_TRACE(r.name);
        auto* p = dynamic_cast<CosmeticPropAnim*>(createObjectByClass(r.name, v3(0, 0, 0), int16_t(0x0400), nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->height, r.height);
        EXPECT_EQ(p->radius, r.radius);
        EXPECT_EQ(text(p->lumpName), r.lump);
        EXPECT_EQ(text(p->modelName), r.model);
        EXPECT_EQ(text(p->textureName), r.texture);
        EXPECT_EQ(text(p->clipName), r.clip);
        // The kind is 0 for every animated row, unlike the per-row container kinds.
        EXPECT_EQ(p->kind, 0u);
        EXPECT_EQ(p->partMask, -1) << "every part";
        EXPECT_EQ(p->heading, 0x0400);
        delete p;
    }
    // The glass tubes are water tanks (a cosmetic prop with a light), not decorations of this
    // family.
    for (const char* tube : {"BTube", "GTube"}) {
        GameObject* o = createObjectByClass(tube, v3(0, 0, 0), 0, nullptr);
        EXPECT_NE(dynamic_cast<WaterTank*>(o), nullptr) << tube;
        // Deleted whether or not the cast succeeded; delete on a null pointer does nothing.
        delete o;
    }
    // Built with heading 0x0200 to show the bare names keep the heading they are given, and
    // className must return the very name passed in.
    for (const char* bare : {"CosmeticProp", "CosmeticPropAnim"}) {
        GameObject* o = createObjectByClass(bare, v3(0, 0, 0), int16_t(0x0200), nullptr);
        ASSERT_NE(o, nullptr) << bare;
        EXPECT_STREQ(o->className(), bare);
        EXPECT_EQ(o->heading, 0x0200) << bare;
        delete o;
    }
}

// Each factory name must build an object whose className matches. WickBasketB builds a Chest
// rather than a class of its own, and is built again without params to check its chest kind.
TEST_F(LevelPropRowsTest, TriggersItemPropsAndChestsBuildTheirClasses) {
    struct Row {
        const char* name;
        const char* className;
    } rows[] = {{"Trigger", "Trigger"},       {"TriggerParams", "TriggerParams"},
                {"PushTrigger", "PushTrigger"}, {"ItemProp", "ItemProp"},
                {"Chest", "Chest"},           {"WickBasketB", "Chest"}};
    // Static and terminated by nullptr like the fixture's parameter lists, so the list outlives
    // every object built from it.
    static const char* const params[] = {"w=10", "h=10", nullptr};
    for (const Row& r : rows) {
        GameObject* o = createObjectByClass(r.name, v3(0, 0, 0), 0, params);
        ASSERT_NE(o, nullptr) << r.name;
        EXPECT_STREQ(o->className(), r.className) << r.name;
        delete o;
    }
    // Built without the w and h params; chestKind 6 is expected from the name alone.
    auto* basket = dynamic_cast<Chest*>(createObjectByClass("WickBasketB", v3(0, 0, 0), 0, nullptr));
    ASSERT_NE(basket, nullptr);
    EXPECT_EQ(basket->chestKind, 6);
    delete basket;
}

} // namespace
