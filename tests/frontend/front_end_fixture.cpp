/*
 * Builds and tears down an in-process harness for the front end's screens. SetUp writes the HUD,
 * icon, texture, inventory, font and sound-cue lumps into a fresh temporary installation. It then
 * makes a window record the port's singleton, resets the configuration, the pads and the front
 * end's globals, creates the virtual controls and installs the hook sets. TearDown undoes this,
 * clearing hooks and texts before the window and installation go. The helpers drive input in
 * virtual-screen units, read back what the draw list queued, count playing effect slots and load
 * texts from a ".uni" table kept in this file.
 */
#include "tests/frontend/front_end_fixture.h"

#include "audio/sound_effects.h"
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "engine/font/text_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "engine/text_table.h"
#include "engine/engine_hooks.h"
#include "save/config_file.h"
#include "game/game_main.h"
#include "game/pad_hooks.h"
#include "game/script_game_hooks.h"
#include "frontend/front_end_hooks.h"
#include "player/player_hooks.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "input/pad_state.h"
#include "frontend/shop.h"
#include "port/window/platform_window.h"
#include "render/draw_list.h"
#include "script/action_string.h"
#include "script/conversation.h"
#include "play/story_flags.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/sample_texts.h"
#include "tests/support/uni_builder.h"

#include <cmath>
#include <cstring>

