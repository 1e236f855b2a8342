// The commands that end a play from a level function: endGame (the completed game's progress
// written, then the play ends as finished) and endGauntlet (its progress written and the play
// left at once).
#include "save/config_file.h"
#include "save/load_save_task.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "tests/script/script_fixture.h"
#include "tests/support/testing/temp_install.h"

namespace {

// Each function calls its command and then returns 4, so a run that stopped at the command
// shows.
constexpr const char* kEnders = R"(
    native endGame
    native endGauntlet
    public finish
    PROC
    PUSH.C 0
    SYSREQ.C endGame
    STACK 4
    CONST.pri 4
    RETN
    public gauntletDone
    PROC
    PUSH.C 0
    SYSREQ.C endGauntlet
    STACK 4
    CONST.pri 4
    RETN
)";

class GameEndCommands : public ::testing::Test {
protected:
    void SetUp() override {
        resetLoadSaveTask();
        menuPaused = 0;
        playEndCode = 0;
        configRecord.progressFlags = 0;
    }
    void TearDown() override {
        resetLoadSaveTask();
        menuPaused = 0;
        playEndCode = 0;
        difficulty = 0;
        configRecord.progressFlags = 0;
    }
    testsupport::TempInstall install;
};

TEST_F(GameEndCommands, EndGameWritesTheCompletionAndEndsThePlayAsFinished) {
    struct Case {
        int32_t mode;
        int32_t flags;
    };
    // The insane mode also records its own completion.
    for (const Case c : {Case{0, kProgressGameCompleted}, Case{2, kProgressGameCompleted},
                         Case{3, kProgressGameCompleted | kProgressInsaneCompleted}}) {
        SCOPED_TRACE(c.mode);
        resetLoadSaveTask();
        playEndCode = 0;
        configRecord.progressFlags = kProgressGauntletCompleted;
        difficulty = c.mode;
        BoundScript s(kEnders);
        EXPECT_EQ(runActionNow("finish"), 4);
        EXPECT_EQ(configRecord.progressFlags, kProgressGauntletCompleted | c.flags);
        EXPECT_EQ(loadSaveState, kLoadSaveWriteConfig);
        EXPECT_EQ(menuPaused, 1);
        EXPECT_EQ(playEndCode, 0) << "the play ends once the file is written";
        loadSaveTask();
        EXPECT_EQ(playEndCode, kPlayEndGameFinished);
        loadSaveTask();
        EXPECT_EQ(loadSaveState, kLoadSaveIdle);
        EXPECT_EQ(menuPaused, 0);
    }
}

TEST_F(GameEndCommands, EndGauntletWritesItsCompletionAndLeavesThePlay) {
    BoundScript s(kEnders);
    EXPECT_EQ(runActionNow("gauntletDone"), 4);
    EXPECT_EQ(configRecord.progressFlags, kProgressGauntletCompleted);
    EXPECT_EQ(loadSaveState, kLoadSaveWriteConfig);
    EXPECT_EQ(playEndCode, 1) << "the play goes back to the menus";
    loadSaveTask();
    EXPECT_EQ(playEndCode, 1) << "not the finished game's ending";
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(menuPaused, 0);
}

} // namespace
