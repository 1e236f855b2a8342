// The list menu: layout of single, two-column and bottom rows, the draw order and colours,
// navigation by pad words, keys and the mouse, sliders, steppers and toggles, the browse
// sound, and zone lists that do not match the rows.
#include "tests/frontend/front_end_fixture.h"

#include "audio/sound_effects.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "frontend/front_end_flags.h"
#include "frontend/key_prompts.h"
#include "frontend/list_menu.h"
#include "frontend/virtual_controls.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "render/tex_image.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using frontendtest::FrontEndTest;
using frontendtest::u16;

constexpr uint32_t kText = 0x80464646u, kSelected = 0x80408080u;

class ListMenuTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        font = requireLumpEntry("font.lmp", "gamefontsmall.fnt");
        bar = requireLumpEntry("hud.lmp", "menulong.tex");
        ASSERT_NE(font, nullptr);
        ASSERT_NE(bar, nullptr);
        loadTexts({{"menu_resume", u"Resume"}, {"menu_options", u"Options"}, {"menu_back", u"Back"},
                   {"menu_music", u"Music"}, {"c_attack", u"Attack"}, {"c_jump", u"Jump"},
                   {"c_magic", u"Magic"}, {"c_block", u"Block"}, {"on", u"on"}, {"off", u"off"}});
    }
    // One frame of a menu screen: pad build, draw with fresh zones, navigation.
    int32_t frame(MenuItem* rows, uint32_t repeat = 0, uint32_t held = 0, bool silent = false) {
        gameFrame();
        padStates[0].repeat = repeat;
        padStates[0].held = held;
        newDrawFrame();
        drawListMenu(240, rows, kText, kSelected, font, bar);
        return navigateListMenu(rows, 0, silent);
    }
    const uint8_t* font = nullptr;
    const uint8_t* bar = nullptr;
};

struct Layout {
    int x, y;
};

