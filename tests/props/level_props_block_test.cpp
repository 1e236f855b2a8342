// The level props through the object block: written with the level's objects, destroyed and
// read back, each class comes back with the state it had.
#include "prop_fixture.h"

#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "props/chest.h"
#include "props/container.h"
#include "props/cosmetic_prop.h"
#include "props/item_prop.h"
#include "props/trigger.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/testing/saved_objects.h"

#include <cstring>
#include <vector>

using namespace testsupport;

namespace {

// Each test builds its props in a small world: SetUp writes lumps holding the crate, broken crate,
// large chest with its open cue, cemetery wall and club models, lays a floor and loads the world,
// so the classes created or read back below can find the files they name.
class LevelPropsBlockTest : public PropTest {
protected:
    // Item values and the feat table are built before any test parses the club descriptor, and
    // player records are zeroed and the level named "crypt" before the lumps are written.
    void SetUp() override {
        PropTest::SetUp();
        computeItemTypeValues();
        initFeatTable();
        std::memset(playerRecords, 0, sizeof playerRecords);
        std::strcpy(currentLevelName, "crypt");
        LumpBuilder crates;
        crates.add("cratea.vif", VifBuilder().cubePart(-16, 16).build());
        crates.add("cratea_explode.vif", VifBuilder().cubePart(-4, 4).build());
        writeLump("cratea.lmp", crates);
        LumpBuilder chest;
        chest.add("chest_large.vif", VifBuilder().cubePart(-10, 10).build());
        AnmCueDesc open;
        open.length = 20;
        // The open cue is 20 long; after reload the opened chest is expected to hold exactly one
        // animation.
        chest.add("chest_large_open.anm", buildAnmCue(open));
        writeLump("chest.lmp", chest);
        LumpBuilder walls;
        walls.add("cemetarywall.vif", VifBuilder().cubePart(-10, 10).build());
        writeLump("cemetary.lmp", walls);
        LumpBuilder equipment;
        equipment.add("club1.vif", VifBuilder().cubePart(-6, 6).build());
        writeLump("equipmnt.lmp", equipment);
        // One floor wide enough for every position the tests use, all within 300 units of the
        // origin.
        floor(-1000, -1000, 1000, 1000, 0);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // world.
        ASSERT_TRUE(loadWorld());
    }
    void TearDown() override {
        std::strcpy(currentLevelName, "");
        PropTest::TearDown(); // the objects go before their block
    }
    // Writes every live object into block, requires some bytes, destroys all objects and rebuilds
    // them from those bytes, which stay in the member for the rest of the test.
    void saveAndReload() {
        block = savedObjectBlock();
        ASSERT_FALSE(block.empty());
        destroyAllObjects();
        loadObjectBlock(block.data(), block.size());
    }
    // Returns the one live object of type T, or nullptr when there are none or several, so each
    // ASSERT_NE on it also checks the class came back exactly once.
    template <class T>
    static T* only() {
        const auto all = objectsOf<T>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    std::vector<uint8_t> block;
};

// Parameter lists end with nullptr; the trigger's t= value is what its text must read after
// reload.
const char* const kTriggerParams[] = {"w=200", "h=100", "t=noSaveZone", nullptr};
const char* const kChestParams[] = {"gold=3", nullptr};

TEST_F(LevelPropsBlockTest, TriggerChestContainerAndPropsComeBackAsSaved) {
    // Placed at x 100 with w=200, the trigger is expected back with rect[2] of 300, that is 100
    // plus 200.
    Trigger* t = static_cast<Trigger*>(createObjectByClass("Trigger", v3(100, 100), 0, kTriggerParams));
    // Set by hand after creation, so only the saved state, not the parameters, can bring these
    // values back.
    t->countdown = 5;
    t->inside = 1;
    Chest* c = static_cast<Chest*>(createObjectByClass("Chest", v3(300, 0), 4096, kChestParams));
    // Opening the chest changes its gold and part mask; the opened values are captured here and
    // must match after reload.
    c->interact(0);
    const int16_t gold = c->gold;
    const uint32_t mask = c->partMask;
    createObjectByClass("Crate", v3(-300, 0), 0, nullptr);
    createObjectByClass("CemetaryWall", v3(0, -300), 0, nullptr);
    ItemInstance club{};
    parseItemDescriptor("club", &club);
    // The item prop is built straight into pooled storage sized by itemPropBlockSize rather than
    // through the factory, yet it must be saved and read back like the others.
    newItemProp(allocPooledObject(itemPropBlockSize()), v3(0, 300, 0), club);

    saveAndReload();

    Trigger* tb = only<Trigger>();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->countdown, 5);
    EXPECT_EQ(tb->inside, 1);
    EXPECT_STREQ(tb->text, "noSaveZone");
    EXPECT_EQ(tb->rect[2], 300.0f);
    Chest* cb = only<Chest>();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->opened, 1);
    EXPECT_EQ(cb->gold, gold);
    EXPECT_EQ(cb->partMask, mask);
    EXPECT_EQ(cb->animation.count, 1);
    Container* kb = only<Container>();
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(kb->kind, 0x81u);
    EXPECT_STREQ(kb->brokenModel, "cratea_explode.vif");
    EXPECT_NE(kb->model, nullptr);
    EXPECT_EQ(kb->radius, 16.0f);
    CosmeticProp* wb = only<CosmeticProp>();
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(wb->flags & 0x2001u, 0x2001u);
    EXPECT_EQ(wb->height, 84.0f);
    EXPECT_NE(wb->model, nullptr);
    ItemProp* ib = only<ItemProp>();
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->item.type, club.type);
    EXPECT_STREQ(ib->modelName, "club1.vif");
    EXPECT_TRUE(ib->flags & Transient);
}

