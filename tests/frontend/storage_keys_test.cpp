// The keys the storage screens name: each screen (the pause menu's party changer and its
// steps, its import browser and hero choice, the save browser at a crystal and its question,
// the main menu's load browser) entered and driven with the keyboard alone through real SDL
// events and the pad build, its prompt read as the screen draws it, and the key the prompt
// names for an action tapped: the screen does that action. The first player plays on the
// keyboard with two controllers attached (a second player could join). The boxes that show
// their prompt only while a controller is the input (the delete question, the export's
// memory units) name no key to the keyboard.
#include "tests/frontend/hud_fixture.h"

#include "engine/text_table.h"
#include "frontend/front_end_flags.h"
#include "frontend/hero_import.h"
#include "frontend/key_prompts.h"
#include "frontend/pause_menu.h"
#include "frontend/list_menu.h"
#include "input/pad_state.h"
#include "level/level_params.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "player/feats.h"
#include "player/new_game.h"
#include "port/input/input_devices.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_hooks.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using frontendtest::HudTest;

constexpr int64_t kMorning = 1709632800;

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

// The scancode of a key the game names, through the game's own tables: scancode to key code
// to the key's name.
SDL_Scancode scancodeOf(const std::string& name) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (const int32_t code = keyBitOfScancode(SDL_Scancode(sc)); code >= 0 && name == keyName(code))
            return SDL_Scancode(sc);
    return SDL_SCANCODE_UNKNOWN;
}

class StorageKeys : public HudTest, public ::testing::WithParamInterface<int> {
public: // the table's rows drive the screens through these
    void SetUp() override {
        HudTest::SetUp();
        savedata = std::make_unique<testsupport::SavedataFolder>(install->user());
        resetLoadSaveTask();
        // The save reaches no world or camera: no level is loaded here.
        saveGameHooks = SaveGameHooks{};
        // A clock of the test's own: each reading 100 ms on, whatever ran before.
        keptTickSource = saveTickSource;
        saveTickSource = [] { return fakeMs += 100; };
        initLevelStates();
        saveBrowserState = SaveBrowserState{};
        clearCurrentSaveEntry();
        partyChanger = PartyChanger{};
        resetPauseMenu();
        loadSampleTexts();
        std::snprintf(currentLevelName, kLevelNameBytes, "town");
        initFeatTable();
        playerCount = 2;
        resetPlayersForNewGame(HeroArcher, HeroSorceress, -1);
        playerCount = 1;
        // A one-hero game: the second hero has no live object.
        playerRecords[0].player = heroes[0];
        playerRecords[1].player = nullptr;
        attachController();
        attachController();
        // A save to browse, bring a hero in from and delete.
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", 1);
        image.heroes[0].record = testsupport::PlayerRecordBuilder::resetAndKit(HeroFighter).i32(80, HeroFighter).bytes();
        savedata->save("save0000", testsupport::buildSaveFile(image), kMorning);
        difficulty = 1;
        mouseKeyboardActive = 1;
        controllerActive = 0;
        gameFrame();
    }
    void TearDown() override {
        saveBrowserState = SaveBrowserState{};
        freeStorageDeviceList();
        resetLoadSaveTask();
        resetPauseMenu();
        frontEndActive = 0;
        setMenuPaused(0);
        nextLevelName[0] = 0;
        saveTickSource = keptTickSource;
        HudTest::TearDown();
    }

