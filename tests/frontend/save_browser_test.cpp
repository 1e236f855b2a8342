// The save browser by pad words, keys and mouse: scrolling, the last selectable row, saves the
// game cannot take, deleting (the current save's marker, a delete that fails), too many
// saves, the details' texts, a double click, the scroll arrows and the bottom prompt queued
// beside the browser's own texts; and the storage message of a configuration write that failed.
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/front_end_lumps.h"

#include "frontend/button_maps.h"
#include "engine/lumps/lump_manager.h"
#include "save/config_file.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "frontend/save_browser_draw.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "save/storage_message.h"
#include "play/pause.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "render/draw_list.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using frontendtest::FrontEndTest;

constexpr int64_t kMorning = 1709632800;

class SaveBrowserTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        savedata = std::make_unique<testsupport::SavedataFolder>(install->user());
        resetLoadSaveTask();
        saveBrowserState = SaveBrowserState{};
        clearCurrentSaveEntry();
        mouseKeyboardActive = 0; // pads unless a test takes the mouse
        configRecord.progressFlags = 0;
        playerCount = 1;
        loadTexts({{"MemcardBrowseHours", u"%d hour%s %d minute%s"},
                   {"MemcardBrowseMinutes", u"%d minute%s"},
                   {"MemcardNewSave", u"New save"},
                   {"XCorruptedName", u"Damaged"},
                   {"TooManySaves2", u"Too many saves"},
                   {"MemcardNoMorvan1", u"Morvan is not ready"},
                   {"XSaveError", u"Save error"},
                   {"XSaveConfigTitle", u"Options saved"}});
    }
    void TearDown() override {
        saveBrowserState = SaveBrowserState{};
        freeStorageDeviceList();
        resetLoadSaveTask();
        frontEndActive = 0;
        FrontEndTest::TearDown();
    }

    // One frame of the browser with these buttons newly pressed and repeating.
    int32_t frame(uint32_t pressed = 0, uint32_t repeat = 0) {
        padStates[0].pressed = pressed;
        padStates[0].repeat = repeat | pressed;
        newDrawFrame();
        const int32_t r = saveBrowser(u"Title", 0, kListHardDisk);
        padStates[0].pressed = padStates[0].repeat = 0;
        return r;
    }
    void toList() {
        for (int i = 0; i < 5 && saveBrowserState.step != kBrowseList; ++i)
            frame();
        ASSERT_EQ(saveBrowserState.step, kBrowseList);
    }
    // One move down, the bar let slide to its row.
    void down() {
        frame(0, 0x200);
        for (int i = 0; i < 10 && saveBrowserState.slide != 0; ++i)
            frame();
    }
    bool drawn(const std::u16string& text, int bucket = 6) {
        const auto texts = bucketTexts(bucket);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::unique_ptr<testsupport::SavedataFolder> savedata;
};

TEST_F(SaveBrowserTest, TheListScrollsPastRowFourAndTheCursorStopsAt63) {
    savedata->numberedSaves(0, 63, kMorning);
    loadSaveState = kLoadSaveSave; // saving: a new-save row after the 64 saves
    toList();
    for (int32_t i = 1; i <= 4; ++i) {
        down();
        EXPECT_EQ(saveBrowserState.cursorRow, i);
        EXPECT_EQ(saveBrowserState.scrollTop, 0);
    }
    down();
    EXPECT_EQ(saveBrowserState.cursorRow, 4);
    EXPECT_EQ(saveBrowserState.scrollTop, 1);
    EXPECT_EQ(saveBrowserState.selectedSlot, 5);
    for (int i = 0; i < 70; ++i)
        down();
    EXPECT_EQ(saveBrowserState.selectedSlot, 63);
    EXPECT_EQ(saveBrowserState.scrollTop, 59);
    // Up at row 0 scrolls back one row at once.
    for (int i = 0; i < 4; ++i)
        frame(0, 0x100), frame(), frame(), frame(), frame(), frame(), frame(), frame();
    EXPECT_EQ(saveBrowserState.cursorRow, 0);
    frame(0, 0x100);
    EXPECT_EQ(saveBrowserState.scrollTop, 58);
}

TEST_F(SaveBrowserTest, TheBarSlidesOverSevenFramesInPlayAndFourInTheFrontEnd) {
    savedata->numberedSaves(0, 3, kMorning);
    for (int frontEnd : {0, 1}) {
        frontEndActive = frontEnd;
        saveBrowserState = SaveBrowserState{};
        toList();
        frame(0, 0x200);
        int frames = 1;
        while (saveBrowserState.slide != 0 && frames < 20)
            frame(), ++frames;
        EXPECT_EQ(frames, frontEnd ? 4 : 7) << frontEnd;
    }
}

