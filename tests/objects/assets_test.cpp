// Class asset tables resolved against a real lump file.
#include "object_fixture.h"

#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <cstdlib>
#include <memory>

namespace {

AssetTableRow crateAssets[] = {
    assetLumpRow("props.lmp"), {"crate.vif", {nullptr}}, {"missing.tex", {nullptr}}, {nullptr, {nullptr}}};
AssetTableRow barrelAssets[] = {
    assetLumpRow("props.lmp"), {"barrel.vif", {nullptr}}, {nullptr, {nullptr}}};

class Crate : public GameObject {
public:
    explicit Crate(const Vec3& p) : GameObject(&p, crateAssets, nullptr) {}
};
class Barrel : public GameObject {
public:
    explicit Barrel(const Vec3& p) : GameObject(&p, barrelAssets, nullptr) {}
};

class AssetTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        install = std::make_unique<testsupport::LumpInstall>();
        crateAssets[0].generation = barrelAssets[0].generation = kAssetsUnresolved;
        testsupport::LumpBuilder b;
        b.add("barrel.vif", std::vector<uint8_t>(64, 2)).add("crate.vif", std::vector<uint8_t>(64, 1));
        install->writeLump("props.lmp", b);
    }
    void TearDown() override {
        ObjectTest::TearDown();
        install.reset();
    }
    std::unique_ptr<testsupport::LumpInstall> install;
};

TEST_F(AssetTest, TablesResolveOncePerLumpGeneration) {
    Crate* crate = createPooledObject<Crate>(v3(0, 0));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->assets, crateAssets);
    ASSERT_EQ(loadedLumps.count, 1);
    const uint8_t* lump = loadedLumps.rows[0].data;
    EXPECT_EQ(crateAssets[1].data, findLumpEntry(const_cast<uint8_t*>(lump), "crate.vif").data());
    EXPECT_EQ(static_cast<const uint8_t*>(crateAssets[1].data)[0], 1);
    EXPECT_EQ(crateAssets[2].data, nullptr); // an entry the lump lacks
    EXPECT_EQ(crateAssets[0].generation, lumpGeneration);
    EXPECT_STREQ(crateAssets[0].name, "props.lmp");

    // The next object of the class does not resolve again; another class sharing the lump
    // resolves its own table.
    crateAssets[1].data = &crateAssets; // a marker a new resolution would overwrite
    createPooledObject<Crate>(v3(0, 0));
    EXPECT_EQ(crateAssets[1].data, &crateAssets);
    createPooledObject<Barrel>(v3(0, 0));
    EXPECT_EQ(static_cast<const uint8_t*>(barrelAssets[1].data)[0], 2);

    // An unload advances the generation: the next object of each class resolves again, and
    // the lump is read back from disc.
    destroyAllObjects();
    freeLumpsDownTo(0);
    EXPECT_EQ(loadedLumps.count, 0);
    createPooledObject<Crate>(v3(0, 0));
    EXPECT_EQ(crateAssets[0].generation, lumpGeneration);
    ASSERT_EQ(loadedLumps.count, 1);
    EXPECT_EQ(crateAssets[1].data,
              findLumpEntry(loadedLumps.rows[0].data, "crate.vif").data());
    EXPECT_NE(barrelAssets[0].generation, lumpGeneration);
    createPooledObject<Barrel>(v3(0, 0));
    EXPECT_EQ(barrelAssets[0].generation, lumpGeneration);
}

TEST_F(AssetTest, AMissingLumpResolvesEveryRowToNull) {
    AssetTableRow none[] = {assetLumpRow("absent.lmp"), {"crate.vif", {&none}}, {nullptr, {nullptr}}};
    const Vec3 at = v3(0, 0);
    GameObject* o = createPooledObject<GameObject>(&at, none, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(none[1].data, nullptr);
    delete o;
    // No table at all is fine too.
    GameObject* bare = createPooledObject<GameObject>(&at, nullptr, nullptr);
    EXPECT_EQ(bare->assets, nullptr);
}

} // namespace
