// The level-state block: snapshots into slots in visiting order, the level start restoring
// objects, decals and explored cells, the writer's failures, and the act change.
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "kot/system/bytes.h"
#include "level/level_markers.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "render/floor_sprites.h"
#include "tests/objects/object_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A level object with four bytes of state (or as many as asked for).
class StateThing : public GameObject {
  public:
    StateThing(const Vec3* p, int16_t h, ObjectParams params) : GameObject(p, nullptr, params) {
        heading = h;
    }
    const char* className() const override { return "SaveStateThing"; }
    // The value is read only when the record holds at least 4 bytes. The method always reports
    // that 4 bytes were used.
    int restoreState(const void* record, size_t size) override {
        if (size >= 4) std::memcpy(&value, record, 4);
        return 4;
    }
    // The value is written, then zeroes pad the record up to stateBytes. The reported size lets a
    // test make a record bigger than the writer accepts.
    int saveState(void* record) override {
        std::memcpy(record, &value, 4);
        for (int i = 4; i < stateBytes; ++i)
            static_cast<uint8_t*>(record)[i] = 0;
        return stateBytes;
    }
    int32_t value = 0;
    int stateBytes = 4;
};

// Explored-cell buffer handed out by the hook that SetUp installs. Tests set and check its first
// and last bytes.
uint8_t testCells[kExploredCellBytes];

class LevelStatesTest : public ObjectTest {
  protected:
    // The class is registered only if the registry lacks it, so repeated SetUp calls add no
    // duplicate. The real save hooks are kept in saved and restored in TearDown. Each test starts
    // in act 0 in "town".
    void SetUp() override {
        ObjectTest::SetUp();
        objectParamPool.nextFree = 0;
        ObjectClassRegistry& classes = levelObjectClasses();
        if (!classes.find("SaveStateThing"))
            classes.add("SaveStateThing",
                        [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
                            return createPooledObject<StateThing>(&p, h, params);
                        });
        saved = saveGameHooks;
        saveGameHooks = SaveGameHooks{};
        saveGameHooks.exploredCells = []() -> uint8_t* { return testCells; };
        std::memset(testCells, 0, sizeof testCells);
        initLevelStates();
        initFloorSprites();
        resetLoadSaveTask();
        currentAct = 0;
        setLevel("town");
    }
    void TearDown() override {
        saveGameHooks = saved;
        currentAct = -1;
        currentLevelName[0] = 0;
        initFloorSprites();
        ObjectTest::TearDown();
    }
    static void setLevel(const char* name) {
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", name);
    }

    // Makes a StateThing at height 50 with heading 0x100 and no params.
    StateThing* thing(float x, int32_t value) {
        const Vec3 p{x, 50.0f, 0.0f};
        auto* t = createPooledObject<StateThing>(&p, int16_t(0x100), nullptr);
        t->value = value;
        return t;
    }

    // The things of the level, by value.
    static std::vector<int32_t> thingValues() {
        std::vector<int32_t> values;
        forEachObject(
            [](GameObject* o, void* c) {
                if (std::strcmp(o->className(), "SaveStateThing") == 0)
                    static_cast<std::vector<int32_t>*>(c)->push_back(
                        static_cast<StateThing*>(o)->value);
            },
            &values);
        std::sort(values.begin(), values.end());
        return values;
    }

    // Returns null for a level that has no claimed slot.
    static const uint8_t* slotOf(const char* level) {
        const LevelSlot slot = findLevelSlot(level);
        return slot.used ? levelStateArea + slot.offset : nullptr;
    }

    SaveGameHooks saved;
};

// Town is visited twice but keeps its first row. Slots follow a 336-byte header, and each takes
// its level's fixed size. So town starts at 336 + 20096 = 20432 and tavern at 20432 + 9088 =
// 29520.
TEST_F(LevelStatesTest, SlotsAreClaimedInVisitingOrderWithTheirTableSizes) {
    for (const char* level : {"crypt1", "town", "tavern", "town"}) {
        setLevel(level);
        thing(10.0f, 1);
        snapshotLevelState();
        destroyAllObjects();
    }
    struct Row {
        const char* level;
        int32_t offset, size;
    };
    int32_t r = 0;
    for (const Row& row : {Row{"crypt1", 336, 20096}, Row{"town", 336 + 20096, 9088},
                           Row{"tavern", 336 + 20096 + 9088, 4736}}) {
        const LevelSlot slot = findLevelSlot(row.level);
        EXPECT_TRUE(slot.used) << row.level;
        EXPECT_EQ(slot.row, r++) << row.level;
        EXPECT_EQ(slot.offset, row.offset) << row.level;
        EXPECT_EQ(slot.size, row.size) << row.level;
    }
    // An unvisited level reports the next free row, 3, but is not marked as used.
    EXPECT_EQ(findLevelSlot("sewer1").row, 3);
    EXPECT_FALSE(findLevelSlot("sewer1").used);
    EXPECT_TRUE(checkLevelStateBlock(levelStateArea, size_t(levelStateBlockSize)).ok());
}

