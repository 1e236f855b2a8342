// Key prompts: the action and key name tables, the glyph tables with the menu's precedence,
// the expansion into bracketed key names (16-bit texts, the engine's queued texts, 8-bit
// texts), the input that chooses prompts or glyphs, and the cut at the buffer's end.
#include "tests/frontend/front_end_fixture.h"

#include "engine/font/text_hooks.h"
#include "save/config_file.h"
#include "frontend/front_end_flags.h"
#include "input/pad_state.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "render/draw_list.h"
#include "script/conversation.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using frontendtest::FrontEndTest;

// Fills the buffer with '?' so a missing terminator would show. It checks that a zero sits at the
// returned count n, and returns only the first n units.
std::u16string expand(const std::u16string& text, int units = 256) {
    std::vector<char16_t> out(size_t(units), u'?');
    const int32_t n = expandKeyPrompts(text.c_str(), out.data(), units);
    EXPECT_EQ(out[size_t(n)], 0);
    return std::u16string(out.data(), size_t(n));
}

class KeyPromptsTest : public FrontEndTest {};

TEST_F(KeyPromptsTest, TheNameTablesHoldEveryActionAndKeyCode) {
    // Spot checks at the first action, the pause action and the last action named by these tests.
    EXPECT_STREQ(ActionNameTable[0], "c_attack");
    EXPECT_STREQ(ActionNameTable[13], "c_pause");
    EXPECT_STREQ(ActionNameTable[25], "c_back");
    for (int code = 0; code < kKeyCodeCount; ++code) ASSERT_NE(KeyNameTable[code], nullptr) << code;
    const std::pair<int, const char*> keys[] = {
        {0, "A"}, {10, "Unused"}, {36, "Enter"}, {42, "\\"}, {49, "Spacebar"}, {53, "Esc"},
        {56, "Left Shift"}, {65, "Keypad ."}, {76, "Keypad Enter"}, {99, "F3"}, {117, "Delete Fwd"},
        {122, "F1"}, {126, "Up Arrow"}, {127, "Unused"}, {128, "Left Mouse"}, {134, "Mouse Wheel Right"}};
    // The rows cover letters, punctuation, keypad and function keys, arrows, and the mouse codes
    // at 128 and above. Gaps in the table read "Unused".
    for (auto [code, name] : keys) EXPECT_STREQ(keyName(code), name) << code;
    // Codes outside the table, here 135 above it and -1 below it, give "Unused" rather than
    // failing.
    EXPECT_STREQ(keyName(135), "Unused");
    EXPECT_STREQ(keyName(-1), "Unused");
    // The default bindings by name.
    const char* bound[kActionCount] = {
        "Left Mouse", "Z", "Spacebar", "1", "2", "Tab", "Left Shift", "X", "Down Arrow", "Up Arrow",
        "Left Arrow", "Right Arrow", "I", "Esc", "W", "S", "A", "D", "R", "T", "Up Arrow",
        "Down Arrow", "Left Arrow", "Right Arrow", "Enter", "Esc"};
    // Each entry in bound is the name of the key bound to that action by default. For example,
    // action 0 is Left Mouse and action 24 is Enter.
    for (int action = 0; action < kActionCount; ++action)
        EXPECT_STREQ(actionKeyName(action), bound[action]) << ActionNameTable[action];
    // Index 26 comes after the last action listed in bound and has no key name.
    EXPECT_EQ(actionKeyName(26), nullptr);
}

