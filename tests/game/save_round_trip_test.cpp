// Save, load and save again through the browser, the task and the real level change, in a
// builder level of act 1 with objects that keep state, an inert script, a hero on a flat floor
// and a fake clock: the two files are the same 237,516 bytes. A difference is named by its
// field and offset.
#include "automap/automap.h"
#include "engine/block_heap.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/button_maps.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "game/game_main.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "game/play_tasks.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/new_game.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "render/floor_sprites.h"
#include "render/renderer.h"
#include "script/game_vars.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/script_assembler.h"
#include "tests/support/testing/rendered_level_load.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A level object with a state of its own that moves with every update.
class RoundTripThing : public GameObject {
  public:
    RoundTripThing(const Vec3* p, int16_t h, ObjectParams params) : GameObject(p, nullptr, params) {
        heading = h;
    }
    const char* className() const override { return "RoundTripThing"; }
    int restoreState(const void* record, size_t size) override {
        if (size >= 8) std::memcpy(values, record, 8);
        return 8;
    }
    int saveState(void* record) override {
        std::memcpy(record, values, 8);
        return 8;
    }
    int32_t values[2] = {0, 0};
};

const char* const kInertScript = R"(
    public preStart
    PROC
    ZERO.pri
    RETN
    public start
    PROC
    CONST.pri -1
    RETN
)";

// The name of the field a file offset lies in.
std::string fieldAt(size_t at) {
    char text[160];
    if (at < size_t(kSaveHeaderBytes)) {
        struct Field {
            size_t from;
            const char* name;
        };
        const Field fields[] = {
            {0, "header checksum"}, {20, "block checksum"}, {40, "reserved"},
            {44, "level name"},     {56, "play seconds"},   {60, "record size"},
            {62, "hero count"},     {64, "game mode"},      {68, "automap mode"},
            {72, "camera focus"},   {84, "camera pitch"},   {86, "camera yaw"},
            {88, "hero count"}};
        if (at < size_t(SaveAt::heroes)) {
            const char* name = "?";
            for (const Field& f : fields)
                if (at >= f.from) name = f.name;
            std::snprintf(text, sizeof text, "%s at %zu", name, at);
        } else if (at < size_t(saveHeroEntryOffset(2))) {
            const size_t hero = (at - SaveAt::heroes) / kSavePlayerEntryBytes;
            const size_t in = (at - SaveAt::heroes) % kSavePlayerEntryBytes;
            std::snprintf(text, sizeof text, "hero %zu %s +%zu at %zu", hero,
                          in < 14 ? "placement" : "record", in < 14 ? in : in - 14, at);
        } else {
            std::snprintf(text, sizeof text, "game variables at %zu", at);
        }
        return text;
    }
    const size_t in = at - size_t(kSaveHeaderBytes);
    if (in < size_t(kLevelDirectoryBytes)) {
        std::snprintf(text, sizeof text, "directory row %zu at %zu", in / 16, at);
        return text;
    }
    std::snprintf(text, sizeof text, "level slots +%zu at %zu", in - kLevelDirectoryBytes, at);
    return text;
}

