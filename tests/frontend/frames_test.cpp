// The sample installation's pictures and fonts in the screens that frame them, at 640 x 480 and
// at 1280 x 720 (the layout is the same 640 x 480, centred): the pause options' labels inside
// their row bars (a slider's label ends left of its bar), the party changer's pictures inside
// their panels and its whole screen inside its frame, the save browser's scroll arrows inside
// its list box and the title picture above its frame, and the shop's Buy and Sell texts on their
// buttons. Read from the draw list.
#include "tests/frontend/front_end_fixture.h"

#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/hero_import.h"
#include "frontend/hero_import_draw.h"
#include "frontend/item_panel.h"
#include "frontend/list_menu.h"
#include "frontend/pause_menu.h"
#include "frontend/shop.h"
#include "frontend/virtual_controls.h"
#include "player/inventory.h"
#include "player/player_record.h"
#include "render/draw_list.h"
#include "render/tex_image.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using frontendtest::FrontEndTest;
using frontendtest::u16;

struct Rect {
    int x0, y0, x1, y1;
};

std::string show(const Rect& r) {
    return "(" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ") - (" + std::to_string(r.x1) + ", " +
           std::to_string(r.y1) + ")";
}

bool inside(const Rect& r, const Rect& frame) {
    return r.x0 >= frame.x0 && r.y0 >= frame.y0 && r.x1 <= frame.x1 && r.y1 <= frame.y1;
}

// What a sprite node covers: its texture at its point, cut to its clip rectangle.
Rect spriteRect(const DrawNode* n) {
    Rect r{n->x, n->y, n->x + texWidth(n->texture), n->y + texHeight(n->texture)};
    if (n->type == kNodeClippedSprite)
        r = {std::max(r.x0, n->x0), std::max(r.y0, n->y0), std::min(r.x1, n->x1), std::min(r.y1, n->y1)};
    return r;
}

class SampleFrames : public FrontEndTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // The sample installation's lettered pictures and fonts.
        testsupport::LumpBuilder hud, inventory, fonts, frontEnd, add;
        testsupport::addHudTextures(hud, true);
        testsupport::addInventoryTextures(inventory, true);
        testsupport::addLetteredSampleFonts(fonts);
        testsupport::addFrontEndMenuTextures(frontEnd, true);
        testsupport::addAddTextures(add);
        install->writeLump("hud.lmp", hud);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        install->writeLump("frontend.lmp", frontEnd);
        install->writeLump("add_texture.lmp", add);
        std::vector<std::pair<std::string, std::u16string>> texts;
        for (const char* key : {"menu_bright", "menu_music", "menu_sfx", "menu_controls", "menu_vibration",
                                "menu_showdialog", "menu_subtitles", "menu_damagedisplay", "menu_back", "on", "off",
                                "MemcardImportP1", "MemcardImportP2", "MemcardImportNoControllerPost",
                                "MemcardImportAvailablePost", "MemcardImport1Present1Post", "MemcardPlayerChangerPost",
                                "ImportHuman", "Buy", "Sell"})
            try {
                texts.emplace_back(key, u16(testsupport::sampleText(key, "")));
            } catch (const std::out_of_range&) {
                texts.emplace_back(key, u16(key)); // a key the sample lacks shows as itself
            }
        loadTexts(texts);
        setWindowSize(GetParam().first, GetParam().second);
    }
};

TEST_P(SampleFrames, ThePauseOptionsLabelsStartInsideTheirRows) {
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    const uint8_t* bar = requireLumpEntry("hud.lmp", "menulong.tex");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(texWidth(bar), testsupport::kPauseRowWidth) << "the sample's row bar was not loaded";
    // The pause menu's own options rows.
    MenuItem* rows = pauseMenuTable(kPauseOptions, false);
    ASSERT_NE(rows, nullptr);
    newDrawFrame();
    drawListMenu(240, rows, 0x80464646u, 0x80408080u, font, bar);
    std::vector<const DrawNode*> labels;
    for (const DrawNode* n : bucketNodes(7))
        if (n->type == kNodeText16) labels.push_back(n);
    const std::vector<std::u16string> texts = bucketTexts(7);
    ASSERT_EQ(labels.size(), 9u);
    ASSERT_EQ(texts.size(), 9u);
    selectTextFont(font);
    for (int i = 0; i < 9; ++i) {
        const MenuRowBar b = listMenuRowBar(rows, i, 240, texWidth(bar), texHeight(bar));
        std::u16string text = texts[size_t(i)];
        const int width = textWidth16(text.data(), int32_t(text.size()));
        const Rect label{labels[size_t(i)]->x, b.y, labels[size_t(i)]->x + width, b.y + 1};
        const Rect row{b.x, b.y, b.x + texWidth(bar), b.y + texHeight(bar)};
        EXPECT_TRUE(inside(label, row)) << "row " << i << ": its label " << show(label) << " leaves its bar " << show(row);
    }
}