TEST_F(KeyPromptsTest, GlyphsNameTheirActionsAndAMenuTakesAcceptAndBack) {
    // Each pair is a glyph character and its action. 0x7B to 0x88 is a run, and 0xDB and 0xF85E
    // are two extra characters for actions 0 and 7.
    const std::pair<char16_t, int> rows[] = {
        {0x7B, 6}, {0x7C, 1}, {0x7D, 7}, {0x7E, 0},  {0x7F, 10}, {0x80, 11}, {0x81, 9},  {0x82, 8},
        {0x83, 5}, {0x84, 4}, {0x85, 2}, {0x86, 3},  {0x87, 12}, {0x88, 13}, {0xDB, 0}, {0xF85E, 7}};
    for (auto [glyph, action] : rows) EXPECT_EQ(glyphToAction(glyph), action) << int(glyph);
    // The characters just outside each run, 0x7A, 0x89 and 0xF85F, and ordinary letters map to -1.
    for (char16_t other : {u'a', u'z', char16_t(0x7A), char16_t(0x89), char16_t(0xF85F)})
        EXPECT_EQ(glyphToAction(other), -1) << int(other);
    struct Menu {
        const char* what;
        void (*open)();
    } menus[] = {{"paused", [] { setMenuPaused(1); }},
                 {"front end", [] { frontEndActive = 1; }},
                 {"conversation", [] { static int talk; activeConversation = &talk; }}};
    // Each of the three menu states makes 0x7E mean accept and 0x7B mean back, while the other
    // glyphs keep their actions. The three flags are reset after each pass so that each state is
    // tested alone.
    for (const Menu& m : menus) {
        m.open();
        EXPECT_EQ(glyphToAction(0x7E), kActionAccept) << m.what;
        EXPECT_EQ(glyphToAction(0x7B), kActionBack) << m.what;
        EXPECT_EQ(glyphToAction(0x7C), 1) << m.what;
        EXPECT_EQ(glyphToAction(0xDB), 0) << m.what << ": only the menu rows' characters change";
        setMenuPaused(0);
        frontEndActive = 0;
        activeConversation = nullptr;
    }
}

TEST_F(KeyPromptsTest, GlyphsBecomeBracketedKeyNamesInEveryTextPath) {
    EXPECT_EQ(expand(u"Press \u007E to strike"), u"Press [Left Mouse] to strike");
    // 0x85 is action 2 (Spacebar), 0x86 is action 3 ("1") and 0x88 is action 13 (Esc).
    EXPECT_EQ(expand(u"\u0085\u0086\u0088"), u"[Spacebar][1][Esc]");
    setMenuPaused(1);
    // In a paused menu, accept resolves to Enter and back resolves to Esc. These are the keys of
    // actions 24 and 25.
    EXPECT_EQ(expand(u"\u007E accept, \u007B back"), u"[Enter] accept, [Esc] back");
    setMenuPaused(0);
    // This binds action 0 to key code 49, which is "Spacebar" in the key table. No refresh call is
    // needed before the next expansion.
    configRecord.keyBindings[0] = 49;
    EXPECT_EQ(expand(u"\u007E"), u"[Spacebar]") << "the binding is read each time";

    // The engine's queued texts, 16-bit and 8-bit.
    uint8_t* fonts = requireLump("font.lmp");
    ASSERT_NE(fonts, nullptr);
    // Text queued here lands in draw bucket 6, which is read back below.
    queueTextBegin(findLumpEntry(fonts, "gamefonta.fnt").data(), 6, 1, 0x80808080u);
    queueWideText(10, 20, u"go \u007E", 100);
    // The 8-bit path expands too. 0x7E gives Spacebar because of the rebinding above, and 0x7C is
    // action 1, whose key is Z.
    queueText(10, 40, "go \x7E and \x7C!");
    queueTextEnd();
    // Only the last text node of each width is kept. One of each was queued.
    std::vector<const DrawNode*> nodes = bucketNodes(6);
    std::u16string wide;
    std::string narrow;
    for (const DrawNode* n : nodes) {
        if (n->type == kNodeText16) wide = n->text16;
        if (n->type == kNodeText8) narrow = n->text8;
    }
    EXPECT_EQ(wide, u"go [Spacebar]");
    EXPECT_EQ(narrow, "go [Spacebar] and [Z]!");
}

