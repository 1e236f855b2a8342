/*
 * Tests text measuring and drawing with the sample font. It covers widths with kerning during play
 * and in menus, and the in-place conversion of wide text to glyph codes. It also covers the render
 * states a text batch sets and restores, and the quad each glyph becomes. Further tests cover rows
 * clipped to the screen band, centred text that is queued or drawn at once, printText and sprites,
 * and long texts cut to a local copy. Widths in font units are divided by three into screen units,
 * as the expected numbers show.
 */
#include "tests/engine/text_fixture.h"

#include "gfx/render_states.h"
#include "kot/system/bytes.h"

#include <cstring>
#include <string>

namespace {

using texttest::QueuedItem;
using texttest::QueuedItemKind;
using texttest::TextTest;
using texttest::queuedItems;
using texttest::clearQueuedItems;
using testsupport::sampleFontGlyph;

// The form toGlyphCodes16 writes: the sample font's glyph index with kGlyphCodeBase set.
char16_t code(char c) { return char16_t(kGlyphCodeBase | sampleFontGlyph(c)); }

TEST_F(TextTest, KerningCountsInFullDuringPlayAndHalfInMenus) {
    // Widths add advances in sixteenths, with kerning scaled by 8 in menus or by 16 in play, then
    // divide by 16 and by 3. AV in menus is (16 × 60 − 6 × 8) >> 4 = 57, and 57 / 3 = 19.
    beginTextDraw(sampleFont(), 0xFFFFFFFF, 0);
    EXPECT_EQ(textWidth8("AA"), 20); // 2 x 30 font units
    EXPECT_EQ(textWidth8("AV"), 19); // -6 x 8 sixteenths
    playRunning = 1;
    EXPECT_EQ(textWidth8("AA"), 20);
    EXPECT_EQ(textWidth8("AV"), 18); // -6 x 16 sixteenths
    EXPECT_EQ(textWidth8("VA"), 18);
    EXPECT_EQ(textWidth8("A V"), 25); // the space breaks the pair: (30 + 15 + 30) / 3
    EXPECT_EQ(textWidth8(""), 0);
}

TEST_F(TextTest, WideTextsConvertOnceAndMeasure) {
    beginTextDraw(sampleFont(), 0, 0);
    std::u16string text = u"AV\nb\u4e00";
    // Converts in place. The line break becomes kGlyphLineBreak, and a character the font lacks
    // (U+4E00) becomes the bare kGlyphCodeBase.
    toGlyphCodes16(text.data());
    const std::u16string codes = {code('A'), code('V'), kGlyphLineBreak, code('b'), kGlyphCodeBase};
    EXPECT_EQ(text, codes);
    toGlyphCodes16(text.data()); // the first unit is a code already
    EXPECT_EQ(text, codes);
    // A, V (kerning -6 in full), the line break skipped, b, and the fallback glyph (space).
    EXPECT_EQ(textWidth16(text.data(), 100), (16 * (30 + 30 - 6 + 30 + 15) >> 4) / 3);
    // A limit of one unit measures only A: 30 / 3 = 10.
    EXPECT_EQ(textWidth16(text.data(), 1), 10);
    std::u16string plain = u"AV";
    // Text not yet converted is converted in place as it is measured. AV with kerning in full
    // comes to (960 − 96) / 16 / 3 = 18.
    EXPECT_EQ(textWidth16(plain.data(), 2), 18);
    EXPECT_EQ(plain[0], code('A'));
}

TEST_F(TextTest, NoFontMeasuresZeroAndLeavesTextAlone) {
    std::u16string text = u"AB";
    // With no font set, every measure is zero, the text is left unconverted, and no draw sends a
    // device command.
    EXPECT_EQ(textWidth8("AB"), 0);
    EXPECT_EQ(textWidth16(text.data(), 2), 0);
    EXPECT_EQ(text, u"AB");
    drawText8(0, 0, "AB");
    drawCentredText16Immediate(0, 0, u"AB", 2);
    EXPECT_EQ(drawBottomText16(320, u"AB"), 0);
    EXPECT_TRUE(commands().empty());
}

TEST_F(TextTest, BeginAndEndSetTheTextStates) {
    const uint8_t* font = sampleFont();
    textVertexShader = 0x1234;
    beginTextDraw(font, 0x80402010, 0);
    // Set while the batch is open, so the scissor follows the vertex data in the command order.
    setTextClipRect(10, 20, 300, 400);
    endTextDraw();
    const auto cmds = commands();
    std::vector<std::pair<uint32_t, uint32_t>> states;
    std::vector<uint32_t> order;
    for (auto& c : cmds) {
        order.push_back(c.opcode);
        if (c.opcode == CmdSetRenderState) {
            auto p = c.payload();
            const uint32_t s = p.word();
            states.push_back({s, p.word()});
        }
    }
    // The begin sends the shader, texture, five render states, two texture stage states, quads and
    // colour, then the scissor. The end sends a scissor reset, two render states and two texture
    // stage states.
    EXPECT_EQ(order, (std::vector<uint32_t>{
                         CmdSetVertexShader, CmdSetTexture, CmdSetRenderState, CmdSetRenderState,
                         CmdSetRenderState, CmdSetRenderState, CmdSetRenderState,
                         CmdSetTextureStageState, CmdSetTextureStageState, CmdBegin,
                         CmdSetVertexData, CmdSetScissor, CmdEnd, CmdSetScissor,
                         CmdSetRenderState, CmdSetRenderState, CmdSetTextureStageState,
                         CmdSetTextureStageState}));
    // Five pairs set by beginTextDraw, then the two that endTextDraw restores.
    EXPECT_EQ(states, (std::vector<std::pair<uint32_t, uint32_t>>{
                          {59, 1}, {62, 0x302}, {63, 0x303}, {74, 0x8006}, {64, 0}, {59, 0}, {64, 1}}));
    auto shader = cmds[0].payload();
    EXPECT_EQ(shader.u64(), 0x1234u);
    // Index 9 is the CmdBegin in the order above.
    auto begin = cmds[9].payload();
    EXPECT_EQ(begin.word(), 8u); // quads
    // The colour word goes out as four floats, lowest byte first, each byte divided by 255.
    auto colour = cmds[10].payload();
    EXPECT_EQ(colour.i32(), 2);
    EXPECT_FLOAT_EQ(colour.f32(), 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(colour.f32(), 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(colour.f32(), 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(colour.f32(), 0x80 / 255.0f);
    // The rectangle's third word is the clip width, passed through unscaled.
    auto clip = cmds[11].payload();
    EXPECT_EQ(clip.word(), 1u);
    EXPECT_EQ(clip.word(), 0u);
    const std::vector<uint8_t> rect = clip.block();
    ASSERT_EQ(rect.size(), 16u);
    EXPECT_EQ(KOT::loadU32LE(rect.data() + 8), 300u); // no window: 640 wide, no shift
    // Index 13 is the end's scissor, which widens the clip back to the whole 640 × 480 screen.
    auto reset = cmds[13].payload();
    reset.word();
    reset.word();
    const std::vector<uint8_t> whole = reset.block();
    EXPECT_EQ(KOT::loadU32LE(whole.data() + 8), 640u);
    EXPECT_EQ(KOT::loadU32LE(whole.data() + 12), 480u);
    // Commands 16 and 17 are the two texture stage states that the end restores.
    for (int s : {16, 17}) {
        auto p = cmds[size_t(s)].payload();
        EXPECT_EQ(p.word(), 0u);
        p.word();
        EXPECT_EQ(p.word(), 2u);
    }
    // The clip was reset once: a second batch does not reset it again.
    clearCommands();
    beginTextDraw(font, 0, 1);
    endTextDraw();
    for (uint32_t op : opcodes()) EXPECT_NE(op, CmdSetScissor);
}

TEST_F(TextTest, GlyphQuadCorners) {
    beginTextDraw(sampleFont(), 0xFFFFFFFF, 0);
    clearCommands();
    drawText8(100, 50, "A");
    const auto vs = vertices();
    ASSERT_EQ(vs.size(), 4u);
    EXPECT_EQ(textQuadCount(), 1);
    // 'A' is cell 32: texels (0, 32) to (12, 48) of a 192 x 96 texture (scaled by 256, 128);
    // 12 x 16 texels are 4 x 16/3 units; the vertical offset 3 moves it down by one unit.
    const float top = 51 - 240.0f, bottom = top + 16.0f / 3.0f;
    // Positions are centred on the screen: x 100 − 320 = −220, and 12 texels / 3 = 4 units wide
    // ends at −216. z and w are fixed at 400 and 1.
    const texttest::Vertex expected[4] = {{0, 32 / 128.0f, -220, top, 400, 1},
                                          {12 / 256.0f, 32 / 128.0f, -216, top, 400, 1},
                                          {12 / 256.0f, 48 / 128.0f, -216, bottom, 400, 1},
                                          {0, 48 / 128.0f, -220, bottom, 400, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(vs[size_t(i)].u, expected[i].u);
        EXPECT_FLOAT_EQ(vs[size_t(i)].v, expected[i].v);
        EXPECT_FLOAT_EQ(vs[size_t(i)].x, expected[i].x);
        EXPECT_FLOAT_EQ(vs[size_t(i)].y, expected[i].y);
        EXPECT_EQ(vs[size_t(i)].z, 400.0f);
        EXPECT_EQ(vs[size_t(i)].w, 1.0f);
    }
}

TEST_F(TextTest, RowsOutsideTheScreenBandDrawNothing) {
    beginTextDraw(sampleFont(), 0, 0);
    struct Case {
        int32_t y;
        int32_t quads;
    };
    // Rows from −100 to 800 draw. One unit past either edge draws nothing, in both 8-bit and
    // 16-bit drawing.
    for (const Case& c : {Case{801, 0}, Case{800, 1}, Case{-100, 1}, Case{-101, 0}}) {
        // Beginning again resets the quad count, so each draw is checked alone.
        beginTextDraw(currentTextFont(), 0, 0);
        drawText8(0, c.y, "A");
        EXPECT_EQ(textQuadCount(), c.quads) << c.y;
        beginTextDraw(currentTextFont(), 0, 0);
        drawText16(0, c.y, u"A", 1);
        EXPECT_EQ(textQuadCount(), c.quads) << c.y;
    }
}

TEST_F(TextTest, AdvancesKerningAndMissingGlyphs) {
    beginTextDraw(sampleFont(), 0, 0);
    clearCommands();
    // 8-bit: 'A' at 0, 'V' kerned by -6/3 after 10, a byte with no glyph (0x80) advances by
    // the space's 5, then 'A'.
    drawText8(0, 0, "AV\x80" "A");
    auto vs = vertices();
    ASSERT_EQ(vs.size(), 12u);
    // The first glyph starts at screen x 0, which is −320 once centred.
    EXPECT_FLOAT_EQ(vs[0].x, -320.0f);
    EXPECT_FLOAT_EQ(vs[4].x, -320.0f + 10 - 2);
    EXPECT_FLOAT_EQ(vs[8].x, -320.0f + 10 - 2 + 10 + 5);
    // 16-bit: kerning halved (-6 >> 1 = -3, a third: -1), the space advances without a quad,
    // the line break neither draws nor advances; only `count` units are drawn.
    clearCommands();
    drawText16(0, 0, u"AV \nA!", 5);
    vs = vertices();
    ASSERT_EQ(vs.size(), 12u);
    EXPECT_FLOAT_EQ(vs[4].x, -320.0f + 10 - 1);
    EXPECT_FLOAT_EQ(vs[8].x, -320.0f + 10 - 1 + 10 + 5);
}

TEST_F(TextTest, CentredTextQueuesOrDrawsAtOnce) {
    beginTextDraw(sampleFont(), 0, 0);
    clearCommands();
    // Queued by default: x is 320 minus half of the 20-unit width, giving 310.
    drawCentredText8(320, 100, "AA");
    // A non-zero colour queues a colour item ahead of the text. Colour 0 on the next call queues
    // none, which makes four items.
    drawCentredText16(320, 120, u"AA", 10, 0x11223344);
    drawCentredText16(320, 140, u"A", 10, 0);
    const auto& items = queuedItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, QueuedItemKind::Text8);
    EXPECT_EQ(items[0].x, 310);
    EXPECT_EQ(items[0].text8, "AA");
    EXPECT_EQ(items[1].kind, QueuedItemKind::TextColour);
    EXPECT_EQ(items[1].colour, 0x11223344u);
    EXPECT_EQ(items[2].kind, QueuedItemKind::Text16);
    EXPECT_EQ(items[2].x, 310);
    EXPECT_EQ(items[2].maxGlyphs, 10);
    // A single A is 10 wide, so it starts at 315.
    EXPECT_EQ(items[3].x, 315);
    EXPECT_TRUE(vertices().empty());
    // In immediate mode, both draws make their two quads each at once and queue nothing more.
    immediateTextMode = 1;
    drawCentredText8(320, 100, "AA");
    drawCentredText16(320, 120, u"AA", 10, 0x11223344);
    EXPECT_EQ(queuedItems().size(), 4u);
    EXPECT_EQ(textQuadCount(), 4);
    EXPECT_FLOAT_EQ(vertices()[0].x, 310 - 320.0f);
    immediateTextMode = 0;
    // The Immediate variant draws at once even with immediateTextMode off, adding one quad.
    drawCentredText16Immediate(320, 120, u"A", 10);
    EXPECT_EQ(textQuadCount(), 5);
}

TEST_F(TextTest, PrintTextIsBoundedAndSpritesGoToTheirBucket) {
    // printText formats the text into an 8-bit text item queued at the given position.
    printText(5, 6, "%s:%d", "score", 42);
    const std::string longText(3000, 'x');
    printText(0, 0, "%s", longText.c_str());
    uint8_t texture[64] = {};
    // The sprite returns its own node, goes to bucket 3, and takes the default colour 0x80808080.
    void* item = addSprite2D(texture, 7, 8, 3);
    const auto& items = queuedItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text8, "score:42");
    EXPECT_EQ(items[0].x, 5);
    EXPECT_EQ(items[0].y, 6);
    // The 3000-byte result is cut to the kPrintTextBytes buffer, less its terminator.
    EXPECT_EQ(items[1].text8.size(), size_t(kPrintTextBytes - 1));
    EXPECT_EQ(item, items[2].node);
    EXPECT_EQ(items[2].kind, QueuedItemKind::Sprite);
    EXPECT_EQ(items[2].texture, texture);
    EXPECT_EQ(items[2].bucket, 3);
    EXPECT_EQ(items[2].colour, 0x80808080u);
}

TEST_F(TextTest, LongWideTextsAreCutToTheLocalCopy) {
    beginTextDraw(sampleFont(), 0, 0);
    std::u16string text(3000, u'A');
    drawText16(0, 0, text.c_str(), 5000);
    // Only kTextCopyUnits − 1 units fit the local copy beside its terminator, whatever count is
    // passed.
    EXPECT_EQ(textQuadCount(), kTextCopyUnits - 1);
    EXPECT_EQ(text, std::u16string(3000, u'A')); // the caller's text is not converted
}

} // namespace