TEST_F(SaveBrowserTest, TheGauntletHeroLoadsOnlyAfterTheGameWasCompletedInMode3) {
    testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", 1);
    image.heroes[0].record = testsupport::PlayerRecordBuilder::resetAndKit(3).bytes();
    savedata->save("save0000", testsupport::buildSaveFile(image), kMorning);
    loadSaveState = kLoadSaveLoad; // from the pause menu
    toList();
    EXPECT_EQ(frame(uint32_t(menuAcceptMask)), kBrowserRunning);
    EXPECT_EQ(saveBrowserState.step, kBrowseNoMorvan);
    EXPECT_TRUE(drawn(u"Morvan is not ready"));
    frame(uint32_t(menuAcceptMask));
    EXPECT_EQ(saveBrowserState.step, kBrowseNoMorvan); // only back leaves
    frame(uint32_t(menuBackMask));
    EXPECT_EQ(saveBrowserState.step, kBrowseList);
    configRecord.progressFlags = kProgressInsaneCompleted;
    // Loading over the running game asks first.
    EXPECT_EQ(frame(uint32_t(menuAcceptMask)), kBrowserRunning);
    EXPECT_EQ(saveBrowserState.step, kBrowseConfirmLoad);
    EXPECT_EQ(frame(uint32_t(menuAcceptMask)), kBrowserChosen);
    EXPECT_EQ(saveBrowserState.step, kBrowseStart);
}

TEST_F(SaveBrowserTest, DeletingTheCurrentSaveClearsItsMarker) {
    savedata->validSave("save0000", kMorning + 10);
    savedata->validSave("save0001", kMorning);
    loadSaveState = kLoadSaveSave;
    toList();
    ASSERT_EQ(saveList.count, 2);
    currentSaveEntry = saveList.entries[1]; // save0001, the older one
    frame();
    EXPECT_TRUE(drawn(u"*"));
    down();
    frame(0x1); // the delete button
    EXPECT_EQ(saveBrowserState.step, kBrowseConfirmDelete);
    frame(uint32_t(menuAcceptMask));
    EXPECT_FALSE(fs::exists(savedata->folder("save0001")));
    EXPECT_EQ(currentSaveEntry.folder.displayName[0], 0);
    toList();
    EXPECT_EQ(saveList.count, 1);
    frame();
    EXPECT_FALSE(drawn(u"*"));
}

TEST_F(SaveBrowserTest, ADeleteThatFailsShowsItsErrorAndEndsTheBrowser) {
    savedata->folderWithSubfolder("save0000", kMorning);
    loadSaveState = kLoadSaveSave;
    toList();
    frame(0x1);
    frame(uint32_t(menuAcceptMask));
    EXPECT_EQ(saveBrowserState.step, kBrowseDeleteError);
    EXPECT_TRUE(fs::exists(savedata->folder("save0000")));
    EXPECT_EQ(frame(uint32_t(menuAcceptMask)), kBrowserDeleteFailed);
}

TEST_F(SaveBrowserTest, A65thFolderIsNotListedAndTheNoticeComesFirst) {
    savedata->numberedSaves(0, 64, kMorning);
    loadSaveState = kLoadSaveLoad;
    for (int i = 0; i < 3 && saveBrowserState.step != kBrowseTooMany; ++i)
        frame();
    ASSERT_EQ(saveBrowserState.step, kBrowseTooMany);
    EXPECT_TRUE(drawn(u"Too many saves"));
    frame(uint32_t(menuAcceptMask));
    EXPECT_EQ(saveBrowserState.step, kBrowseList);
    EXPECT_EQ(saveList.count, 64);
}

TEST_F(SaveBrowserTest, PlayTimeShowsHoursAndMinutesWithAMinuteAtLeast) {
    struct Row {
        int32_t seconds;
        const char16_t* text;
    };
    for (const Row& r :
         {Row{7200, u"2 hours 1 minute"}, Row{59, u"1 minute"}, Row{3661, u"1 hour 1 minute"},
          Row{150, u"2 minutes"}, Row{0, u"1 minute"}}) {
        char16_t out[64];
        formatPlayTime(r.seconds, out, 64);
        EXPECT_EQ(std::u16string(out), std::u16string(r.text)) << r.seconds;
    }
    // The details of the highlighted save show it.
    savedata->validSave("save0000", kMorning, "windwalk", 7200);
    loadSaveState = kLoadSaveLoad;
    toList();
    frame();
    EXPECT_TRUE(drawn(u"2 hours 1 minute"));
    EXPECT_TRUE(drawn(u"3/5/2024")); // the folder's last write, month/day/year
    EXPECT_TRUE(drawn(u"10:00am"));
}

