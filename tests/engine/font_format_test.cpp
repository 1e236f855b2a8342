/*
 * Checks the font validator and fix-up against a small built font and against damaged copies of
 * it, then follows a refused font through lump loading and text drawing. `smallFont` is the good
 * baseline. Each damage case rebuilds it and changes one field, so a refusal can only come from
 * that change. A refused font must give a reason, fail `fixUpFont`, read as unusable and keep its
 * stored offsets. The lump and text tests then check that a refused font gets no texture hook call
 * and that it draws and measures nothing.
 */
#include "tests/engine/lump_fixture.h"
#include "tests/engine/text_fixture.h"

#include "kot/system/bytes.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"

#include <functional>

namespace {

using testsupport::FontBuilder;
using testsupport::FontGlyph;

// Three glyphs, kerning rows for glyph 2, a 56-byte texture record.
FontBuilder smallFont() {
    // Glyph rows are 16 bytes each. Later cases grow or move this font's tables relative to that
    // size.
    FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, 15, std::nullopt});
    b.glyph({'A', 0, 12, 0, 16, 0, 30, std::nullopt});
    b.glyph({'V', 12, 24, 0, 16, 0, 30, std::nullopt});
    // Both kerning rows belong to glyph 2: one for when it follows glyph 1 and one for when it
    // follows glyph 2 itself.
    b.mapCharacters().kerning(1, 2, -6).kerning(2, 2, -3);
    b.texture(testsupport::solidTexImage(32, 16, 0xFFFFFFFFu));
    return b;
}

// One damaged font: the name shown by `SCOPED_TRACE` and a builder that returns its bytes.
struct DamageCase {
    const char* what;
    std::function<std::vector<uint8_t>()> build;
};

TEST(FontFormat, DamagedFontsAreRefusedAndCountAsMissing) {
    const size_t fixedSize = size_t(kFontFixedSize);
    // In the 2048-glyph case, `tail` adds 2048 × 16 bytes so the glyph table does fit in the data.
    // The texture case points a 56-byte record 40 bytes before the end, so it overruns the end by
    // 16.
    const std::vector<DamageCase> cases = {
        {"shorter than the map", [] { auto f = smallFont().build(); f.resize(500); return f; }},
        {"no glyphs", [] { return smallFont().count(0).build(); }},
        {"2048 glyphs", [] { return smallFont().count(2048).tail(2048 * 16).build(); }},
        {"glyph table past the end", [] { return smallFont().count(200).build(); }},
        {"negative glyph table", [] { return smallFont().glyphTableOffset(-16).build(); }},
        {"map index past the count", [] { return smallFont().map('Z', 3).build(); }},
        {"first kerning row past the table", [] {
             FontBuilder b = smallFont();
             // Naming row 2 as the first kerning row of 'W' points past the two rows `smallFont`
             // wrote.
             b.glyph({'W', 0, 1, 0, 1, 0, 1, int16_t(2)}); // rows 0 and 1 only
             return b.build();
         }},
        {"kerning table past the end", [] {
             FontBuilder b = smallFont();
             // An offset 4 bytes before the end leaves no room for a whole kerning row.
             return b.kerningOffset(int32_t(b.build().size()) - 4).build();
         }},
        {"texture record outside the font", [] {
             FontBuilder b = smallFont();
             return b.textureOffset(int32_t(b.build().size()) - 40).build();
         }},
        {"negative texture offset", [] { return smallFont().textureOffset(-1).build(); }},
    };
    // The undamaged font must pass first, so that every refusal below belongs to its case.
    EXPECT_TRUE(validateFont(smallFont().build().data(), smallFont().build().size()));
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> font = c.build();
        const char* why = nullptr;
        // The overload with a reason pointer must set it on every refusal.
        EXPECT_FALSE(validateFont(font.data(), font.size(), &why));
        EXPECT_NE(why, nullptr);
        // This copy lets the test check afterwards that the refused fix-up left the offset words
        // alone.
        const std::vector<uint8_t> before = font;
        EXPECT_FALSE(fixUpFont(font.data(), int32_t(font.size())));
        EXPECT_FALSE(fontUsable(font.data()));
        if (font.size() >= fixedSize) { // offsets stay as stored
            // Bytes 8 to 19 hold the three offset words. On a good font `fixUpFont` rewrites them
            // as self-relative values, so they must still equal `before` here.
            EXPECT_TRUE(std::equal(font.begin() + 8, font.begin() + 20, before.begin() + 8));
        }
    }
}

// Entries of 0 and 1 byte are too short to hold even the glyph count field.
TEST(FontFormat, EntryShorterThanItsCountIsRefusedUntouched) {
    // Nothing to mark: the bytes stay as they are and nothing past them is read or written.
    for (size_t size : {size_t(0), size_t(1)}) {
        // The 0xEA fill shows any byte that validation or fix-up writes.
        std::vector<uint8_t> font(size, 0xEA);
        EXPECT_FALSE(validateFont(font.data(), font.size()));
        EXPECT_FALSE(fixUpFont(font.data(), int32_t(font.size())));
        EXPECT_EQ(font, std::vector<uint8_t>(size, 0xEA));
    }
}

