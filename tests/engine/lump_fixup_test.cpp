/*
 * Tests `fixUpLump` on lumps built in memory. It checks which entries are kept by language suffix
 * and region prefix, how far data is compacted, the order of the hook calls, that entries sharing
 * data are fixed up and released once, and that the render lock is held while the owning hooks
 * run. Each test copies its built lump into a buffer with 256 bytes of slack and compares entry
 * data against the pattern or header it was built from.
 */
#include "tests/engine/lump_fixture.h"
#include "tests/support/font_builder.h"

#include "engine/render_lock.h"
#include "tests/support/lump_builder.h"
#include "tests/support/uni_builder.h"

#include <cstring>
#include <thread>

namespace {

using lumptest::bytesAt;
using lumptest::pattern;
using lumptest::texture;
using testsupport::LumpBuilder;
using testsupport::UniBuilder;

class LumpFixUpTest : public lumptest::LumpTest {
protected:
    // The built lump in a buffer with the slack a loaded lump has.
    uint8_t* load(const LumpBuilder& b) {
        bytes = b.build();
        // The 0xCC fill after the lump is the slack a loaded lump has. The fix-up is given only
        // the lump's own size.
        buffer.assign(bytes.size() + 256, 0xCC);
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        return buffer.data();
    }
    // Returns the number of bytes freed, a multiple of 128, or -1 when the lump is refused.
    int32_t fix() { return fixUpLump(buffer.data(), static_cast<int32_t>(bytes.size())); }
    LumpEntry entry(int i) { return lumpEntryAt(buffer.data(), i); }
    // Names in directory order, after fix-up has dropped or renamed rows.
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (int i = 0; i < lumpEntryCount(buffer.data()); ++i) n.push_back(entry(i).name());
        return n;
    }

    std::vector<uint8_t> bytes, buffer;
};

TEST_F(LumpFixUpTest, CompactsInStepsOf128AndMakesOffsetsSelfRelative) {
    LumpBuilder b;
    b.add("a.tex", texture(944)).add("b.bin", pattern(300, 1)).add("c.bin", pattern(50, 2));
    uint8_t* lump = load(b);
    int32_t aAt = b.dataOffset("a.tex"), bAt = b.dataOffset("b.bin"), cAt = b.dataOffset("c.bin");
    EXPECT_EQ(fix(), 896); // 1000 - 56 = 944, rounded down to 128
    // Each offset now counts from its own field.
    int64_t field0 = entry(0).row() + kLumpOffsetField - lump;
    EXPECT_EQ(entry(0).offset(), aAt - field0);
    // a.tex comes first, so its data does not move. b.bin and c.bin each move down by the 896
    // freed bytes.
    EXPECT_EQ(entry(0).data(), lump + aAt);
    EXPECT_EQ(entry(1).data(), lump + bAt - 896);
    EXPECT_EQ(entry(2).data(), lump + cAt - 896);
    EXPECT_EQ(bytesAt(entry(1).data(), 300), pattern(300, 1));
    EXPECT_EQ(bytesAt(entry(2).data(), 50), pattern(50, 2));
    auto header = texture(0);
    EXPECT_EQ(bytesAt(entry(0).data(), 56), header);
    // The drawing thread is recorded before any owner hook runs.
    EXPECT_EQ(log.calls, std::vector<std::string>({"recordDrawingThread", "fixUpTexture:1000"}));
}