class SaveRoundTripTest : public ::testing::Test, protected testsupport::RenderedLevelLoad {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(Installation::Empty));
        ObjectClassRegistry& classes = levelObjectClasses();
        if (!classes.find("RoundTripThing"))
            classes.add("RoundTripThing",
                        [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
                            return createPooledObject<RoundTripThing>(&p, h, params);
                        });
        install->writeInstall("res/human.lmp", testsupport::plainLump({"human.vif"}));
        testsupport::ObjectBlockBuilder objects;
        objects.withState();
        auto record = [](const char* cls, float x, float y, int16_t heading,
                         std::vector<uint8_t> state,
                         std::vector<std::optional<std::string>> params) {
            testsupport::ObjectBlockRecord r;
            r.className = cls;
            r.x = x;
            r.y = y;
            r.heading = heading;
            r.state = std::move(state);
            r.params = std::move(params);
            return r;
        };
        objects.record(record("Player1", 40, 40, 0x1000, {}, {std::string("default=1")}))
            .record(record("RoundTripThing", 100, 60, 0, {1, 0, 0, 0, 2, 0, 0, 0},
                           {std::string("callName=a")}))
            .record(record("RoundTripThing", -90, 20, 0x4000, {3, 0, 0, 0, 4, 0, 0, 0}, {}))
            .record(record("SaveCrystal", 60, -80, 0x2000, {0, 0, 0, 0}, {}));
        const testsupport::AssembledScript script = testsupport::assembleScript(kInertScript);
        ASSERT_TRUE(script.ok()) << script.error;
        install->writeInstall(
            "res/cellar1.gob",
            testsupport::levelGob("cellar1", testsupport::smallWorld(),
                                  {{"objects.ob", objects.build()}, {"script.scr", script.entry}}));
        demonTable = DemonTable{};
        initSaveSystem();
        installSaveGameHooks();
        saveTickSource = [] { return fakeNow += 100; };
        fakeNow = 0;
        setUpPlay();
        // A hero as a new game makes it.
        resetPlayersForNewGame(0, 0, -1);
        playerCount = 1;
    }
    void TearDown() override {
        tearDownLevelLoad();
        saveTickSource = nullptr;
        resetLoadSaveTask();
    }

    // One frame of the task with these buttons newly pressed (and repeating).
    void task(uint32_t pressed = 0) {
        padStates[0].pressed = padStates[0].repeat = pressed;
        loadSaveTask();
        padStates[0].pressed = padStates[0].repeat = 0;
    }
    // Runs the task until the browser lists the saves, then moves to the row and accepts
    // (and accepts a confirmation when one comes).
    void chooseRow(int32_t row) {
        for (int i = 0; i < 5 && saveBrowserState.step != kBrowseList; ++i)
            task();
        ASSERT_EQ(saveBrowserState.step, kBrowseList);
        for (int32_t r = 0; r < row; ++r) {
            task(0x200);
            for (int i = 0; i < 10 && saveBrowserState.slide != 0; ++i)
                task();
        }
        ASSERT_EQ(saveBrowserState.selectedSlot, row);
        task(uint32_t(menuAcceptMask));
        if (saveBrowserState.step == kBrowseConfirmLoad ||
            saveBrowserState.step == kBrowseConfirmOverwrite)
            task(uint32_t(menuAcceptMask));
        // A new save's row checks the device's room in the next frame.
        for (int i = 0; i < 3 && !browserDone; ++i)
            task();
        ASSERT_TRUE(browserDone);
    }
    void saveToNewRow(int32_t row) {
        requestSave(0);
        chooseRow(row);
        for (int i = 0; i < 200 && loadSaveState == kLoadSaveSave; ++i)
            task();
        ASSERT_EQ(loadSaveState, kLoadSaveIdle);
        ASSERT_EQ(lastSaveSucceeded, 1);
    }
    std::vector<uint8_t> fileOf(const char* folder) {
        return testsupport::readFileBytes(install->user() / "savedata" / folder / "krux.sav");
    }

    static inline int64_t fakeNow = 0;
};

TEST_F(SaveRoundTripTest, SaveLoadSaveGivesTheSameFile) {
    std::snprintf(nextLevelName, kLevelNameBytes, "cellar1");
    runPlayFrame();
    ASSERT_STREQ(currentLevelName, "cellar1");
    ASSERT_NE(playerRecords[0].player, nullptr);
    // What the play left in the level: a decal at angle 0, explored cells, a quest flag, gold.
    addFloorSprite(Vec3{120.0f, 80.0f, 0.0f}, 0, 9.0f, 4, 0);
    exploredMap[100] = 200;
    setGameVar("orbDestroyed", 1);
    playerRecords[0].gold = 777;
    playSeconds = 1234;

    saveToNewRow(0);
    const std::vector<uint8_t> first = fileOf("save0000");
    ASSERT_EQ(first.size(), size_t(kSaveFileBytes));
    ASSERT_TRUE(checkSaveImage(first.data(), first.size(), SaveCheckScope::Whole).ok());

    // The game moves on; the load brings it back.
    playerRecords[0].gold = 1;
    setGameVar("orbDestroyed", 0);
    playerRecords[0].player->position.x += 300.0f;
    requestLoad(0);
    chooseRow(0);
    for (int i = 0; i < 3 && loadSaveStep < 2; ++i)
        task();
    ASSERT_EQ(loadSaveStep, 2);
    runPlayFrame(); // the level change, then the task's last step in the draw pass
    ASSERT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(playerRecords[0].gold, 777);
    EXPECT_EQ(getGameVar("orbDestroyed"), 1);
    EXPECT_EQ(playSeconds, 1234);

    saveToNewRow(1);
    const std::vector<uint8_t> second = fileOf("save0001");
    ASSERT_EQ(second.size(), first.size());
    // The fields first, the checksums over them last.
    for (size_t at = SaveAt::checksummedFrom; at < first.size(); ++at)
        ASSERT_EQ(second[at], first[at]) << fieldAt(at);
    for (size_t at = 0; at < size_t(SaveAt::checksummedFrom); ++at)
        ASSERT_EQ(second[at], first[at]) << fieldAt(at);
}

} // namespace