TEST_P(SampleFrames, ThePartyChangersPicturesStayInsideItsFrame) {
    partyChanger = PartyChanger{};
    partyChanger.status[0] = kSlotPresent;
    partyChanger.heroClass[0] = 0;
    partyChanger.status[1] = kSlotEmpty;
    partyChanger.heroClass[1] = -1;
    partyChanger.pulse = 32;
    newDrawFrame();
    drawPartyChanger(kImportParty);
    // The frame's own rim tiles lie up to 3 units outside its rectangle.
    const Rect frame{40 - 3, 115 - 3, 600 + 3, 325 + 3};
    int pictures = 0;
    for (const DrawNode* n : bucketNodes(6)) {
        if ((n->type != kNodeSprite && n->type != kNodeClippedSprite) || !n->texture) continue;
        const Rect r = spriteRect(n);
        ++pictures;
        EXPECT_TRUE(inside(r, frame)) << "a picture at " << show(r) << " leaves the frame " << show(frame);
    }
    EXPECT_GT(pictures, 0);
}

TEST_P(SampleFrames, TheBrowsersArrowsStayInItsListBoxAndTheTitleAboveIt) {
    VirtualControls* controls = VirtualControls::s_pInstance;
    ASSERT_NE(controls, nullptr);
    newDrawFrame();
    // The save browser's arrows at their points, the mouse being usable.
    drawArrowButtons(-1, 590, 172, 590, 172);
    const Rect listBox{38, 141, 38 + 562, 141 + 97};
    int arrows = 0;
    for (const DrawNode* n : bucketNodes(8)) {
        if (!n->texture) continue;
        ++arrows;
        const Rect r = spriteRect(n);
        EXPECT_TRUE(inside(r, listBox)) << "an arrow at " << show(r) << " leaves the list box " << show(listBox);
    }
    EXPECT_EQ(arrows, 2);
    // The front end shows the title picture at (87, 27) while the browser runs; the browser's
    // frame and title start at y 108.
    const uint8_t* title = requireLumpEntry("frontend.lmp", "title.tex");
    ASSERT_NE(title, nullptr);
    EXPECT_LE(27 + texHeight(title), 108) << "the title picture reaches under the browser's title";
}

TEST_P(SampleFrames, TheShopsBuyAndSellSitOnTheirButtons) {
    std::memset(shopPanels, 0, sizeof shopPanels);
    std::memset(playerRecords, 0, sizeof playerRecords);
    ItemPanel& p = shopPanels[0];
    p.panelState = 3;
    p.width = 320;
    p.bottom = 479;
    shopRunning = 1;
    newDrawFrame();
    runShopMenu(0);
    shopRunning = 0;
    const uint8_t* button = requireLumpEntry("frontend.lmp", "frontendmenu.tex");
    ASSERT_NE(button, nullptr);
    std::vector<Rect> buttons;
    std::vector<const DrawNode*> texts;
    for (const DrawNode* n : bucketNodes(kPanelBucket)) {
        if (n->type == kNodeSprite && n->texture == button && (n->colour >> 24) == 0x80) buttons.push_back(spriteRect(n));
        if (n->type == kNodeText16) texts.push_back(n);
    }
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    // The buttons' tops at 331 and 370, each text two units below its button's top, and a line
    // of the panel font (its tallest glyph) inside the button.
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefontmed.fnt");
    ASSERT_NE(font, nullptr);
    int lineHeight = 0;
    for (int32_t g = 0; g < fontGlyphCount(font); ++g) {
        const Glyph glyph = fontGlyph(font, g);
        lineHeight = std::max(lineHeight, int(glyph.verticalOffset / 3 + (glyph.bottom - glyph.top) / 3));
    }
    const int tops[2] = {331, 370};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(buttons[size_t(i)].y0, tops[i]);
        EXPECT_EQ(texts[size_t(i)]->y, tops[i] + 2);
        EXPECT_LE(texts[size_t(i)]->y + lineHeight, buttons[size_t(i)].y1)
            << (i == 0 ? "Buy" : "Sell") << " reaches below its button " << show(buttons[size_t(i)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SampleFrames, ::testing::Values(std::make_pair(640, 480), std::make_pair(1280, 720)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