// With French selected, only the `_fr` text table survives. Of the two region variants of the
// logo, one survives under the name without its prefix. Rows after the dropped ones move up.
TEST_F(LumpFixUpTest, NameRulesAndLanguages) {
    currentLanguage = kLanguageFrench;
    LumpBuilder b;
    b.add("gtext.uni", UniBuilder().add("Hello", "Hello").build())
        .add("gtext_fr.uni", UniBuilder().add("Hello", "Bonjour").build())
        .add("gtext_ge.uni", UniBuilder().add("Hello", "Hallo").build())
        .add("pal_logo.tex", texture(200))
        .add("ntsc_logo.tex", texture(10))
        .add("z.bin", pattern(40, 9));
    load(b);
    int32_t freed = fix();
    // Even with rows dropped, the bytes freed come in steps of 128.
    EXPECT_EQ(freed % 128, 0);
    EXPECT_EQ(names(), std::vector<std::string>({"gtext_fr.uni", "logo.tex", "z.bin"}));
    EXPECT_EQ(lumpEntryCount(buffer.data()), 3);
    EXPECT_EQ(std::u16string(lookupText("Hello")), u"Bonjour");
    EXPECT_EQ(log.count("fixUpTexture"), 1u);
    EXPECT_EQ(bytesAt(entry(2).data(), 40), pattern(40, 9));
    // The row after the stripped name is zero-padded.
    EXPECT_EQ(std::string(entry(1).name()), "logo.tex");
    // The last byte of the renamed row is 0, so no tail of the longer name remains.
    EXPECT_EQ(entry(1).row()[kLumpEntryNameSize - 1], 0);
}

// With the default English, the unsuffixed table wins and every suffixed one (it, ja, sp) is
// dropped.
TEST_F(LumpFixUpTest, EnglishIsTheNameWithoutASuffix) {
    LumpBuilder b;
    b.add("t.uni", UniBuilder().add("K", "en").build())
        .add("t_it.uni", UniBuilder().add("K", "it").build())
        .add("t_ja.uni", UniBuilder().add("K", "ja").build())
        .add("t_sp.uni", UniBuilder().add("K", "sp").build());
    load(b);
    fix();
    EXPECT_EQ(names(), std::vector<std::string>({"t.uni"}));
    EXPECT_EQ(std::u16string(lookupText("K")), u"en");
}

TEST_F(LumpFixUpTest, SharedDataIsFixedUpAndReleasedOnce) {
    LumpBuilder b;
    // `addShared` gives q.tex the same data as the entry added before it (m.tex), so the texture
    // hook must run once for both.
    b.add("a.bin", pattern(500, 3)).add("m.tex", texture(300)).addShared("q.tex")
        .add("z.bin", pattern(64, 4));
    load(b);
    fix();
    EXPECT_EQ(log.count("fixUpTexture"), 1u);
    EXPECT_EQ(entry(1).data(), entry(2).data());
    EXPECT_EQ(bytesAt(entry(3).data(), 64), pattern(64, 4));
    releaseLumpContents(buffer.data());
    EXPECT_EQ(log.count("releaseTexture"), 1u);
}

// b.bin moves down when a.tex shrinks, and c.bin, which shares it, must point to the new place.
TEST_F(LumpFixUpTest, SharedDataAfterAMoveFollowsIt) {
    LumpBuilder b;
    b.add("a.tex", texture(400)).add("b.bin", pattern(99, 5)).addShared("c.bin");
    load(b);
    fix();
    EXPECT_EQ(entry(1).data(), entry(2).data());
    EXPECT_EQ(bytesAt(entry(2).data(), 99), pattern(99, 5));
}