TEST_F(ListMenuTest, RowsSitByTheirTypeAroundTheCentreLine) {
    // menulong.tex is 200 x 28.
    MenuItem single[] = {{"menu_resume", kMenuChoice, nullptr}, {"menu_options", kMenuChoice, nullptr},
                         {"menu_back", kMenuChoice, nullptr}, {nullptr, 0, nullptr}};
    // H = (3 x 37 + 6) / 2 = 58: rows at 240 - 58 - 7 + 37 i, centred on 320.
    const Layout singleBars[] = {{220, 175}, {220, 212}, {220, 249}};
    MenuItem columns[] = {{"c_attack", kMenuTwoColumnDisabled, nullptr}, {"c_jump", kMenuTwoColumn, nullptr},
                          {"c_block", kMenuKeyWithMouse, nullptr},       {"menu_resume", kMenuTwoColumn, nullptr},
                          {"menu_back", kMenuBottomLeft, nullptr},       {"menu_options", kMenuBottomRight, nullptr},
                          {nullptr, 1, nullptr}};
    // H = (6 x 37 + 6) / 2 = 114: pairs at 240 - 114 + 37 (i / 2); the bottom buttons at 442.
    const Layout columnBars[] = {{110, 126}, {330, 126}, {110, 163}, {330, 163}, {110, 442}, {330, 442}};
    struct Case {
        MenuItem* rows;
        const Layout* bars;
        int count;
        int textDrop; // text y below the bar's top
    } cases[] = {{single, singleBars, 3, 4}, {columns, columnBars, 6, 8}};
    for (const Case& c : cases) {
        newDrawFrame();
        drawListMenu(240, c.rows, kText, kSelected, font, bar);
        VirtualControls& controls = *virtualControlsInstance();
        ASSERT_EQ(controls.zones.count, c.count);
        std::vector<const DrawNode*> bars;
        for (const DrawNode* n : bucketNodes(7))
            if (n->type == kNodeSprite && n->colour != 0x3F000000u) bars.push_back(n);
        ASSERT_EQ(int(bars.size()), c.count);
        std::vector<const DrawNode*> texts;
        for (const DrawNode* n : bucketNodes(7))
            if (n->type == kNodeText16) texts.push_back(n);
        ASSERT_EQ(int(texts.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(bars[size_t(i)]->x, c.bars[i].x) << i;
            EXPECT_EQ(bars[size_t(i)]->y, c.bars[i].y) << i;
            const HotZone& z = controls.zones.zones[i];
            EXPECT_EQ((std::array<int, 4>{z.x, z.y, z.width, z.height}),
                      (std::array<int, 4>{c.bars[i].x, c.bars[i].y, 200, 28}));
            EXPECT_EQ(z.clickActs, 1);
            EXPECT_EQ(z.isBack, std::string(c.rows[i].key) == "menu_back") << i;
            EXPECT_EQ(texts[size_t(i)]->y, c.bars[i].y + c.textDrop) << i;
            // Centred on the bar.
            std::u16string copy = texts[size_t(i)]->text16;
            selectTextFont(font);
            const int width = textWidth16(copy.data(), int32_t(copy.size()));
            EXPECT_NEAR(texts[size_t(i)]->x + width / 2, c.bars[i].x + 100, 1) << i;
        }
    }
    // Key rows show their key: action i with the action list, else the menu key 20 + i.
    keyListShowsActions = 1;
    newDrawFrame();
    drawListMenu(240, columns, kText, kSelected, font, bar);
    EXPECT_EQ(bucketTexts(7)[1], u"Jump: Z");
    EXPECT_EQ(bucketTexts(7)[2], u"Block: Spacebar + Left Mouse");
    keyListShowsActions = 0;
    newDrawFrame();
    drawListMenu(240, columns, kText, kSelected, font, bar);
    EXPECT_EQ(bucketTexts(7)[0], u"Attack: Up Arrow");
    EXPECT_EQ(bucketTexts(7)[1], u"Jump: Down Arrow");
}

TEST_F(ListMenuTest, ShadowsThenBarsThenSliderRectanglesThenTextsInFlashedColours) {
    float music = 0.5f;
    int32_t option = 1;
    MenuItem rows[] = {{"menu_music", kMenuSlider, &music}, {"menu_options", kMenuOnOff, &option},
                       {"menu_resume", kMenuDisabled, nullptr}, {"menu_back", kMenuRedChoice, nullptr},
                       {nullptr, 1, nullptr}};
    menuFlash(0) = 2.0f;
    newDrawFrame();
    drawListMenu(240, rows, kText, kSelected, font, bar);
    std::vector<const DrawNode*> nodes = bucketNodes(7);
    std::string order;
    for (const DrawNode* n : nodes) {
        if (n->type == kNodeSprite) order += n->colour == 0x3F000000u ? 's' : 'b';
        if (n->type == kNodeFilledRect) order += 'r';
        if (n->type == kNodeTextBegin) order += 't';
    }
    EXPECT_EQ(order, "ssssbbbbrrrt");
    // Bars: grey 128, 96 for the disabled row, the selected row's pulse; times the flash.
    const uint32_t greys[] = {0x80FFFFFFu, 0, 0x80C0C0C0u, 0x80FFFFFFu};
    int bar = 0;
    for (const DrawNode* n : nodes)
        if (n->type == kNodeSprite && n->colour != 0x3F000000u) {
            if (bar != 1) {
                EXPECT_EQ(n->colour, greys[bar]) << bar;
            }
            ++bar;
        }
    // The slider: frame, background, fill of 116 x 0.5 around the bar's centre.
    std::vector<std::array<int, 5>> rects;
    for (const DrawNode* n : nodes)
        if (n->type == kNodeFilledRect) rects.push_back({n->x0, n->y0, n->x1, n->y1, int(n->colour)});
    const int c = 320, r = 156 + 4; // H = (4 x 37 + 6) / 2 = 77: row 0 at 240 - 77 - 7
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (std::array<int, 5>{c - 20, r + 7, c + 100, r + 20, int(0x80FFFFFFu)}));
    EXPECT_EQ(rects[1], (std::array<int, 5>{c - 18, r + 9, c + 98, r + 18, int(0x80000000u)}));
    EXPECT_EQ(rects[2], (std::array<int, 5>{c - 18, r + 9, c - 18 + 58, r + 18, int(0x80185680u)}));
    // Texts: the batch colour and the changes, flashed and clamped at 255.
    std::vector<uint32_t> colours;
    for (const DrawNode* n : nodes)
        if (n->type == kNodeTextBegin || n->type == kNodeTextColour) colours.push_back(n->colour);
    const uint32_t base = 0x808C8C8Cu;
    EXPECT_EQ(colours, (std::vector<uint32_t>{base, 0x8080FFFFu, base, 0x80686868u, base, 0x80404080u, base}));
    std::vector<std::u16string> texts = bucketTexts(7);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], u"Options:on");
    // The slider's label ends 23 units left of the centre.
    selectTextFont(font);
    std::u16string label = texts[0];
    const int width = textWidth16(label.data(), int32_t(label.size()));
    for (const DrawNode* n : nodes)
        if (n->type == kNodeText16 && std::u16string(n->text16) == u"Music") {
            EXPECT_EQ(n->x + width, c - 23);
        }
    // The slider's bar is a menu zone with its row.
    const HotZone& z = virtualControlsInstance()->menuZones.zones[0];
    EXPECT_EQ((std::array<int, 5>{z.x, z.y, z.width, z.height, z.id}),
              (std::array<int, 5>{c - 18, r + 7, 116, 9, 0}));
}

