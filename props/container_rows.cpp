// The container family's rows of the level object factory: the named containers with their
// models, sizes and kinds, and the bare "Container" that a saved state fills.
#include "props/container_rows.h"

#include "objects/object_factory.h"
#include "props/container.h"

#include <utility>

namespace {

// One factory row. The names are passed unchanged to the full Container constructor, radius and
// height are in world units, and kind holds ContainerKind bits.
struct ContainerRow {
    const char* name;
    const char* lump;
    const char* model;
    const char* texture;
    const char* brokenModel;
    const char* brokenTexture;
    float radius;
    float height;
    uint32_t kind;
};

// Kind values are sums of ContainerKind bits. For example 0x41 is Breakable (0x001) plus
// ClayPotSound (0x040), 0xA9 is Breakable, NotPushable, NoLoot and CrateSound, 0x5 is Breakable
// plus PowderKeg, and 0x501 adds StoneDust and BarrelSound. The urns have kind 0 and null broken
// names, so they are not Breakable. A row's position in this table is the index its factory
// function is instantiated with.
constexpr ContainerRow kContainerRows[] = {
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
// The count is taken from the table itself, so a row added above is registered with no other
// change. There are 31 rows, the number the header promises.
constexpr int kContainerRowCount = int(sizeof kContainerRows / sizeof kContainerRows[0]);

// Each row index gets its own instantiation, so every named container is a separate plain function
// with no captured state. That is the form registry.add is handed here. The row is read at call
// time from the constexpr table.
template <int I>
GameObject* makeNamedContainer(const Vec3& position, int16_t heading, ObjectParams params) {
    const ContainerRow& r = kContainerRows[I];
    return createPooledObject<Container>(&position, heading, r.lump, r.model, r.texture,
                                         r.brokenModel, r.brokenTexture, r.radius, r.height,
                                         r.kind, params);
}

// Builds the container through the three-argument constructor. Its names, sizes and kind stay at
// their defaults until restoreState fills them.
GameObject* makeBareContainer(const Vec3& position, int16_t heading, ObjectParams params) {
    return createPooledObject<Container>(&position, heading, params);
}

// The comma fold calls registry.add once per index, in ascending index order, so names are added
// in table order.
template <int... I>
void registerNamed(ObjectClassRegistry& registry, std::integer_sequence<int, I...>) {
    (registry.add(kContainerRows[I].name, makeNamedContainer<I>), ...);
}

} // namespace

// "Container" is added before any named row.
void registerContainerRows(ObjectClassRegistry& registry) {
    registry.add("Container", makeBareContainer);
    // The sequence runs from 0 to kContainerRowCount - 1, covering each row exactly once.
    registerNamed(registry, std::make_integer_sequence<int, kContainerRowCount>{});
}