// Builds one raw block record: class name, x position, the state bytes as given and optional
// parameter strings, empty by default.
ObjectBlockRecord stateRecord(const char* className, float x, std::vector<uint8_t> state,
                              std::vector<std::optional<std::string>> params = {}) {
    ObjectBlockRecord r;
    r.className = className;
    r.x = x;
    r.state = std::move(state);
    r.params = std::move(params);
    return r;
}

// The block is built byte by byte rather than saved from live objects, so each class's reader sees
// exactly the state written; all seven records must load.
TEST_F(LevelPropsBlockTest, BuiltStatesOfEveryClassAreRead) {
    ItemInstance club{};
    parseItemDescriptor("club", &club);
    ObjectBlockBuilder b;
    b.withState()
        .record(stateRecord("Trigger", 0, triggerStateBytes(5, 1), {"w=200", "h=100", "t=x"}))
        .record(stateRecord("Chest", 100, chestStateBytes(0x7, 12, 0, 2, 2)))
        .record(containerRecord(200, 0, "cratea.lmp", "cratea.vif", "cratea.tex",
                                "cratea_explode.vif", "cratea.tex", 16, 20, 0x81))
        .record(cosmeticPropRecord(300, 0, "cemetary.lmp", "cemetarywall.vif",
                                   "cemetarywall.tex", 0x2001 | 0x30, 84, 96))
        .record(cosmeticPropAnimRecord(400, 0, "cemetary.lmp", "cemetarywall.vif",
                                       "cemetarywall.tex", "none.anm", 0x5, 3, -1, 67, 50))
        .record(stateRecord("Prop", 500, propStateBytes(40, 0, 0, 0, 0, 10000, 1, 2, 3)))
        .record(stateRecord("ItemProp", 600,
                            itemPropStateBytes(club.type, 2, club.modifiers,
                                               propStateBytes(-1, 0x80000001u, 0, 0, 0, 0, 0, 0, 0))));
    block = b.build();
    ASSERT_EQ(loadObjectBlock(block.data(), block.size()), 7);
    // One frame runs before the checks, so each read object has had an update.
    runFrames(1);
    ASSERT_NE(only<Trigger>(), nullptr);
    EXPECT_EQ(only<Trigger>()->inside, 1);
    ASSERT_NE(only<Chest>(), nullptr);
    EXPECT_EQ(only<Chest>()->chestKind, 2);
    EXPECT_EQ(only<Chest>()->gold, 12);
    ASSERT_NE(only<Container>(), nullptr);
    EXPECT_STREQ(only<Container>()->modelName, "cratea.vif");
    ASSERT_NE(only<CosmeticProp>(), nullptr);
    // Written with 0x2001 | 0x30, the cosmetic prop comes back with the 0x30 bits clear.
    EXPECT_EQ(only<CosmeticProp>()->flags & 0x30u, 0u);
    ASSERT_NE(only<CosmeticPropAnim>(), nullptr);
    EXPECT_EQ(only<CosmeticPropAnim>()->kind, 3u);
    // objectsOf<Prop> also returns the item prop, so the loop keeps the Prop that is not an
    // ItemProp.
    Prop* prop = nullptr;
    for (Prop* p : objectsOf<Prop>())
        if (!dynamic_cast<ItemProp*>(p)) prop = p;
    ASSERT_NE(prop, nullptr);
    // The 40 written as the Prop's first state value reads back as the mask bit 1 << 40; the
    // damaged test shows 64 refused.
    EXPECT_EQ(prop->partMask, uint64_t(1) << 40);
    // The last three state values 1, 2, 3 are expected as the translation, so m[3][2] reads 3.
    EXPECT_EQ(prop->transform.m[3][2], 3.0f);
    EXPECT_EQ(prop->transform.m[1][1], 1.0f); // a zero quaternion is no turn
    ASSERT_NE(only<ItemProp>(), nullptr);
    EXPECT_EQ(only<ItemProp>()->item.count, 2);
    // 0x80000001 written as the item prop's mask reads back as 0xFFFFFFFF80000001: the 32-bit
    // value is sign-extended into the 64-bit mask.
    EXPECT_EQ(only<ItemProp>()->partMask, 0xFFFFFFFF80000001ull);
}