namespace frontendtest {

namespace {
// loadTexts clears the text table before this buffer is replaced, and TearDown does the same
// before emptying it.
std::vector<uint8_t> textEntry; // the loaded ".uni" table, alive while its texts are
} // namespace

std::u16string u16(const std::string& utf8) { return testsupport::utf8ToUtf16(utf8); }

void FrontEndTest::SetUp() {
    InputTest::SetUp();
    // Counts up from 9001 across the process, so each test's installation gets a number no earlier
    // test used.
    static int32_t generation = 9000;
    install = std::make_unique<testsupport::LumpInstall>(8 << 20, ++generation);
    testsupport::LumpBuilder hud, icons, add, inventory, fonts, fx;
    testsupport::addHudTextures(hud);
    testsupport::addIconTextures(icons);
    testsupport::addAddTextures(add);
    testsupport::addInventoryTextures(inventory);
    testsupport::addSampleFonts(fonts);
    testsupport::addFxSoundCues(fx);
    install->writeLump("hud.lmp", hud);
    install->writeLump("icons.lmp", icons);
    install->writeLump("add_texture.lmp", add);
    install->writeLump("inventry.lmp", inventory);
    install->writeLump("font.lmp", fonts);
    install->writeLump("fx.lmp", fx);

    window = std::make_unique<PlatformWindow>();
    // The record must be the singleton before setWindowSize, which writes through window and sets
    // the mouse scale.
    PlatformWindow::s_pInstance = window.get();
    setWindowSize(640, 480);

    setDefaultOptions(-1);
    // Only bindings from index 20 up are put back to the defaults; the first twenty keep what
    // setDefaultOptions(-1) left.
    for (int i = 20; i < kKeyBindingCount; ++i) configRecord.keyBindings[i] = kDefaultKeyBindings[i];
    std::memset(padStates, 0, sizeof padStates);
    // After zeroing, each pad state is told its own port index.
    for (int i = 0; i < kPadCount; ++i) padStates[i].port = i;
    resetPadBuilder();
    copyPadBindings(false);
    // Options as saved: a key rebound by an earlier test would otherwise be saved at the next
    // menu close, pausing the game for the write.
    keyBindingsChanged = 0;
    installPadInputHooks();
    mouseKeyboardActive = 1;
    controllerActive = 0;
    setMenuPaused(0);
    twoPlayerGame = 0;
    mouseKeyboardActive = 1;
    controllerActive = forceKeyPrompts = forcePadPrompts = 0;
    pauseTopMenuShowing = pointingAtTarget = cutSceneUiActive = 0;
    screenOpen = inventoryOpen = 0;
    endCreditsShowing = frontEndBusy = 0;
    frontEndActive = 0;
    inventoryActive = shopRunning = 0;
    activeConversation = nullptr;
    cutScenePlaying = 0;
    menuFlash(0) = menuFlash(1) = 1.0f;
    playEndCode = 0;
    frameCounter = 0;
    // Cleared first, so a pointer left by an earlier test is not taken as this test's controls.
    VirtualControls::s_pInstance = nullptr;
    ASSERT_NE(createVirtualControls(), nullptr);
    installKeyPromptHooks();
    installFrontEndHooks();
    installSaveScreenHooks();
    installScriptGameHooks(); // as the game's start-up: help messages reach the HUD
    installTextItemHooks();
    resetDrawList();
}

void FrontEndTest::TearDown() {
    // Effects and queued drawing go first, while the lumps they were built from are still
    // installed.
    endAllEffects();
    resetDrawList();
    destroyVirtualControls();
    resetTextHooks();
    setPlayerFrontEndHooks(PlayerFrontEndHooks{});
    scriptGameHooks = ScriptGameHooks{};
    setPadInputHooks(PadInputHooks{});
    resetEngineHooks();
    // The table was filled from textEntry's bytes, so it is cleared before the buffer is freed.
    clearTextTable();
    textEntry.clear();
    PlatformWindow::s_pInstance = nullptr;
    window.reset();
    install.reset();
    InputTest::TearDown();
}

// At 640 x 480 the mouse scale is 1.0; at 1280 x 720 it is 480 / 720, about 0.667.
void FrontEndTest::setWindowSize(int width, int height) {
    window->windowWidth = window->renderWidth = width;
    window->windowHeight = window->renderHeight = height;
    // The port scales window pixels into 480-line units.
    devices->block.mouseScaleX = devices->block.mouseScaleY = 480.0f / float(height);
}

void FrontEndTest::moveMouse(int x, int y) {
    // With a 720-pixel window, toPixels is 1.5: virtual (100, 200) is pushed as pixel (150, 300),
    // and the port's scale maps it back.
    const float toPixels = float(window->windowHeight) / 480.0f;
    pushMotion(int(std::lround(x * toPixels)), int(std::lround(y * toPixels)), 0, 0);
}

void FrontEndTest::gameFrame() {
    // As a presented frame leaves them: the events in, the port's snapshots, then the pads.
    pumpEvents();
    for (PadSlot& s : devices->slots) updatePadSnapshot(*devices, s);
    updatePadStates();
}

void FrontEndTest::newDrawFrame() {
    resetDrawList();
    ++frameCounter;
    // Hot zones exist only when virtual controls do; without them only the draw list and counter
    // change.
    if (VirtualControls* c = VirtualControls::s_pInstance) clearHotZones(c->zones);
}

std::vector<const DrawNode*> FrontEndTest::bucketNodes(int bucket) {
    std::vector<const DrawNode*> out;
    // The bucket's head is a node before the first, so the walk starts at its next.
    for (const DrawNode* n = drawBucketHead(bucket)->next; n; n = n->next) out.push_back(n);
    return out;
}

std::vector<std::u16string> FrontEndTest::bucketTexts(int bucket) {
    std::vector<std::u16string> out;
    const uint8_t* font = nullptr;
    for (const DrawNode* n : bucketNodes(bucket)) {
        // Glyph codes are decoded against the font of the most recent text-begin node.
        if (n->type == kNodeTextBegin) font = n->font;
        if (n->type != kNodeText16 || !n->text16) continue;
        // Centred and wrapped texts are queued as glyph codes: back to characters. A node
        // draws at most x0 units of its text.
        std::u16string text;
        // x0 of zero or less means the whole string; x0 = 3 stops after three characters.
        for (const char16_t* p = n->text16; *p && (n->x0 <= 0 || p - n->text16 < n->x0); ++p) {
            // The low 11 bits index the font: a code of kGlyphCodeBase + 5 becomes glyph 5's
            // character when the font has more than five glyphs. Otherwise the code is kept as it
            // is.
            if (*p == kGlyphLineBreak)
                text += u'\n';
            else if (*p >= kGlyphCodeBase && font && (*p & 0x7FF) < fontGlyphCount(font))
                text += char16_t(fontGlyph(font, *p & 0x7FF).character);
            else
                text += *p;
        }
        out.push_back(text);
    }
    return out;
}

int FrontEndTest::effectsPlaying(const char* clipName) {
    // If the lump has no such clip, the check in the loop fails for every slot and the count is 0.
    const uint8_t* clip = requireLumpEntry("fx.lmp", clipName);
    int n = 0;
    // A slot counts only if it has at least one channel and its first channel plays the clip.
    for (const EffectSlot& slot : effectSlots)
        if (clip && slot.stack.count && slot.stack.channels[0].clip == clip) ++n;
    return n;
}

void FrontEndTest::loadSampleTexts() {
    std::vector<std::pair<std::string, std::u16string>> texts;
    for (const std::string& key : testsupport::sampleTextKeys("gtext"))
        texts.emplace_back(key, u16(testsupport::sampleText(key, "")));
    loadTexts(texts);
}

void FrontEndTest::loadTexts(const std::vector<std::pair<std::string, std::u16string>>& texts) {
    testsupport::UniBuilder uni;
    for (const auto& [key, text] : texts) {
        std::string utf8;
        // The builder takes UTF-8: widen through a simple encoder of the BMP.
        for (char16_t c : text) {
            // For example, U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
            if (c < 0x80) {
                utf8 += char(c);
            } else if (c < 0x800) {
                utf8 += char(0xC0 | (c >> 6));
                utf8 += char(0x80 | (c & 0x3F));
            } else {
                utf8 += char(0xE0 | (c >> 12));
                utf8 += char(0x80 | ((c >> 6) & 0x3F));
                utf8 += char(0x80 | (c & 0x3F));
            }
        }
        uni.add(key, utf8);
    }
    // The old table points into the old buffer, so it is cleared before textEntry is reassigned.
    clearTextTable();
    textEntry = uni.build();
    insertTexts(textEntry.data(), int32_t(textEntry.size()));
}

} // namespace frontendtest