    // One frame of play as the game runs it: the events and the pad build, then the pause
    // menu's task and the load/save task (in the front end, the main menu's part: the task,
    // then its pads cleared).
    void frame() {
        gameFrame();
        newDrawFrame();
        if (frontEndActive) {
            if (loadSaveState != kLoadSaveIdle) loadSaveTask();
            padStates[0].pressed = 0;
        } else {
            pauseMenuTask();
            loadSaveTask();
        }
        ++gameTick;
    }
    void tap(SDL_Scancode code) {
        key(code, true);
        frame();
        key(code, false);
        frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void twoHeroGame() {
        playerCount = 2;
        playerRecords[1].player = heroes[1];
    }
    // The pause menu opened with Esc in play and the party changer chosen in it with Enter.
    void openChanger() {
        tap(SDL_SCANCODE_ESCAPE);
        ASSERT_TRUE(pauseMenuOpen);
        MenuItem* rows = pauseMenuTable(kPauseTop, false);
        int row = 0;
        while (rows[row].key && std::strcmp(rows[row].key, "menu_changeplayers") != 0) ++row;
        ASSERT_NE(rows[row].key, nullptr);
        setListMenuSelection(rows, row);
        tap(SDL_SCANCODE_RETURN);
        frames(2);
        ASSERT_EQ(loadSaveState, kLoadSaveImport);
        ASSERT_EQ(loadSaveStep, kImportParty);
    }
    // The changer's import browser on its list.
    void openImportBrowser() {
        openChanger();
        tap(SDL_SCANCODE_Z);
        ASSERT_EQ(loadSaveStep, kImportBrowse);
        toList();
    }
    void toList() {
        for (int i = 0; i < 8 && saveBrowserState.step != kBrowseList; ++i) frame();
        ASSERT_EQ(saveBrowserState.step, kBrowseList);
    }
    // Every text the frame drew, in every bucket.
    std::vector<std::u16string> drawnTexts() {
        std::vector<std::u16string> all;
        for (int b = 0; b < kDrawBuckets; ++b)
            for (const std::u16string& t : bucketTexts(b)) all.push_back(t);
        return all;
    }
    // The key a drawn prompt names for an action: "[key] action" or "action [key]"; empty
    // when no drawn text names one.
    std::string keyNamedFor(const std::u16string& action, std::string* prompt) {
        for (const std::u16string& t : drawnTexts()) {
            const size_t at = t.find(action);
            if (at == std::u16string::npos) continue;
            *prompt = narrow(t);
            if (at >= 2 && t[at - 1] == u' ' && t[at - 2] == u']') {
                const size_t open = t.rfind(u'[', at - 2);
                if (open != std::u16string::npos) return narrow(t.substr(open + 1, at - 3 - open));
            }
            const size_t after = at + action.size();
            if (after + 1 < t.size() && t[after] == u' ' && t[after + 1] == u'[') {
                const size_t close = t.find(u']', after);
                if (close != std::u16string::npos) return narrow(t.substr(after + 2, close - after - 2));
            }
        }
        return {};
    }

    std::unique_ptr<testsupport::SavedataFolder> savedata;
    SaveTickSource keptTickSource = nullptr;
    static inline int64_t fakeMs = 0;
};

struct Row {
    const char* screen;
    std::function<void(StorageKeys&)> enter;
    const char16_t* action; // the word of the prompt the key stands before (or after)
    std::function<bool()> done;
    const char* what;
};

// The table: screen, the action its prompt names, what the named key does there.
const std::vector<Row>& rows() {
    using T = StorageKeys;
    const auto changer = [](T& t) { t.openChanger(); };
    const auto secondSlot = [](T& t) {
        t.openChanger();
        t.tap(SDL_SCANCODE_RIGHT);
        ASSERT_EQ(partyChanger.highlighted, 1);
    };
    const auto twoHeroes = [](T& t) {
        t.twoHeroGame();
        t.openChanger();
    };
    const auto removeQuestion = [twoHeroes](T& t) {
        twoHeroes(t);
        t.tap(SDL_SCANCODE_X);
        ASSERT_EQ(loadSaveStep, kImportRemove);
    };
    const auto newHero = [](T& t) {
        t.openChanger();
        t.tap(SDL_SCANCODE_RIGHT);
        t.tap(SDL_SCANCODE_1);
        ASSERT_EQ(loadSaveStep, kImportNewHero);
    };
    const auto importBrowser = [](T& t) { t.openImportBrowser(); };
    const auto chooseHero = [](T& t) {
        t.openImportBrowser();
        t.tap(SDL_SCANCODE_RETURN);
        t.frames(3);
        ASSERT_EQ(loadSaveStep, kImportChooseHero);
    };
    const auto crystalSave = [](T& t) {
        requestSave(0);
        t.toList();
        ASSERT_EQ(saveList.count, 1);
        ASSERT_EQ(saveBrowserState.selectedSlot, 0); // the save's row
    };
    const auto overwriteQuestion = [crystalSave](T& t) {
        crystalSave(t);
        t.tap(SDL_SCANCODE_RETURN);
        ASSERT_EQ(saveBrowserState.step, kBrowseConfirmOverwrite);
    };
    const auto menuLoad = [](T& t) {
        frontEndActive = 1;
        requestLoad(0);
        t.toList();
    };
    const auto idle = [] { return loadSaveState == kLoadSaveIdle; };
    const auto at = [](int32_t step) { return [step] { return loadSaveState == kLoadSaveImport && loadSaveStep == step; }; };
    const auto browserAt = [](int32_t step) { return [step] { return saveBrowserState.step == step; }; };
    static const std::vector<Row> table = {
        {"party changer", changer, u"Bring in", at(kImportBrowse), "opens the import browser"},
        {"party changer", changer, u"Done", idle, "ends the changer"},
        {"party changer", changer, u"Cancel", idle, "ends the changer"},
        {"party changer, second slot", secondSlot, u"New hero", at(kImportNewHero), "offers a new hero"},
        {"party changer, two heroes", twoHeroes, u"Remove", at(kImportRemove), "asks to remove the hero"},
        {"party changer, two heroes", twoHeroes, u"Bring in", at(kImportBrowse), "opens the import browser"},
        {"remove question", removeQuestion, u"Continue", [] { return partyChanger.status[0] == kSlotEmpty; },
         "removes the hero"},
        {"remove question", removeQuestion, u"Back",
         [] { return loadSaveStep == kImportParty && partyChanger.status[0] != kSlotEmpty; }, "keeps the hero"},
        {"new hero", newHero, u"Select", [] { return partyChanger.status[1] == kSlotNewHero; }, "takes the new hero"},
        {"new hero", newHero, u"Back", at(kImportParty), "goes back to the party"},
        {"import browser", importBrowser, u"Select", at(kImportChooseHero), "reads the save's heroes"},
        {"import browser", importBrowser, u"Back", at(kImportParty), "goes back to the party"},
        {"hero choice", chooseHero, u"Select", at(kImportConfirm), "asks to replace the hero"},
        {"hero choice", chooseHero, u"Back", at(kImportBrowse), "goes back to the browser"},
        {"save browser at a crystal", crystalSave, u"Delete", browserAt(kBrowseConfirmDelete), "asks to delete"},
        {"save browser at a crystal", crystalSave, u"Select", browserAt(kBrowseConfirmOverwrite),
         "asks to save over"},
        {"save browser at a crystal", crystalSave, u"Back", idle, "ends the save"},
        {"overwrite question", overwriteQuestion, u"Accept", [] { return browserDone != 0; }, "saves over it"},
        {"overwrite question", overwriteQuestion, u"Back", browserAt(kBrowseList), "goes back to the list"},
        {"main menu's load browser", menuLoad, u"Select", [] { return browserDone != 0; }, "loads the save"},
        {"main menu's load browser", menuLoad, u"Back", idle, "ends the load"},
    };
    return table;
}

TEST_P(StorageKeys, TheKeyThePromptNamesDoesTheAction) {
    const Row& row = rows()[size_t(GetParam())];
    SCOPED_TRACE(std::string(row.screen) + ": \"" + narrow(row.action) + "\"");
    row.enter(*this);
    if (HasFatalFailure()) return;
    std::string prompt;
    const std::string name = keyNamedFor(row.action, &prompt);
    if (name.empty()) {
        std::string drawn;
        for (const std::u16string& t : drawnTexts()) drawn += "\n  \"" + narrow(t) + "\"";
        FAIL() << "no prompt names a key for it; drawn:" << drawn;
    }
    const SDL_Scancode code = scancodeOf(name);
    ASSERT_NE(code, SDL_SCANCODE_UNKNOWN) << "the key \"" << name << "\" of \"" << prompt << "\"";
    tap(code);
    frames(2);
    EXPECT_TRUE(row.done()) << "[" << name << "] in \"" << prompt << "\" " << row.what << ": no";
}

INSTANTIATE_TEST_SUITE_P(EveryStoragePrompt, StorageKeys, ::testing::Range(0, int(rows().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             const Row& row = rows()[size_t(info.param)];
                             std::string name = std::to_string(info.param) + "_" + row.screen + "_" +
                                                narrow(row.action);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
