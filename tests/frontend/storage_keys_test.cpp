// The keys the storage screens name: each screen and each question or notice (the pause menu's
// party changer and its steps and warnings, its import browser and hero choice, the save
// browser at a crystal and in play with every question and notice it asks, the main menu's
// load browser and the continue in insane mode, the export's device choice) entered and driven
// with the keyboard alone through real SDL events and the pad build, its prompt read as the
// screen draws it, and the key the prompt names for an action tapped: the screen does that
// action. Each row runs with the mouse usable, without it (key prompts still on), and with the
// pad's buttons remapped in play (the storage screens' buttons stay where they are). The first
// player plays on the keyboard with two controllers attached (a second player could join).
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
#include "frontend/death_menu.h"
#include "frontend/hero_export.h"
#include "port/file/fault_seam.h"
#include "save/config_file.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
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

// How the keyboard's player meets the storage screens.
enum Variant : int {
    kMouseUsable,
    kMouseNotUsable, // no input taken yet: key prompts on, the mouse not usable
    kPadRemapped,    // the pad's health and block, action and attack buttons swapped in play
    kVariants
};
constexpr const char* kVariantNames[kVariants] = {"mouse", "no_mouse", "pad_remapped"};

class StorageKeys : public HudTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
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
        controllers[0] = attachController();
        controllers[1] = attachController();
        // A save to browse, bring a hero in from and delete.
        writeSave({HeroFighter});
        configRecord.progressFlags = 0;
        difficulty = 1;
        mouseKeyboardActive = 1;
        controllerActive = 0;
        gameFrame();
    }
    void TearDown() override {
        KOT::clearFileFault();
        resetPadBindings();
        continueInfoConfirmed = 0;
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
    void unplug(int which) { detachController(controllers[which]); }
    // The keyboard's key of a bindable action tapped.
    void tapKeyOf(int32_t action) { tap(scancodeOf(actionKeyName(action))); }
    // save0000 holding heroes of these classes.
    void writeSave(std::initializer_list<int> classes, uint8_t gameMode = 1) {
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", int(classes.size()));
        image.gameMode = gameMode;
        int i = 0;
        for (int heroClass : classes)
            image.heroes[i++].record =
                testsupport::PlayerRecordBuilder::resetAndKit(heroClass).i32(80, heroClass).bytes();
        savedata->save("save0000", testsupport::buildSaveFile(image), kMorning);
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
    int controllers[2] = {};
    SaveTickSource keptTickSource = nullptr;
    static inline int64_t fakeMs = 0;
};

struct Row {
    const char* screen;
    std::function<void(StorageKeys&)> enter;
    const char16_t* action; // the word of the prompt the key stands before (or after)
    std::function<bool()> done;
    const char* what;
    const char16_t* otherWording = nullptr; // the same action worded otherwise in another prompt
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
    const auto deleteQuestion = [crystalSave](T& t) {
        crystalSave(t);
        t.tapKeyOf(ActAction);
        ASSERT_EQ(saveBrowserState.step, kBrowseConfirmDelete);
    };
    const auto deleteError = [deleteQuestion](T& t) {
        deleteQuestion(t);
        KOT::setFileFault(KOT::FileOp::Unlink, 1, KOT::FaultAction::Fail);
        t.tap(SDL_SCANCODE_RETURN);
        t.frames(2);
        ASSERT_EQ(saveBrowserState.step, kBrowseDeleteError);
    };
    const auto fullDisk = [crystalSave](T& t) {
        crystalSave(t);
        ASSERT_NE(selectedDevice, nullptr);
        selectedDevice->freeBlocks = 0;
        t.tap(SDL_SCANCODE_DOWN);
        t.frames(10); // the bar slides onto the new-save row
        ASSERT_EQ(saveBrowserState.selectedSlot, 1);
        t.tap(SDL_SCANCODE_RETURN);
        ASSERT_EQ(saveBrowserState.step, kBrowseNewSave);
    };
    const auto tooMany = [](T& t) {
        t.savedata->numberedSaves(1, 64, kMorning);
        requestSave(0);
        for (int i = 0; i < 8 && saveBrowserState.step != kBrowseTooMany; ++i) t.frame();
        ASSERT_EQ(saveBrowserState.step, kBrowseTooMany);
    };
    // A load in play, the save chosen with Enter: the question the save asks.
    const auto loadInPlay = [](int32_t step) {
        return [step](T& t) {
            requestLoad(0);
            t.toList();
            t.tap(SDL_SCANCODE_RETURN);
            ASSERT_EQ(saveBrowserState.step, step);
        };
    };
    const auto loadQuestion = loadInPlay(kBrowseConfirmLoad);
    const auto drowSave = [loadInPlay](T& t) {
        t.writeSave({HeroDrow});
        loadInPlay(kBrowseNoMorvan)(t);
    };
    const auto oneController = [loadInPlay](T& t) {
        t.writeSave({HeroFighter, HeroArcher});
        t.unplug(1);
        t.frame();
        loadInPlay(kBrowseNeedController)(t);
    };
    const auto insaneContinue = [](T& t) {
        t.twoHeroGame();
        frontEndActive = 1;
        startLoadSaveOperation(kLoadSaveContinue, 0);
        continueInfoConfirmed = 1;
        t.toList();
        t.tap(SDL_SCANCODE_RETURN);
        ASSERT_EQ(saveBrowserState.step, kBrowseWrongHeroCount);
    };
    const auto exportDevices = [](T& t) {
        ASSERT_TRUE(requestHeroExport(0));
        for (int i = 0; i < 8 && saveBrowserState.step != kBrowseDeviceChoice; ++i) t.frame();
        ASSERT_EQ(saveBrowserState.step, kBrowseDeviceChoice);
    };
    const auto extremeWarning = [chooseHero](T& t) {
        difficulty = 3;
        chooseHero(t);
        t.tap(SDL_SCANCODE_RETURN);
        ASSERT_EQ(loadSaveStep, kImportExtremeWarning);
    };
    const auto replaceWarning = [chooseHero](T& t) {
        chooseHero(t);
        t.tap(SDL_SCANCODE_RETURN);
        ASSERT_EQ(loadSaveStep, kImportConfirm);
    };
    const auto cantLoad = [importBrowser](T& t) {
        importBrowser(t);
        std::filesystem::remove(t.savedata->folder("save0000") / "krux.sav");
        t.tap(SDL_SCANCODE_RETURN);
        t.frames(2);
        ASSERT_EQ(loadSaveStep, kImportCantLoad);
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
        {"overwrite question", overwriteQuestion, u"Accept", [] { return browserDone != 0; }, "saves over it",
         u"Continue"},
        {"overwrite question", overwriteQuestion, u"Back", browserAt(kBrowseList), "goes back to the list"},
        {"main menu's load browser", menuLoad, u"Select", [] { return browserDone != 0; }, "loads the save"},
        {"main menu's load browser", menuLoad, u"Back", idle, "ends the load"},
        {"delete question", deleteQuestion, u"Continue", [] { return saveList.count == 0; }, "deletes the save"},
        {"delete question", deleteQuestion, u"Back",
         [] { return saveBrowserState.step == kBrowseList && saveList.count == 1; }, "keeps the save"},
        {"delete error", deleteError, u"Continue", [] { return saveBrowserState.step != kBrowseDeleteError; },
         "leaves the notice"},
        {"full disk", fullDisk, u"Continue", browserAt(kBrowseList), "goes back to the list"},
        {"too many saves", tooMany, u"Continue", browserAt(kBrowseList), "goes on to the list"},
        {"load question", loadQuestion, u"Continue", [] { return browserDone != 0; }, "loads the save"},
        {"load question", loadQuestion, u"Back", browserAt(kBrowseList), "goes back to the list"},
        {"drow hero's save", drowSave, u"Back", browserAt(kBrowseList), "goes back to the list"},
        {"two-hero save, one controller", oneController, u"Back", browserAt(kBrowseList),
         "goes back to the list"},
        {"insane continue, hero count", insaneContinue, u"Continue", [] { return browserDone != 0; },
         "takes the save"},
        {"insane continue, hero count", insaneContinue, u"Back", browserAt(kBrowseList), "goes back to the list"},
        {"export's devices", exportDevices, u"Back", idle, "ends the export"},
        {"extreme warning", extremeWarning, u"Continue", at(kImportConfirm), "goes on to the replace warning"},
        {"extreme warning", extremeWarning, u"Back", at(kImportChooseHero), "goes back to the hero choice"},
        {"replace warning", replaceWarning, u"Continue", [] { return partyChanger.status[0] == kSlotImported; },
         "brings the hero in"},
        {"replace warning", replaceWarning, u"Back", at(kImportChooseHero), "goes back to the hero choice"},
        {"can't load", cantLoad, u"Continue", at(kImportBrowse), "browses again"},
    };
    return table;
}

TEST_P(StorageKeys, TheKeyThePromptNamesDoesTheAction) {
    const Row& row = rows()[size_t(std::get<0>(GetParam()))];
    const int variant = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(row.screen) + ": \"" + narrow(row.action) + "\", " + kVariantNames[variant]);
    if (variant == kPadRemapped) {
        std::swap(padActionMasks[0][ActHealth], padActionMasks[0][ActBlock]);
        std::swap(padActionMasks[0][ActAction], padActionMasks[0][ActAttack]);
    }
    row.enter(*this);
    if (HasFatalFailure()) return;
    if (variant == kMouseNotUsable) {
        // Nothing taken from the keyboard yet: its key prompts show, and the mouse is not usable.
        mouseKeyboardActive = 0;
        controllerActive = 0;
        frame();
        ASSERT_FALSE(mouseUsable());
    } else {
        ASSERT_TRUE(mouseUsable());
    }
    ASSERT_TRUE(keyPromptsActive());
    std::string prompt;
    std::string name = keyNamedFor(row.action, &prompt);
    if (name.empty() && row.otherWording) name = keyNamedFor(row.otherWording, &prompt);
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

INSTANTIATE_TEST_SUITE_P(EveryStoragePrompt, StorageKeys,
                         ::testing::Combine(::testing::Range(0, int(rows().size())), ::testing::Range(0, int(kVariants))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             const int index = std::get<0>(info.param);
                             const Row& row = rows()[size_t(index)];
                             std::string name = std::to_string(index) + "_" + row.screen + "_" + narrow(row.action) +
                                                "_" + kVariantNames[std::get<1>(info.param)];
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
