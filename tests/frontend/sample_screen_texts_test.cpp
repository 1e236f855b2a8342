// The sample installation's texts on the front end's screens: every key of the party changer
// (each step, every class), of the save browser's class, difficulty and place tables and of the
// controls' action names is there (a failure names the missing keys); the settings' confirmation
// says the settings were saved, with its continue prompt while the pads answer it; an on/off
// option row reads "Vibration: on".
#include "tests/frontend/hud_fixture.h"

#include "engine/text_table.h"
#include "frontend/hero_import.h"
#include "frontend/hero_import_draw.h"
#include "frontend/key_prompts.h"
#include "frontend/list_menu.h"
#include "input/menu_buttons.h"
#include "input/pad_state.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "save/load_save_task.h"
#include "save/save_list.h"
#include "tests/support/sample_texts.h"
#include "tests/support/testing/sample_text_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using frontendtest::HudTest;

class SampleScreenTextsTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        partyChanger = PartyChanger{};
        resetLoadSaveTask();
        mouseKeyboardActive = 0;
    }
    void TearDown() override {
        partyChanger = PartyChanger{};
        resetLoadSaveTask();
        mouseKeyboardActive = 0;
        frontEndActive = 0;
        HudTest::TearDown();
    }
    bool drawn(const std::u16string& text, int bucket) {
        const auto texts = bucketTexts(bucket);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(SampleScreenTextsTest, EveryStepOfThePartyChangerForEveryClass) {
    testsupport::SampleTextTable texts;
    const int32_t steps[] = {kImportParty,   kImportChooseHero, kImportExtremeWarning, kImportConfirm,
                             kImportRemove,  kImportNewHero,    kImportConfirmNew};
    PartyChanger& c = partyChanger;
    for (int32_t heroClass = 0; heroClass < kHeroClasses; ++heroClass)
        for (int32_t status : {int32_t(kSlotEmpty), 1})
            for (int32_t highlighted : {0, 1})
                for (int32_t heroes : {1, 2}) {
                    SCOPED_TRACE("class " + std::to_string(heroClass));
                    c.status[0] = 1, c.heroClass[0] = (heroClass + 1) % kHeroClasses;
                    c.status[1] = status, c.heroClass[1] = status == kSlotEmpty ? -1 : heroClass;
                    c.highlighted = highlighted;
                    c.saveHeroCount = heroes;
                    c.records[0].heroClass = heroClass;
                    c.records[1].heroClass = c.heroClass[0]; // a class the party holds
                    c.choice = heroes - 1;
                    c.chosenClass = heroClass % 3;
                    playerCount = heroes;
                    for (int32_t step : steps) {
                        newDrawFrame();
                        drawPartyChanger(step);
                    }
                }
    EXPECT_TRUE(texts.missing().empty()) << "missing from the sample's texts:\n" << testsupport::keyLines(texts.missing());
}

TEST_F(SampleScreenTextsTest, TheSaveBrowsersTablesAndTheControlsActionNames) {
    testsupport::SampleTextTable texts;
    for (const char* key : kSavedClassKeys) lookupText(key);
    for (const char* key : kSavedDifficultyKeys) lookupText(key);
    for (const char* family : kLevelFamilies) lookupText(levelFamilyName(family));
    lookupText(levelFamilyName("nowhere"));
    for (const char* key : ActionNameTable) lookupText(key);
    EXPECT_TRUE(texts.missing().empty()) << "missing from the sample's texts:\n" << testsupport::keyLines(texts.missing());
}

TEST_F(SampleScreenTextsTest, TheSettingsConfirmationSaysTheyWereSavedWithItsPromptForThePads) {
    testsupport::SampleTextTable texts;
    menuAcceptGlyph = 126;
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "keyboard and mouse" : "pads");
        mouseKeyboardActive = mouse ? 1 : 0;
        resetLoadSaveTask();
        requestConfigSave(0, 0, 0, 1); // as the options screen asks when it closes with changes
        newDrawFrame();
        loadSaveTask(); // the file written
        newDrawFrame();
        loadSaveTask(); // the confirmation
        EXPECT_EQ(loadSaveState, kLoadSaveWriteConfig);
        // Title, body and the continue prompt (its button shown as a glyph or, with key
        // prompts, as the key's name), with the mouse usable as without.
        const std::vector<std::u16string> box = bucketTexts(6);
        ASSERT_EQ(box.size(), 3u);
        EXPECT_EQ(box[0], u"Settings");
        EXPECT_EQ(box[1], u"Your settings have been saved.");
        EXPECT_TRUE(box[2].ends_with(u" Continue")) << std::string(box[2].begin(), box[2].end());
        padStates[0].pressed = uint32_t(menuAcceptMask);
        loadSaveTask();
        padStates[0].pressed = 0;
        EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    }
}

TEST_F(SampleScreenTextsTest, AnOnOffRowReadsItsNameAColonABlankAndTheValue) {
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefontsmall.fnt");
    const uint8_t* bar = requireLumpEntry("hud.lmp", "menulong.tex");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* suffix;
        int32_t value;
        std::u16string row;
    };
    for (const Case& c : {Case{"", 1, u"Vibration: on"}, Case{"", 0, u"Vibration: off"},
                          Case{"_ge", 1, u"German: Vibration: German: on"}}) {
        SCOPED_TRACE(testsupport::sampleText("menu_vibration", c.suffix));
        testsupport::SampleTextTable texts(c.suffix);
        int32_t value = c.value;
        MenuItem rows[2] = {{"menu_vibration", kMenuOnOff, &value}, {nullptr, 0, nullptr}};
        newDrawFrame();
        drawListMenu(240, rows, 0x80464646u, 0x80408080u, font, bar);
        EXPECT_TRUE(drawn(c.row, 7));
        EXPECT_TRUE(texts.missing().empty()) << testsupport::keyLines(texts.missing());
    }
}

} // namespace