TEST_F(LevelStatesTest, TheLevelStartRestoresObjectsDecalsAndExploredCells) {
    thing(10.0f, 11);
    thing(-300.0f, 22);
    addFloorSprite(Vec3{100.0f, 40.0f, 2.0f}, Angle16(0), 12.0f, 5, 0);
    testCells[0] = 7;
    testCells[kExploredCellBytes - 1] = 9;
    snapshotLevelState();
    destroyAllObjects();
    initFloorSprites();
    std::memset(testCells, 0, sizeof testCells);

    // Called with nullptr, startLevelScripts restores this level's slot: both things, the decal,
    // and both ends of the explored cells.
    startLevelScripts(nullptr);
    EXPECT_EQ(thingValues(), (std::vector<int32_t>{11, 22}));
    EXPECT_EQ(testCells[0], 7);
    EXPECT_EQ(testCells[kExploredCellBytes - 1], 9);
    EXPECT_EQ(floorSprites.total, 1);
    const FloorSpriteEntry& e =
        floorSprites.cells[floorSpriteCell(Vec3{100.0f, 40.0f, 2.0f})]->entries[0];
    EXPECT_EQ(e.x, 100);
    // cornerA is 48 for size 12, the same as the length of a (48, 0) decal record.
    EXPECT_EQ(e.cornerA, 48);
    EXPECT_EQ(e.cornerB, 0);
    EXPECT_EQ(e.kind, 5);
    // Without a loaded game the start point state is 0; the loaded case below gives 3.
    EXPECT_EQ(startPointState, 0);
}

TEST_F(LevelStatesTest, ALoadedGameKeepsTheHeroesWhereTheSavePutThem) {
    loadedGameFlag = 1;
    playerStart[0] = PlayerStart{Vec3{5, 6, 7}, 123};
    // With loadedGameFlag set, the level start clears the flag, sets state 3 and leaves the saved
    // heading alone.
    startLevelScripts(nullptr);
    EXPECT_EQ(startPointState, 3);
    EXPECT_EQ(loadedGameFlag, 0);
    EXPECT_EQ(playerStart[0].heading, 123);
}

TEST_F(LevelStatesTest, NothingIsSnapshotWhileLoadingOrOutsideTheAct) {
    thing(0.0f, 1);
    // While loading, the snapshot writes nothing.
    loadSaveState = kLoadSaveLoad;
    snapshotLevelState();
    EXPECT_FALSE(findLevelSlot("town").used);
    loadSaveState = kLoadSaveIdle;
    // In act 1, town is outside the act, so nothing is written.
    currentAct = 1;
    snapshotLevelState();
    EXPECT_FALSE(findLevelSlot("town").used);
    // "tutor" claims no slot, so the area's first byte stays 0.
    setLevel("tutor");
    snapshotLevelState();
    EXPECT_EQ(levelStateArea[0], 0);
}

TEST_F(LevelStatesTest, AWriterFailureKeepsTheEarlierSlotOrReleasesTheNewRow) {
    StateThing* t = thing(0.0f, 5);
    snapshotLevelState();
    const std::vector<uint8_t> before(levelStateArea, levelStateArea + levelStateBlockSize);
    // A state the writer cannot take: the block is refused (-2).
    t->stateBytes = 9000;
    t->value = 6;
    snapshotLevelState();
    EXPECT_EQ(std::memcmp(before.data(), levelStateArea, before.size()), 0);
    // A first visit in the same case claims no row.
    setLevel("tavern");
    snapshotLevelState();
    EXPECT_FALSE(findLevelSlot("tavern").used);
    // Tavern is not claimed, and row 1 stays the next free row after town's row 0.
    EXPECT_EQ(findLevelSlot("tavern").row, 1);
    EXPECT_EQ(std::memcmp(before.data(), levelStateArea, before.size()), 0);
}

TEST_F(LevelStatesTest, DecalRecordsKeepLengthAndAngle) {
    struct Row {
        int16_t a, b;
        uint16_t length, angle;
    };
    // The angle is a 16-bit turn with 16384 per quarter. For example, (3, 4) gives length 5 and
    // angle 9672, and (-3, -4) gives 42441. (1, 1) gives length 1 and angle 8192, an eighth of a
    // turn.
    for (const Row& r :
         {Row{48, 0, 48, 0}, Row{0, 40, 40, 16384}, Row{-40, 0, 40, 32768}, Row{0, -40, 40, 49152},
          Row{3, 4, 5, 9672}, Row{1, 1, 1, 8192}, Row{-3, -4, 5, 42441}}) {
        const DecalRecord d = decalRecordOf(1, -2, 3, r.a, r.b, 4);
        EXPECT_EQ(d.length, r.length) << r.a << "," << r.b;
        EXPECT_EQ(d.angle, r.angle) << r.a << "," << r.b;
        EXPECT_EQ(d.x, 1);
        EXPECT_EQ(d.y, -2);
        EXPECT_EQ(d.kind, 4);
    }
}