TEST_F(KeyPromptsTest, APadPressBringsGlyphsBackAndTheScreensCanForceEither) {
    const std::u16string text = u"\u007E";
    EXPECT_EQ(expand(text), u"[Left Mouse]");
    // Attaching a pad and pressing A over two frames switches input to the controller. After that,
    // expansion returns the glyphs unchanged.
    attachController();
    gameFrame();
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, true);
    gameFrame();
    EXPECT_TRUE(controllerActive);
    EXPECT_FALSE(mouseKeyboardActive);
    EXPECT_EQ(expand(text), text);
    // forceKeyPrompts brings the bracketed names back even while the pad is active.
    forceKeyPrompts = 1;
    EXPECT_EQ(expand(text), u"[Left Mouse]");
    forceKeyPrompts = 0;
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, false);
    // A keyboard key makes the keyboard and mouse active again, so names return without any
    // forcing flag.
    key(SDL_SCANCODE_K, true);
    gameFrame();
    EXPECT_TRUE(mouseKeyboardActive);
    EXPECT_EQ(expand(text), u"[Left Mouse]") << "a key press brings the prompts back";
    forcePadPrompts = 1;
    EXPECT_EQ(expand(text), text);
    forcePadPrompts = 0;
    // In a two-player game the glyphs stay, even with keyboard and mouse active.
    twoPlayerGame = 1;
    EXPECT_EQ(expand(text), text) << "two players see glyphs";
    twoPlayerGame = 0;
    moveMouse(300, 300);
    gameFrame();
    EXPECT_TRUE(mouseKeyboardActive) << "a moving mouse counts as keyboard and mouse";
}

TEST_F(KeyPromptsTest, ExpansionStopsAtTheBufferAndAlwaysTerminates) {
    // There are 300 glyphs, each growing to the 12 units of "[Left Mouse]", so the output
    // overflows 256 units.
    const std::u16string glyphs(300, u'\u007E');
    const int units = 256;
    auto out = std::make_unique<char16_t[]>(size_t(units)); // exactly 256 units for ASan
    const int32_t n = expandKeyPrompts(glyphs.c_str(), out.get(), units);
    // The count stops at units - 1, which leaves the last unit for the terminator.
    EXPECT_EQ(n, units - 1);
    EXPECT_EQ(out[size_t(units - 1)], 0);
    EXPECT_EQ(std::u16string(out.get(), 12), u"[Left Mouse]");
    // Without prompts the copy is cut the same way.
    forcePadPrompts = 1;
    EXPECT_EQ(expandKeyPrompts(glyphs.c_str(), out.get(), units), units - 1);
    EXPECT_EQ(out[size_t(units - 1)], 0);
    // The engine's hook keeps its own capacity.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    forcePadPrompts = 0;
    // The engine's hook is given a capacity of 4, which holds three units and a terminator. A name
    // can therefore be cut partway, as "[Le" shows.
    textHooks.expandKeyPrompts(u"\u007E", small, 4);
    EXPECT_EQ(std::u16string(small), u"[Le");
    // With a capacity of 1, only the terminator fits, so the count is 0.
    EXPECT_EQ(expandKeyPrompts(u"abc", small, 1), 0);
    EXPECT_EQ(small[0], 0);
    // Null input produces a count of 0.
    EXPECT_EQ(expandKeyPrompts(nullptr, small, 4), 0);
}

TEST_F(KeyPromptsTest, TextQueuedBeforeTheControlsExistIsReported) {
    // The recorder collects the expressions of failed assertions while it is alive.
    testsupport::AssertRecorder reports;
    uint8_t* fonts = requireLump("font.lmp");
    queueTextBegin(findLumpEntry(fonts, "gamefonta.fnt").data(), 6, 1, 0x80808080u);
    queueText(0, 0, "before");
    EXPECT_TRUE(reports.expressions().empty());
    destroyVirtualControls();
    queueText(0, 0, "before");
    // Once the virtual controls are gone, queueing text fails the instance assertion exactly once.
    EXPECT_EQ(reports.expressions(), std::vector<std::string>{"s_pInstance"});
    queueTextEnd();
}

} // namespace