TEST_F(ListMenuTest, PadNavigationSkipsDisabledRowsAndStopsAtTheEnds) {
    MenuItem rows[] = {{"c_attack", kMenuTwoColumnDisabled, nullptr}, {"c_jump", kMenuTwoColumn, nullptr},
                       {"c_magic", kMenuTwoColumn, nullptr},          {"menu_resume", kMenuDisabled, nullptr},
                       {"menu_back", kMenuChoice, nullptr},           {nullptr, 1, nullptr}};
    struct Step {
        uint32_t repeat;
        int expected;
        int browse; // browse sounds it plays
    } steps[] = {
        {0x100, 1, 0},      // up onto the disabled first row: stays
        {0x100000, 1, 0},   // the stick's up bit alike
        {0x200, 2, 1},      {0x200200, 4, 1}, // down skips the disabled row 3
        {0x200, 4, 0},      // down on the last row keeps it
        {0x100, 2, 1},      {0x300, 2, 0},    // up and down together: down wins back
        {0x100, 1, 1},      {0x100, 1, 0},
    };
    for (const Step& s : steps) {
        endAllEffects();
        EXPECT_EQ(frame(rows, s.repeat), s.expected) << std::hex << s.repeat;
        EXPECT_EQ(effectsPlaying("game_butn_browse.anm"), s.browse) << std::hex << s.repeat;
        EXPECT_EQ(virtualControlsInstance()->selectedZone, s.expected);
        EXPECT_EQ(listMenuSelection(rows), s.expected);
    }
    // While the ending plays no browse sound, and silent callers have none.
    endAllEffects();
    playEndCode = kPlayEndGameFinished;
    EXPECT_EQ(frame(rows, 0x200), 2);
    playEndCode = 0;
    EXPECT_EQ(frame(rows, 0x200, 0, true), 4);
    EXPECT_EQ(effectsPlaying("game_butn_browse.anm"), 0);
}