// The kerning walk must be bounded by the stored row count and not by where glyph 2's rows appear
// to go on.
TEST(FontFormat, KerningWalkStopsAtTheEndOfItsTable) {
    // Glyph 2's rows are the last of the table; the texture record right behind them starts
    // with bytes that read as more rows of glyph 2 with previous glyph 0.
    FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, 15, std::nullopt});
    // Both letters are one pixel wide and start at 0. Only the kerning layout matters here.
    b.glyph({'A', 0, 1, 0, 1, 0, 30, std::nullopt});
    b.glyph({'V', 0, 1, 0, 1, 0, 30, std::nullopt});
    b.mapCharacters().kerning(1, 2, -6);
    testsupport::TexDesc tex;
    // The texture header fields are set so that they would parse as a kerning row of glyph 2 if
    // the walk ran past the table.
    tex.width = 0;   // previous glyph 0
    tex.height = 2;  // glyph 2
    tex.flags = 50;  // adjustment
    tex.rgba.assign(16, 0);
    b.texture(testsupport::buildTexImage(tex));
    std::vector<uint8_t> font = b.build();
    ASSERT_TRUE(fixUpFont(font.data(), int32_t(font.size())));
    // Exactly one row was counted, even though the texture bytes after it look like more rows.
    EXPECT_EQ(KOT::loadU32LE(font.data() + kFontKerningRowsField), 1u);
    // `fontKerning` takes the glyph and then the previous glyph, so this is the -6 row added as
    // `kerning(1, 2, -6)`.
    EXPECT_EQ(fontKerning(font.data(), 2, 1), -6);
    EXPECT_EQ(fontKerning(font.data(), 2, 0), 0); // the walk does not reach the texture
    // Swapping the two glyphs finds no row, because the table is keyed by the pair in that order.
    EXPECT_EQ(fontKerning(font.data(), 1, 2), 0);
}

class FontLumpTest : public lumptest::LumpTest {};

// A font refused during lump fix-up stays in the lump but is unusable. Only the good font's
// texture record goes to the texture hook and is released.
TEST_F(FontLumpTest, ARefusedFontLoadsAsMissingAndKeepsItsTexture) {
    testsupport::LumpBuilder lump;
    // Mapping 'Z' to glyph 9 in a three-glyph font is the damage that gets bad.fnt refused.
    lump.add("bad.fnt", smallFont().map('Z', 9).build()).add("good.fnt", smallFont().build());
    std::vector<uint8_t> bytes = lump.build();
    // The refusal is reported on stderr, and it must name the entry.
    testing::internal::CaptureStderr();
    ASSERT_GE(fixUpLump(bytes.data(), int32_t(bytes.size())), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.fnt"), std::string::npos);
    uint8_t* bad = lumpEntryAt(bytes.data(), 0).data();
    uint8_t* good = lumpEntryAt(bytes.data(), 1).data();
    EXPECT_FALSE(fontUsable(bad));
    EXPECT_TRUE(fontUsable(good));
    // Only one texture hook call was made, so the refused font's record was never handed over.
    ASSERT_EQ(log.textures.size(), 1u);
    EXPECT_EQ(log.textures[0], good + smallFont().textureAt());
    // Releasing the lump releases just the one texture that was fixed up.
    releaseLumpContents(bytes.data());
    EXPECT_EQ(log.count("releaseTexture"), 1u);
}

class RefusedFontTest : public texttest::TextTest {};

// A refused font draws and measures like no font at all.
TEST_F(RefusedFontTest, DrawsAndMeasuresNothing) {
    const uint8_t* font = addFont(smallFont().map('Z', 9).build());
    // Starting a draw with a refused font leaves no current font.
    beginTextDraw(font, 0xFFFFFFFF, 0);
    EXPECT_EQ(currentTextFont(), nullptr);
    // Widths are 0 because there is no font to measure with.
    EXPECT_EQ(textWidth8("AV"), 0);
    std::u16string wide = u"AV";
    EXPECT_EQ(textWidth16(wide.data(), 2), 0);
    EXPECT_EQ(wide, u"AV"); // not turned into glyph codes of a font that is not there
    drawText8(0, 0, "AV");
    drawText16(0, 0, u"AV", 2);
    endTextDraw();
    // Neither draw call queued a command.
    EXPECT_TRUE(commands().empty());
    // A null font also queues nothing.
    beginTextDraw(nullptr, 0, 0);
    EXPECT_TRUE(commands().empty());
}

} // namespace

namespace {

// Each sample font loaded through `font.lmp` is usable and maps 'A' to a glyph whose character is
// 'A'.
TEST_F(FontLumpTest, SampleFontLumpHasThreeUsableFonts) {
    testsupport::LumpBuilder fonts;
    testsupport::addSampleFonts(fonts);
    writeRes("font.lmp", fonts.build());
    for (const char* name : {"gamefonta.fnt", "gamefontmed.fnt", "gamefontsmall.fnt"}) {
        const uint8_t* font = requireLumpEntry("font.lmp", name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_TRUE(fontUsable(font)) << name;
        EXPECT_EQ(fontGlyph(font, fontMapIndex(font, 'A')).character, u'A') << name;
    }
    // One texture fix-up per font, three fonts in all.
    EXPECT_EQ(log.count("fixUpTexture"), 3u);
    EXPECT_EQ(readErrors(), 0);
}

} // namespace