TEST_F(LumpFixUpTest, ExtensionTable) {
    // With these keep counts the model, world and sample each shrink too, which the freed total
    // below depends on.
    log.keepModelBytes = 100;
    log.keepWorldBytes = 200;
    log.keepSampleBytes = 10;
    // Glyph table at 532, no kerning rows, a 56-byte texture record at 548.
    testsupport::FontBuilder fontBuilder;
    fontBuilder.glyph({' ', 0, 0, 0, 0, 0, 10, std::nullopt});
    std::vector<uint8_t> font = fontBuilder.texture(texture(0)).build();
    LumpBuilder b;
    b.add("a.anm", pattern(72, 1))
        .add("b.vif", pattern(1000, 2))
        .add("c.world", pattern(1000, 3))
        .add("d.vag", pattern(500, 4))
        .add("e.fnt", font)
        .add("f.particletex.tex", texture(8, 0))
        .add("g.tex", texture(8, 0xFFFF))
        .add("h.etex", texture(0))
        .add("i.anm", pattern(68, 5))
        .add("j.other", pattern(16, 6));
    uint8_t* lump = load(b);
    int32_t freed = fix();
    // vif 900, then 128 steps: 896; world (800 rounded to 64 = 768): 896 + 768 = 1664 -> 1664;
    // sample 490: 2154 -> 2048; textures 8 each: 2056 -> 2048, 2056 -> 2048.
    EXPECT_EQ(freed, 2048);
    // Animations are fixed up first in directory order and get their sounds bound in a later pass
    // at the end. d.vag is renamed d.wav before it is registered. The font's 56-byte texture
    // record goes through the same texture hook as the .tex entries.
    EXPECT_EQ(log.calls,
              std::vector<std::string>({"recordDrawingThread", "fixUpAnimation:72", "fixUpModel:1000",
                                        "fixUpWorld:1000", "registerSoundSample:d.wav",
                                        "fixUpTexture:56", "fixUpTexture:64", "fixUpTexture:64",
                                        "fixUpTexture:56", "fixUpAnimation:68",
                                        "bindAnimationSounds:72", "bindAnimationSounds:68"}));
    EXPECT_STREQ(entry(3).name(), "d.wav");
    // Font offsets became self-relative; its texture record went to the texture owner.
    uint8_t* f = entry(4).data();
    // Stored positions 532, 548 and 548, minus the field positions 8, 12 and 16, give 524, 536 and
    // 532.
    EXPECT_EQ(KOT::loadU32LE(f + 8), 524u);
    EXPECT_EQ(KOT::loadU32LE(f + 12), 536u);
    EXPECT_EQ(KOT::loadU32LE(f + 16), 532u);
    EXPECT_EQ(log.textures[0], f + 548);
    // Flag bit 3 is set on the particle texture (0 becomes 0x8) and cleared on the plain one
    // (0xFFFF becomes 0xFFF7).
    EXPECT_EQ(KOT::loadU16LE(entry(5).data() + 4), 0x8);
    EXPECT_EQ(KOT::loadU16LE(entry(6).data() + 4), 0xFFF7);
    // The .etex entry becomes the environment texture.
    EXPECT_EQ(environmentTexture, entry(7).data());
    EXPECT_EQ(bytesAt(entry(9).data(), 16), pattern(16, 6));
    // The last entry lies within the lump's new, shorter size.
    EXPECT_LT(entry(9).data(), lump + bytes.size() - freed + 1);

    log.calls.clear();
    releaseLumpContents(lump);
    // Release covers models, worlds and the four textures (font record and three texture entries).
    // Animations and the sound have no release hook.
    EXPECT_EQ(log.calls, std::vector<std::string>({"releaseModel:1000", "releaseWorld:1000",
                                                    "releaseTexture", "releaseTexture",
                                                    "releaseTexture", "releaseTexture"}));
}

// A refused lump gets no hook calls, not even `recordDrawingThread`, and no byte changes.
TEST_F(LumpFixUpTest, AnInvalidLumpIsLeftUntouched) {
    LumpBuilder b;
    b.add("a.tex", pattern(40, 1)); // under the 56-byte texture header
    load(b);
    std::vector<uint8_t> before = buffer;
    EXPECT_EQ(fix(), -1);
    EXPECT_EQ(buffer, before);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(LumpFixUpTest, TheRenderLockIsHeldAroundTheOwners) {
    WINEMU::WindowsMutex lock;
    renderLock = &lock;
    // The hook must be a captureless lambda to fit the hook pointer, so the result goes through a
    // static.
    static bool heldElsewhere;
    heldElsewhere = false;
    engineHooks.fixUpTexture = [](uint8_t*, int32_t) {
        // Another thread cannot enter the lock's section while the hook runs, because the fix-up
        // holds it.
        std::thread other([] { heldElsewhere = !renderLock->section.tryEnter(); });
        other.join();
        return int32_t(0);
    };
    LumpBuilder b;
    b.add("a.tex", texture(0));
    load(b);
    fix();
    renderLock = nullptr;
    EXPECT_TRUE(heldElsewhere);
    // The section can be entered once the fix-up returns. It is left again so the mutex ends
    // unheld.
    EXPECT_TRUE(lock.section.tryEnter()); // released afterwards
    lock.section.leave();
}

} // namespace
