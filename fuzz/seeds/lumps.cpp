// Seeds for the archive directory, lump fix-up and text walk targets.
#include "engine/lumps/lump_format.h"
#include "tests/support/gob_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/font_builder.h"
#include "tests/support/registry.h"
#include "tests/support/sample_texts.h"
#include "tests/support/shared_row_lumps.h"
#include "tests/support/sounding_lump.h"
#include "tests/support/uni_builder.h"

using namespace testsupport;

namespace {

// Filler in which byte i is seed + 13 * i modulo 256, so bytes(3, 1) gives 1, 14, 27; the same
// arguments always give the same bytes.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13);
    return v;
}

// 56 + extra filler bytes with bytes 4 and 5 cleared, so texture(0) is 56 bytes.
std::vector<uint8_t> texture(size_t extra) {
    std::vector<uint8_t> v = bytes(56 + extra, 1);
    v[4] = v[5] = 0;
    return v;
}

// The sample font built from 1 by 1 cells.
std::vector<uint8_t> font() {
    testsupport::SampleFontDesc desc;
    desc.cellWidth = 1; // a small texture
    desc.cellHeight = 1;
    return testsupport::buildSampleFont(desc);
}

// A lump with an entry of every kind the fix-up treats, each meeting the lump check's minimum
// for its kind, so a damaged copy is refused for its own damage and a whole one reaches every
// entry's fix-up.
LumpBuilder everyKind() {
    LumpBuilder b;
    // a.anm gets kAnimationHeaderSize + 28 bytes, g.tex is added through addShared, h.etex gets
    // texture(0) at 56 bytes, and k_fr.uni holds one key beside the two of k.uni.
    b.add("a.anm", bytes(kAnimationHeaderSize + 28, 3))
        .add("b.vif", bytes(300, 4))
        .add("c.world", bytes(200, 5))
        .add("d.vag", bytes(100, 6))
        .add("e.fnt", font())
        .add("f.tex", texture(300))
        .addShared("g.tex")
        .add("h.etex", texture(0))
        .add("ntsc_i.tex", texture(10))
        .add("pal_j.tex", texture(10))
        .add("k.uni", UniBuilder().add("Key", "text").add("Other", "more").build())
        .add("k_fr.uni", UniBuilder().add("Key", "texte").build())
        .add("z.bin", bytes(40, 7));
    return b;
}

// Puts one language byte ahead of the lump; the seeds below use 1 and 3 for the every-kind lump
// and 0 for the sample text lump.
std::vector<uint8_t> withLanguage(uint8_t language, std::vector<uint8_t> lump) {
    lump.insert(lump.begin(), language);
    return lump;
}

} // namespace

// A three-lump archive and copies of it each damaged one way, plus a directory filled full with an
// unpadded end.
KRUX_FUZZ_SEEDS(gob_directory) {
    GobBuilder three;
    three.add("one.lmp", everyKind().build())
        .add("two.lmp", sampleTextLump("gtext"))
        .add("three.lmp", LumpBuilder().add("x.bin", bytes(10, 1)).build());
    sink.add("three_lumps", three.build());
    GobBuilder full;
    sink.add("full_directory", full.fillDirectory().unpaddedEnd().build());
    // Copying the builder leaves three untouched, so each damaged archive differs from it by one
    // change.
    GobBuilder pastEnd = three;
    // Entry 1 is given a size of 1 << 20, 1,048,576 bytes.
    sink.add("size_past_end", pastEnd.size(1, 1 << 20).build());
    GobBuilder unterminated = three;
    sink.add("unterminated_name", unterminated.unterminatedName(0).build());
    GobBuilder cut = three;
    // The archive cut to its first 1000 bytes.
    sink.add("short_directory", cut.truncate(1000).build());
}

KRUX_FUZZ_SEEDS(lump_fixup) {
    sink.add("every_kind_en", withLanguage(1, everyKind().build()));
    sink.add("every_kind_fr", withLanguage(3, everyKind().build()));
    sink.add("sample_gtext", withLanguage(0, sampleTextLump("gtext")));
    // Clips bound to the lump's own sound: registrations that leave only with the lump's memory.
    sink.add("sounding_clips", withLanguage(1, soundingClipLump("talk", 0.05).build()));
    // Each damaged lump starts from a fresh copy of everyKind() and uses language 1.
    sink.add("unsorted", withLanguage(1, LumpBuilder(everyKind()).unsorted().build()));
    sink.add("count_past_end", withLanguage(1, LumpBuilder(everyKind()).count(1000).build()));
    sink.add("offset_past_end", withLanguage(1, LumpBuilder(everyKind()).offset("z.bin", 99999).build()));
    sink.add("negative_size", withLanguage(1, LumpBuilder(everyKind()).size("b.vif", -4).build()));
    // a.anm's size raised to 200, more than the kAnimationHeaderSize + 28 bytes it was given, as
    // the seed name says, overlapping what follows.
    sink.add("overlap", withLanguage(1, LumpBuilder(everyKind()).size("a.anm", 200).build()));
    // f.tex's size set to 20, below the 56 bytes a texture here starts from.
    sink.add("short_texture", withLanguage(1, LumpBuilder(everyKind()).size("f.tex", 20).build()));
    sink.add("unterminated", withLanguage(1, LumpBuilder(everyKind()).unterminatedName("z.bin").build()));
    // The lump cut to its first 200 bytes.
    sink.add("truncated", withLanguage(1, LumpBuilder(everyKind()).truncate(200).build()));
    // Rows of every released kind sharing an entry's data, and rows sharing a dropped entry's.
    for (const SharedRowLump& c : sharedRowLumps()) sink.add("shared_on_" + c.name, withLanguage(1, c.lump.build()));
    for (const SharedRowLump& c : droppedOwnerLumps()) sink.add("shared_on_" + c.name, withLanguage(1, c.lump.build()));
}

// Text tables from the uni builder: two plain pairs, each of the builder's three damages, the key
// k three times over, and an empty input.
KRUX_FUZZ_SEEDS(uni_texts) {
    sink.add("two", UniBuilder().add("Hello", "Hallo").add("odd", "é").build());
    sink.add("unterminated_text",
             UniBuilder().add("a", "x").add("b", "cut").damage(UniBuilder::Damage::UnterminatedText).build());
    sink.add("unterminated_key",
             UniBuilder().add("a", "x").add("b", "y").damage(UniBuilder::Damage::UnterminatedKey).build());
    sink.add("no_end_key", UniBuilder().add("a", "x").damage(UniBuilder::Damage::NoEndKey).build());
    sink.add("duplicates", UniBuilder().add("k", "1").add("k", "2").add("k", "3").build());
    sink.add("empty", std::vector<uint8_t>{});
}