TEST_F(SaveBrowserTest, ADoubleClickOnTheCursorRowAccepts) {
    savedata->validSave("save0000", kMorning);
    savedata->validSave("save0001", kMorning - 10);
    mouseKeyboardActive = 1;
    frontEndActive = 1;
    loadSaveState = kLoadSaveLoad;
    toList();
    ASSERT_TRUE(mouseUsable());
    // A single click on the second row moves the cursor there.
    moveMouse(300, kBrowserRowTop + kBrowserRowHeight + 8);
    gameFrame();
    click(true);
    gameFrame();
    EXPECT_EQ(frame(), kBrowserRunning);
    click(false);
    gameFrame();
    frame();
    EXPECT_EQ(saveBrowserState.cursorRow, 1);
    EXPECT_EQ(saveBrowserState.selectedSlot, 1);
    // A second click soon after is a double click: chosen.
    click(true);
    gameFrame();
    EXPECT_EQ(frame(), kBrowserChosen);
    EXPECT_EQ(saveBrowserState.step, kBrowseStart);
}

TEST_F(SaveBrowserTest, AClickOnEachScrollArrowMovesOneRowAndShowsTheArrowPressed) {
    savedata->numberedSaves(0, 7, kMorning);
    mouseKeyboardActive = 1;
    loadSaveState = kLoadSaveLoad;
    const uint8_t* pressedArrow = requireLumpEntry("add_texture.lmp", "arrowB.tex");
    // The arrows stand at x 590, y 172, the down arrow 8 below the up one.
    constexpr int32_t w = testsupport::kArrowWidth, h = testsupport::kArrowHeight;
    const int32_t arrowX = 590 + w / 2, upY = 172 + h / 2, downY = 172 + h + 8 + h / 2;
    // A frame as the game runs one: its input, then the browser, the screen's zones kept
    // (the browser empties them when its step changes).
    const auto playedFrame = [&] {
        gameFrame();
        resetDrawList();
        return saveBrowser(u"Title", 0, kListHardDisk);
    };
    // A press and release on an arrow, then the bar let slide to its row.
    const auto clickAt = [&](int32_t y) {
        moveMouse(arrowX, y);
        playedFrame();
        click(true);
        playedFrame();
        bool shownPressed = false;
        for (const DrawNode* n : bucketNodes(8))
            shownPressed = shownPressed || n->texture == pressedArrow;
        EXPECT_TRUE(shownPressed) << "the arrow under the pressed button shows its pressed look";
        click(false);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(playedFrame(), kBrowserRunning);
    };
    for (int frontEnd : {1, 0}) { // the front end's menu pads and the paused game's
        SCOPED_TRACE(frontEnd);
        frontEndActive = frontEnd;
        saveBrowserState = SaveBrowserState{};
        toList();
        ASSERT_TRUE(mouseUsable());
        playedFrame();
        for (int32_t row = 1; row <= 4; ++row) {
            clickAt(downY);
            EXPECT_EQ(saveBrowserState.cursorRow, row);
            EXPECT_EQ(saveBrowserState.scrollTop, 0);
        }
        clickAt(downY); // past row 4 the list scrolls
        EXPECT_EQ(saveBrowserState.cursorRow, 4);
        EXPECT_EQ(saveBrowserState.scrollTop, 1);
        EXPECT_EQ(saveBrowserState.selectedSlot, 5);
        for (int32_t row = 3; row >= 0; --row) {
            clickAt(upY);
            EXPECT_EQ(saveBrowserState.cursorRow, row);
            EXPECT_EQ(saveBrowserState.scrollTop, 1);
        }
        clickAt(upY);
        EXPECT_EQ(saveBrowserState.cursorRow, 0);
        EXPECT_EQ(saveBrowserState.scrollTop, 0);
        EXPECT_EQ(saveBrowserState.step, kBrowseList) << "an arrow click is no accept";
        EXPECT_EQ(frame(uint32_t(menuBackMask)), kBrowserCancelled);
    }
}