TEST_F(ListMenuTest, StepperTogglesAndSliderKeys) {
    int32_t count = 3, toggle = 0;
    float real = 1.0f, slider = 0.25f;
    MenuItem rows[] = {{"one", kMenuIntStepper, &count}, {"two", kMenuRealStepper, &real},
                       {"three", kMenuOnOff, &toggle},   {"four", kMenuSlider, &slider},
                       {nullptr, 0, nullptr}};
    frame(rows, 0x80);
    frame(rows, 0x40);
    frame(rows, 0x800000);
    EXPECT_EQ(count, 4);
    setListMenuSelection(rows, 1);
    frame(rows, 0x400040);
    EXPECT_FLOAT_EQ(real, 0.9f);
    setListMenuSelection(rows, 2);
    endAllEffects();
    for (uint32_t word : {0x40u, 0x80u, 0x1008u, 0x8u}) frame(rows, word);
    EXPECT_EQ(toggle, 0) << "left, right and accept each toggle";
    EXPECT_EQ(effectsPlaying("game_butn_browse.anm"), 4);
    setListMenuSelection(rows, 3);
    for (int i = 0; i < 60; ++i) frame(rows, 0, 0x80);
    EXPECT_NEAR(slider, 0.75f, 1e-5f) << "right held for 60 frames adds 0.5";
    for (int i = 0; i < 200; ++i) frame(rows, 0, 0x400000);
    EXPECT_EQ(slider, 0.0f);
    key(SDL_SCANCODE_RIGHT, true); // the key bound to c_right
    for (int i = 0; i < 150; ++i) frame(rows);
    EXPECT_EQ(slider, 1.0f);
    EXPECT_EQ(count, 4) << "the slider row took the keys";
}

TEST_F(ListMenuTest, TheMouseSelectsWithOneBrowseSoundAndAClickAcceptsOffTheList) {
    int32_t toggle = 0;
    MenuItem rows[] = {{"menu_resume", kMenuChoice, nullptr}, {"menu_options", kMenuOnOff, &toggle},
                       {"menu_back", kMenuChoice, nullptr}, {nullptr, 0, nullptr}};
    frame(rows);
    endAllEffects();
    moveMouse(320, 212 + 10); // onto row 1
    EXPECT_EQ(frame(rows), 1);
    EXPECT_EQ(effectsPlaying("game_butn_browse.anm"), 1);
    EXPECT_EQ(frame(rows), 1);
    EXPECT_EQ(effectsPlaying("game_butn_browse.anm"), 1) << "a resting mouse plays nothing more";
    moveMouse(600, 20); // off the list
    EXPECT_EQ(frame(rows), 1);
    click(true);
    EXPECT_EQ(frame(rows), 1);
    EXPECT_EQ(toggle, 1) << "the click accepts the selected row";
    click(false);
    frame(rows);
    // A click on a row is also the accept button of pad 0 in a paused menu.
    setMenuPaused(1);
    moveMouse(320, 175 + 10);
    frame(rows);
    click(true);
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x1008u, 0x1008u);
    click(false);
    moveMouse(320, 249 + 10);
    frame(rows);
    click(true);
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x2002u, 0x2002u) << "menu_back's zone is a back zone";
}

TEST_F(ListMenuTest, DraggingASliderReadsZeroAndOneAtItsBarsEdges) {
    float slider = 0.5f;
    MenuItem rows[] = {{"menu_music", kMenuSlider, &slider}, {nullptr, 0, nullptr}};
    // One row: H = 21, bar at 240 - 21 - 7 = 212; slider bar x 302..418, y 223..232.
    frame(rows);
    const std::pair<int, float> points[] = {{302, 0.0f}, {418, 1.0f}, {331, 0.25f}, {360, 0.5f}};
    click(true);
    for (auto [x, value] : points) {
        moveMouse(x, 228);
        frame(rows);
        EXPECT_FLOAT_EQ(slider, value) << x;
    }
    moveMouse(430, 228); // past the bar: no zone under the mouse
    frame(rows);
    EXPECT_FLOAT_EQ(slider, 0.5f);
}