TEST_F(LevelStatesTest, DecalsGoEntryByEntryAcrossCellsAndStopInsideTheSlot) {
    // Two cells: the walk takes entry 0 of every cell, then entry 1 of every cell.
    addFloorSprite(Vec3{-3000.0f, -3000.0f, 0}, Angle16(0), 1.0f, 1, 0);
    addFloorSprite(Vec3{-3000.0f, -3000.0f, 0}, Angle16(0), 2.0f, 2, 0);
    addFloorSprite(Vec3{3000.0f, 3000.0f, 0}, Angle16(0), 3.0f, 3, 0);
    snapshotLevelState();
    const uint8_t* slot = slotOf("town");
    ASSERT_NE(slot, nullptr);
    // The slot starts with a 32-bit size e. The decal section begins 8 + e bytes in.
    const int32_t e = int32_t(KOT::loadU32LE(slot));
    const uint8_t* section = slot + 8 + e;
    // The section holds a count at +8, and its 12-byte records begin at +16 with the length at +6.
    // The word at +0 is 8 + 36 for three records.
    ASSERT_EQ(KOT::loadU32LE(section + 8), 3u);
    EXPECT_EQ(KOT::loadU32LE(section), 8u + 36u);
    // Lengths are four times the size argument here. Entry 0 of the first cell comes first (size 1
    // gives 4), then entry 0 of the second cell (size 3 gives 12), then entry 1 of the first cell
    // (size 2 gives 8).
    const uint16_t lengths[] = {4, 12, 8};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(KOT::loadU16LE(section + 16 + 12 * k + 6), lengths[k]) << k;

    // The smallest slot (a 600-byte budget, 2,688 bytes) fills: the section ends after the
    // record that passes the room less 256 bytes, at least 244 bytes before the slot's end.
    initFloorSprites();
    clearLevelStates();
    // This places 10 decals in each of 30 cells spaced 256 apart, more than the smallest slot can
    // hold.
    for (int cell = 0; cell < 30; ++cell)
        for (int k = 0; k < 10; ++k)
            addFloorSprite(Vec3{-3840.0f + 256.0f * float(cell) + 8.0f, 0, 0}, Angle16(0), 2.0f, 6,
                           0);
    currentAct = 3;
    setLevel("towert");
    snapshotLevelState();
    const LevelSlot small = findLevelSlot("towert");
    ASSERT_TRUE(small.used);
    ASSERT_EQ(small.size, 2688);
    const uint8_t* s = levelStateArea + small.offset;
    const int32_t se = int32_t(KOT::loadU32LE(s));
    const int32_t n = int32_t(KOT::loadU32LE(s + 8 + se + 8));
    // room is what is left after the first 8 + se bytes, the 1104 bytes counted after the section,
    // and a 256-byte margin.
    const int32_t room = 2688 - 8 - se - 1104 - 256;
    // The section stops right after the first record that crosses room. So n records exceed it and
    // n - 1 fit.
    EXPECT_GT(16 + 12 * n, room);
    EXPECT_LE(16 + 12 * (n - 1), room);
    EXPECT_LE(8 + se + 16 + 12 * n + 1104, 2688 - 244);
    EXPECT_TRUE(checkLevelStateBlock(levelStateArea, size_t(levelStateBlockSize)).ok());
}

TEST_F(LevelStatesTest, AnActChangeClearsTheBlockUnlessALoadKeepsIt) {
    struct Row {
        const char* next;
        int32_t keep;
        int32_t state;
        bool cleared;
        int32_t act;
    };
    // sewer1 and tutor stay in act 0 and keep town's slot. windwalk moves to act 1 and clears the
    // block, unless keepLevelStates is set while a load is in progress. With the continue state,
    // the keep flag does not save the block.
    for (const Row& r :
         {Row{"sewer1", 0, kLoadSaveIdle, false, 0}, Row{"tutor", 0, kLoadSaveIdle, false, 0},
          Row{"windwalk", 0, kLoadSaveIdle, true, 1}, Row{"windwalk", 1, kLoadSaveLoad, false, 1},
          Row{"windwalk", 1, kLoadSaveContinue, true, 1}}) {
        SCOPED_TRACE(std::string(r.next) + " keep " + std::to_string(r.keep));
        currentAct = 0;
        setLevel("town");
        thing(0.0f, 3);
        snapshotLevelState();
        destroyAllObjects();
        keepLevelStates = r.keep;
        loadSaveState = r.state;
        enterActOfLevel(r.next);
        EXPECT_EQ(currentAct, r.act);
        EXPECT_EQ(findLevelSlot("town").used, !r.cleared);
        // Clears the block and resets the flags so each row starts from the same state.
        clearLevelStates();
        loadSaveState = kLoadSaveIdle;
        keepLevelStates = 0;
    }
}

} // namespace