TEST_F(LevelPropsBlockTest, DamagedStatesAreRefusedAndTheirObjectsGo) {
    ItemInstance club{};
    parseItemDescriptor("club", &club);
    const std::vector<uint8_t> record = propStateBytes(0, 0, 0, 0, 0, 10000, 0, 0, 0);
    ObjectBlockBuilder b;
    // Each record is damaged in one way: a three-byte trigger state, a chest with 7 where the good
    // test wrote 2, a container without its broken-model names, a Prop mask bit of 64, an item
    // type of kItemTypeCount and an item count of 0; after a frame none of the four checked
    // classes remains.
    b.withState()
        .record(stateRecord("Trigger", 0, {5, 0, 0}, {"w=10", "h=10"}))
        .record(stateRecord("Chest", 100, chestStateBytes(0x7, 12, 0, 7, 2)))
        .record(containerRecord(200, 0, "cratea.lmp", "cratea.vif", "cratea.tex", std::nullopt,
                                std::nullopt, 16, 20, 0x81))
        .record(stateRecord("Prop", 500, propStateBytes(64, 0, 0, 0, 0, 10000, 1, 2, 3)))
        .record(stateRecord("ItemProp", 600, itemPropStateBytes(kItemTypeCount, 1, 0, record)))
        .record(stateRecord("ItemProp", 700, itemPropStateBytes(club.type, 0, 0, record)));
    block = b.build();
    loadObjectBlock(block.data(), block.size());
    runFrames(1);
    EXPECT_TRUE(objectsOf<Trigger>().empty());
    EXPECT_TRUE(objectsOf<Chest>().empty());
    EXPECT_TRUE(objectsOf<Container>().empty());
    EXPECT_TRUE(objectsOf<Prop>().empty());
}

} // namespace