// With the mouse usable the bottom prompt is queued while the browser's own text batch is
// open: that batch must still be closed (an open batch draws none of its texts), and the
// prompt's band must lie behind the prompt (a bucket draws its newest items first).
TEST_F(SaveBrowserTest, TheBottomPromptKeepsTheBrowsersTextsWholeAndLiesOnItsBand) {
    mouseKeyboardActive = 1;
    loadSaveState = kLoadSaveSave;
    toList();
    ASSERT_TRUE(mouseUsable());
    frame();
    for (int bucket : {6, 7}) {
        SCOPED_TRACE(bucket);
        bool open = false;
        int batches = 0;
        for (const DrawNode* n : bucketNodes(bucket)) {
            if (n->type == kNodeTextBegin) {
                EXPECT_FALSE(open) << "a batch begins inside another";
                open = true;
                ++batches;
            } else if (n->type == kNodeTextEnd) {
                EXPECT_TRUE(open) << "an end outside a batch";
                open = false;
            } else if (n->type == kNodeText16 || n->type == kNodeText8 ||
                       n->type == kNodeTextColour) {
                EXPECT_TRUE(open) << "a text outside a batch";
            }
        }
        EXPECT_FALSE(open) << "a batch is never closed";
        EXPECT_EQ(batches, 1);
    }
    EXPECT_TRUE(drawn(u"Title"));
    EXPECT_TRUE(drawn(u"New save"));
    // The band is drawn before the prompt's batch, so behind it.
    const std::vector<const DrawNode*> prompt = bucketNodes(7);
    const auto band = std::find_if(prompt.begin(), prompt.end(), [](const DrawNode* n) {
        return n->type == kNodeFilledRect && n->y0 == 400;
    });
    const auto text = std::find_if(prompt.begin(), prompt.end(),
                                   [](const DrawNode* n) { return n->type == kNodeTextBegin; });
    ASSERT_NE(band, prompt.end());
    ASSERT_NE(text, prompt.end());
    EXPECT_LT(band - prompt.begin(), text - prompt.begin()) << "the band covers the prompt";
}

} // namespace

namespace {

TEST_F(SaveBrowserTest, AConfigurationWriteThatFailsShowsTheStorageErrorInstead) {
    // A folder where the file goes: the write cannot replace it.
    fs::create_directories(install->user() / "krux.cfg");
    requestConfigSave(0, 0, 0, 1);
    newDrawFrame();
    loadSaveTask();
    newDrawFrame();
    loadSaveTask();
    EXPECT_TRUE(drawn(u"Save error"));
    EXPECT_FALSE(drawn(u"Options saved"));
    padStates[0].pressed = uint32_t(menuAcceptMask);
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(padStates[0].pressed, 0u);
    EXPECT_EQ(menuPaused, 0);

    fs::remove(install->user() / "krux.cfg");
    requestConfigSave(0, 0, 0, 1);
    newDrawFrame();
    loadSaveTask();
    newDrawFrame();
    loadSaveTask();
    EXPECT_TRUE(drawn(u"Options saved"));
    EXPECT_TRUE(fs::is_regular_file(install->user() / "krux.cfg"));
    // Back ends it too.
    padStates[0].pressed = uint32_t(menuBackMask);
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
}

TEST_F(SaveBrowserTest, TheStorageMessageCentresItsBoxOnItsTexts) {
    newDrawFrame();
    showStorageMessage(u"Save error", u"Body", u"Prompt", -1, -1);
    const std::vector<std::u16string> texts = bucketTexts(6);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Save error", u"Body", u"Prompt"}));
    // Title and body one line each: 16 + 16 + 75.
    const int32_t h = 16 + 16 + 75;
    bool frame = false;
    for (const DrawNode* n : bucketNodes(6))
        if (n->type == kNodeTextBegin) {
            EXPECT_EQ(n->colour, 0x801E6464u);
        }
    for (const DrawNode* n : bucketNodes(6))
        if (n->type == kNodeText16 && std::u16string(n->text16) == u"Save error") {
            EXPECT_EQ(n->y, 224 - h / 2);
        }
    for (const DrawNode* n : bucketNodes(6))
        if (n->type == kNodeText16 && std::u16string(n->text16) == u"Prompt") {
            EXPECT_EQ(n->y, h / 2 + 192);
        }
    for (const DrawNode* n : bucketNodes(6))
        frame = frame || n->type == kNodeSprite;
    EXPECT_TRUE(frame);
    // With the mouse usable the prompt line still names the keys: the mouse answers no box.
    mouseKeyboardActive = 1;
    newDrawFrame();
    showStorageMessage(nullptr, u"Working", u"Prompt", 200, 70);
    EXPECT_EQ(bucketTexts(6), (std::vector<std::u16string>{u"Working", u"Prompt"}));
}

} // namespace
