/*
 * Tests the wrapping draws. drawWrappedText16 and its centred form queue one wide text item per
 * line and return lines times line height. The narrow and bottom forms draw quads at once with
 * lines of 21. Queued lines are read back by turning glyph codes into sample-font characters
 * again.
 */
#include "tests/engine/text_fixture.h"

#include <string>
#include <vector>

namespace {

using texttest::QueuedItem;
using texttest::QueuedItemKind;
using texttest::TextTest;
using texttest::queuedItems;
using texttest::clearQueuedItems;

// The sample font's characters back from glyph codes.
std::string plain(const std::u16string& codes, int32_t count) {
    // The glyph index is the character minus space, taken from the low 11 bits. Only the first
    // count units belong to the line.
    std::string out;
    for (int32_t i = 0; i < count && i < int32_t(codes.size()); ++i) {
        const char16_t unit = codes[size_t(i)];
        if (unit == kGlyphLineBreak)
            out += '\n';
        else
            out += char(' ' + (unit & 0x7FF));
    }
    return out;
}

struct QueuedLine {
    int32_t y;
    std::string text;
    bool operator==(const QueuedLine&) const = default;
};

std::vector<QueuedLine> queuedLines() {
    std::vector<QueuedLine> lines;
    // Only wide text items are lines; colour items are skipped.
    for (const QueuedItem& item : queuedItems())
        if (item.kind == QueuedItemKind::Text16) lines.push_back({item.y, plain(item.text16, item.maxGlyphs)});
    return lines;
}

// Lets gtest print a line as y:"text" in failure messages.
void PrintTo(const QueuedLine& l, std::ostream* os) { *os << l.y << ":\"" << l.text << "\""; }

struct WrapCase {
    const char* what;
    int8_t language;
    std::u16string text;
    int32_t width;
    std::vector<QueuedLine> lines; // y 100, line height 20
};

TEST_F(TextTest, WrappingTable) {
    beginTextDraw(sampleFont(), 0, 0);
    // Glyphs are 10 units wide, the space 5.
    const std::vector<WrapCase> cases = {
        {"fits", kLanguageEnglish, u"AA AA", 50, {{100, "AA AA"}}},
        {"reaching the limit breaks", kLanguageEnglish, u"AA AA AA", 50,
         {{100, "AA "}, {120, "AA AA"}}},
        {"a wide first word leaves an empty line", kLanguageEnglish, u"AAAAAAA BB", 50,
         {{100, ""}, {120, "AAAAAAA "}, {140, "BB"}}},
        {"line break", kLanguageEnglish, u"A\nB", 500, {{100, "A\n"}, {120, "B"}}},
        {"words only break at separators", kLanguageEnglish, u"ABCDE", 30,
         {{100, ""}, {120, "ABCDE"}}},
        {"Japanese breaks anywhere", kLanguageJapanese, u"ABCDE", 30,
         {{100, "AB"}, {120, "CD"}, {140, "E"}}},
        {"Japanese line break", kLanguageJapanese, u"A\nB", 500, {{100, "A\n"}, {120, "B"}}},
        {"empty text is one empty line", kLanguageEnglish, u"", 50, {{100, ""}}},
    };
    // Each case starts from an empty queue. Every line must sit at x 7, and the height must equal
    // lines × 20.
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        clearQueuedItems();
        currentLanguage = c.language;
        // The arguments are x 7, y 100, the width, a clip from 0 to 1000, a line height of 20 and
        // colour 0. Colour 0 queues no colour item, so every item is a line.
        const int32_t height = drawWrappedText16(7, 100, c.text.c_str(), c.width, 0, 1000, 20, 0);
        EXPECT_EQ(queuedLines(), c.lines);
        EXPECT_EQ(height, int32_t(c.lines.size()) * 20);
        for (const QueuedItem& item : queuedItems()) EXPECT_EQ(item.x, 7);
    }
}

TEST_F(TextTest, WrappedLinesOutsideTheClipAreCountedNotDrawn) {
    beginTextDraw(sampleFont(), 0, 0);
    // Lines at 100, 120, 140: only 120 lies strictly between 100 and 140.
    const int32_t height =
        drawWrappedText16(0, 100, u"A\nB\nC", 500, 100, 140, 20, 0x55667788);
    // All three lines count towards the height, 3 × 20, even the two that are not drawn.
    EXPECT_EQ(height, 60);
    EXPECT_EQ(queuedLines(), (std::vector<QueuedLine>{{120, "B\n"}}));
    // The colour item comes first, then the one line inside the clip.
    ASSERT_EQ(queuedItems().size(), 2u);
    EXPECT_EQ(queuedItems()[0].kind, QueuedItemKind::TextColour);
    EXPECT_EQ(queuedItems()[0].colour, 0x55667788u);
}

TEST_F(TextTest, CentredWrappingCentresEachLine) {
    beginTextDraw(sampleFont(), 0, 0);
    // AAAA is 40 wide and moves to a second line, so two lines of 30 give 60.
    EXPECT_EQ(drawWrappedCentredText16(320, 10, u"AA AAAA", 50, 0, 480, 30), 60);
    const auto& items = queuedItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].x, 320 - 25 / 2); // "AA " is 25 wide
    EXPECT_EQ(items[1].x, 320 - 40 / 2);
    // The second line sits one line height below the first: 10 + 30.
    EXPECT_EQ(items[1].y, 40);
}

TEST_F(TextTest, NarrowWrappingBreaksOnlyPastTheLimit) {
    beginTextDraw(sampleFont(), 0, 0);
    // 26 glyphs and a space make exactly 265: no break there; the next word goes past it.
    const std::u16string text = std::u16string(26, u'A') + u" B";
    clearCommands();
    // The narrow form takes no width argument and returns two lines of 21.
    EXPECT_EQ(drawWrappedText16Narrow(0, 100, text.c_str(), 0, 480), 42);
    EXPECT_EQ(textQuadCount(), 27);
    // Each quad top is one unit below its line's y, the glyph's vertical offset: 101 and 122.
    EXPECT_EQ(quadTops(), (std::vector<float>{101 - 240.0f, 122 - 240.0f}));
    EXPECT_TRUE(queuedItems().empty());
}

TEST_F(TextTest, BottomTextStartsAt429InLinesOf21) {
    beginTextDraw(sampleFont(), 0, 0);
    clearCommands();
    // Five lines of 21 give 105, starting at 429.
    EXPECT_EQ(drawBottomText16(320, u"A\nA\nA\nA\nA"), 105);
    std::vector<float> expected;
    for (int32_t y : {429, 450, 471, 492, 513}) expected.push_back(float(y + 1 - 240));
    EXPECT_EQ(quadTops(), expected);
    EXPECT_FLOAT_EQ(vertices()[0].x, 315 - 320.0f); // centred on 320
    // Lines below 579 are dropped but still counted.
    clearCommands();
    std::u16string many;
    for (int i = 0; i < 9; ++i) many += u"A\n";
    // All nine lines count, but the ninth, at 429 + 8 × 21 = 597, is past the limit and is not
    // drawn.
    EXPECT_EQ(drawBottomText16(320, many.c_str()), 9 * 21);
    EXPECT_EQ(quadTops().size(), 8u); // 429 + 7 * 21 = 576 is the last drawn
}

} // namespace