// The keys as a person presses them, through the game's own pad build: in the main menu and
// in a menu that pauses play, one tap of a menu key moves one row however long it is held
// below the repeat delay (also a tap that starts and ends between two frames); held on, the
// key moves again 12 frames after the press and every 12 frames after that.
TEST_F(ListMenuTest, OneTapOfAMenuKeyMovesOneRowAndAHeldKeyRepeatsEvery12Frames) {
    int32_t count = 0;
    MenuItem rows[] = {{"menu_resume", kMenuChoice, nullptr}, {"menu_options", kMenuChoice, nullptr},
                       {"menu_music", kMenuIntStepper, &count}, {"c_jump", kMenuChoice, nullptr},
                       {"menu_back", kMenuChoice, nullptr},    {nullptr, 0, nullptr}};
    // One frame of the menu screen on the pad words the game built.
    auto menuFrame = [&] {
        gameFrame();
        newDrawFrame();
        drawListMenu(240, rows, kText, kSelected, font, bar);
        return navigateListMenu(rows, -1, true);
    };
    struct Tap {
        SDL_Scancode key;
        int from;
        int heldFrames; // 0: down and up before the same frame
        int expected;
    } taps[] = {
        {SDL_SCANCODE_DOWN, 0, 0, 1},  {SDL_SCANCODE_DOWN, 0, 1, 1},
        {SDL_SCANCODE_DOWN, 0, 2, 1},  {SDL_SCANCODE_DOWN, 0, 5, 1},
        {SDL_SCANCODE_DOWN, 0, 12, 1}, {SDL_SCANCODE_DOWN, 0, 13, 2},
        {SDL_SCANCODE_UP, 4, 5, 3},    {SDL_SCANCODE_UP, 4, 25, 1}, // 24 frames on: two repeats
    };
    struct Mode {
        const char* name;
        int32_t frontEnd;
    } modes[] = {{"main menu", 1}, {"pause menu", 0}};
    for (const Mode& m : modes) {
        frontEndActive = m.frontEnd;
        setMenuPaused(1);
        for (const Tap& t : taps) {
            setListMenuSelection(rows, t.from);
            menuFrame();
            key(t.key, true);
            if (t.heldFrames == 0) key(t.key, false);
            for (int f = 0; f < std::max(t.heldFrames, 1); ++f) {
                if (f == t.heldFrames - 1) {
                    menuFrame();
                    key(t.key, false);
                } else {
                    menuFrame();
                }
            }
            for (int f = 0; f < 3; ++f) menuFrame();
            EXPECT_EQ(listMenuSelection(rows), t.expected)
                << m.name << ": key " << t.key << " from row " << t.from << " held " << t.heldFrames;
        }
        // A stepper steps once per tap too (the main menu's keys move up and down only).
        if (m.frontEnd) continue;
        setListMenuSelection(rows, 2);
        count = 0;
        key(SDL_SCANCODE_RIGHT, true);
        for (int f = 0; f < 5; ++f) menuFrame();
        key(SDL_SCANCODE_RIGHT, false);
        menuFrame();
        EXPECT_EQ(count, 1) << m.name;
    }
    frontEndActive = 0;
    setMenuPaused(0);
}

TEST_F(ListMenuTest, ZonesOfOtherScreensOrNoneNeverReachPastTheRows) {
    // Exactly sized rows on the heap, so that a read past the end row is caught.
    auto rows = std::make_unique<MenuItem[]>(3);
    rows[0] = {"menu_resume", kMenuChoice, nullptr};
    rows[1] = {"menu_back", kMenuChoice, nullptr};
    rows[2] = {nullptr, 1, nullptr};
    frame(rows.get());
    // Extra zones after the rows (arrows, buttons): the mouse on the last one.
    VirtualControls& controls = *virtualControlsInstance();
    gameFrame();
    newDrawFrame();
    drawListMenu(240, rows.get(), kText, kSelected, font, bar);
    for (int i = 0; i < 5; ++i) addHotZone(controls.zones, 10 + 30 * i, 440, 20, 20, -1, 1, 0);
    moveMouse(135, 450);
    gameFrame();
    padStates[0].repeat = 0x200;
    EXPECT_EQ(navigateListMenu(rows.get(), 0, false), 1);
    EXPECT_EQ(rows[2].type, 1);
    // No zones at all this frame: the stored selection stays.
    clearHotZones(controls.zones);
    padStates[0].repeat = 0x100;
    EXPECT_EQ(navigateListMenu(rows.get(), 0, false), 1);
    // A stored selection beyond the rows is brought back.
    rows[2].type = 7;
    EXPECT_EQ(navigateListMenu(rows.get(), -1, false), 1);
    setListMenuSelection(rows.get(), -5);
    EXPECT_EQ(rows[2].type, 0);
    setListMenuSelection(rows.get(), 9);
    EXPECT_EQ(rows[2].type, 1);
}

} // namespace
