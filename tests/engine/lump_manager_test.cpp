/*
 * Tests the lump manager end to end. Lumps and archives are written into the temporary
 * installation and loaded through `requireLump`, `requireLumpEntry`, `loadLumpFile` or
 * `loadGobArchive`. The results are checked in the loaded-lump table, the block heap, the text
 * table and the hook log. Loading fixes up the lump, trims its heap block and registers its texts.
 * Freeing by level, by data or all at once releases owner data and bumps `lumpGeneration`, so
 * cached entry references fetch again. The parameterised cases damage one field of a lump or
 * archive directory. Nothing may stay loaded afterwards, not even lumps before the damaged one.
 */
#include "tests/engine/lump_fixture.h"

#include "tests/support/gob_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/uni_builder.h"

#include "port/pointer_handle_map.h"

#include <cstring>
#include <functional>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using lumptest::bytesAt;
using lumptest::pattern;
using lumptest::texture;
using testsupport::GobBuilder;
using testsupport::LumpBuilder;
using testsupport::UniBuilder;

// Adds heap inspection to the lump fixture.
class LumpManagerTest : public lumptest::LumpTest {
protected:
    // The block heap holds nothing but free space.
    static bool heapEmpty() {
        // The block list is circular, so the walk starts and ends at `blockHeap.first`.
        BlockHeader* b = blockHeap.first;
        do {
            if (b->state == kBlockInUse) return false;
            b = b->next;
        } while (b != blockHeap.first);
        return true;
    }
    // Rounds up to a multiple of 8: 1001 gives 1008, 1008 stays 1008.
    static int32_t roundUp8(int32_t v) { return (v + 7) & ~7; }
};

LumpBuilder lumpOne() {
    LumpBuilder b;
    // The 1000-byte texture keeps 56 bytes, so this lump frees 944 rounded down to 896.
    b.add("a.tex", texture(944)).add("b.bin", pattern(300, 1));
    return b;
}
LumpBuilder lumpTwo() {
    LumpBuilder b;
    b.add("c.anm", pattern(72, 2))
        .add("d.vag", pattern(400, 3))
        .add("e.uni", UniBuilder().add("TwoText", "from two").build());
    return b;
}
LumpBuilder lumpThree() {
    LumpBuilder b;
    // The 2000-byte .vif is a model. Tests that keep 100 of it free 1792.
    b.add("f.vif", pattern(2000, 4)).add("g.bin", pattern(10, 5));
    return b;
}

// A lump file is opened once for its load: the open that learns its size is the one read.
TEST_F(LumpManagerTest, LumpFileIsOpenedOnceForItsLoad) {
    writeRes("once.lmp", lumpOne().build());
    // Closes are watched too: inotify merges an event into an identical one still unread.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch is added after the file is written, so it sees only the manager's opens and
    // closes.
    ASSERT_GE(inotify_add_watch(watch, (install->install() / "res" / "once.lmp").c_str(), IN_OPEN | IN_CLOSE), 0);
    ASSERT_NE(requireLump("once.lmp"), nullptr);
    int opens = 0;
    // Events are read in batches. Each one is `sizeof(inotify_event)` plus its name length long,
    // which is the stride of the inner loop.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
            if (reinterpret_cast<inotify_event*>(events + at)->mask & IN_OPEN) ++opens;
    close(watch);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(bytesAt(findLumpEntry(requireLump("once.lmp"), "b.bin").data(), 300), pattern(300, 1));
    EXPECT_EQ(readErrors(), 0);
}

TEST_F(LumpManagerTest, ArchiveOfThreeLumps) {
    // Lump three's model keeps 100 of its 2000 bytes.
    log.keepModelBytes = 100;
    GobBuilder gob;
    gob.add("one.lmp", lumpOne().build()).add("two.lmp", lumpTwo().build())
        .add("three.lmp", lumpThree().build());
    writeRes("level.gob", gob.build());
    loadGobArchive("level.gob");
    EXPECT_EQ(readErrors(), 0);
    ASSERT_EQ(loadedLumps.count, 3);
    const char* names[] = {"one.lmp", "two.lmp", "three.lmp"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(loadedLumps.rows[i].name, names[i]);
        EXPECT_EQ(loadedLumps.rows[i].level, 0);
    }
    // The archive is closed after its last lump, and no reopen is pending.
    EXPECT_EQ(archiveOpen, 0);
    EXPECT_EQ(archiveReopen, 0);

    // Hooks per extension; animations again in the second pass; the sound renamed.
    EXPECT_EQ(log.count("fixUpTexture:1000"), 1u);
    EXPECT_EQ(log.count("fixUpAnimation:72"), 1u);
    EXPECT_EQ(log.count("bindAnimationSounds:72"), 1u);
    EXPECT_EQ(log.count("registerSoundSample:d.wav"), 1u);
    EXPECT_EQ(log.count("fixUpModel:2000"), 1u);

    // Lump one: the texture keeps 56 bytes, the data after it moved down by 896, intact.
    uint8_t* one = loadedLumps.rows[0].data;
    EXPECT_EQ(bytesAt(findLumpEntry(one, "b.bin").data(), 300), pattern(300, 1));
    // b.bin sits 896 bytes lower than where the builder put it.
    EXPECT_EQ(findLumpEntry(one, "b.bin").data(), one + lumpOne().dataOffset("b.bin") - 896);
    int32_t oneSize = static_cast<int32_t>(lumpOne().build().size());
    // The kept size is what remains after the 896 freed bytes, plus the 256 bytes of slack.
    EXPECT_EQ(loadedLumps.rows[0].keptSize, oneSize - 896 + 256);
    // The block was trimmed to what the lump still uses.
    EXPECT_EQ(heapPayloadSize(one), roundUp8(oneSize - 896 + 256));

    // Lump three: the model kept 100 of 2000; 1900 rounds down to 1792.
    uint8_t* three = loadedLumps.rows[2].data;
    EXPECT_EQ(bytesAt(findLumpEntry(three, "g.bin").data(), 10), pattern(10, 5));
    int32_t threeSize = static_cast<int32_t>(lumpThree().build().size());
    EXPECT_EQ(loadedLumps.rows[2].keptSize, threeSize - 1792 + 256);

    // The sound's bytes were taken from the sound budget.
    EXPECT_EQ(loadedLumps.rows[1].soundMemory, 400);
    EXPECT_EQ(std::u16string(lookupText("TwoText")), u"from two");
    EXPECT_NE(requireLumpEntry("two.lmp", "d.wav"), nullptr);
    // The entry is found only under its new .wav name.
    EXPECT_EQ(requireLumpEntry("two.lmp", "d.vag"), nullptr);
}

TEST_F(LumpManagerTest, RequireLumpEntryLoadsALumpFile) {
    currentLanguage = kLanguageFrench;
    LumpBuilder b;
    b.add("m1.vif", pattern(100, 1))
        .add("m2.vif", pattern(100, 2))
        .add("ntsc_logo.tex", texture(100))
        .add("pal_logo.tex", texture(100))
        .add("shared.tex", texture(20)).addShared("shared2.tex")
        .add("txt.uni", UniBuilder().add("Hi", "hello").build())
        .add("txt_fr.uni", UniBuilder().add("Hi", "salut").build())
        .add("txt_ge.uni", UniBuilder().add("Hi", "hallo").build());
    writeRes("menu.lmp", b.build());
    uint8_t* data = requireLumpEntry("menu.lmp", "m2.vif");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bytesAt(data, 100), pattern(100, 2));
    EXPECT_EQ(readErrors(), 0);
    ASSERT_EQ(loadedLumps.count, 1);
    EXPECT_STREQ(loadedLumps.rows[0].name, "menu.lmp");
    uint8_t* lump = loadedLumps.rows[0].data;
    // With French selected, the English and German text tables and the PAL logo are gone, and
    // `logo.tex` remains.
    EXPECT_EQ(findLumpEntry(lump, "txt.uni"), LumpEntry());
    EXPECT_EQ(findLumpEntry(lump, "txt_ge.uni"), LumpEntry());
    EXPECT_TRUE(findLumpEntry(lump, "txt_fr.uni"));
    EXPECT_EQ(std::u16string(lookupText("Hi")), u"salut");
    EXPECT_EQ(findLumpEntry(lump, "pal_logo.tex"), LumpEntry());
    EXPECT_TRUE(findLumpEntry(lump, "logo.tex"));
    EXPECT_EQ(log.count("fixUpTexture"), 2u); // logo.tex and the shared texture once
    EXPECT_EQ(findLumpEntry(lump, "shared.tex").data(), findLumpEntry(lump, "shared2.tex").data());
    // The index counts matching entries from 0, so index 1 is the second .vif and index 2 finds
    // nothing.
    LumpEntry second = findLumpEntryByExt(lump, "vif", 1);
    EXPECT_STREQ(second.name(), "m2.vif");
    EXPECT_FALSE(findLumpEntryByExt(lump, "vif", 2));
    EXPECT_STREQ(findLumpEntryByExt(lump, "tex", 0).name(), "logo.tex");
    // Loaded once: asking again reads nothing.
    size_t calls = log.calls.size();
    // A second request on a loaded lump is answered from the table, with no new hook calls.
    EXPECT_EQ(requireLumpEntry("menu.lmp", "m1.vif"), findLumpEntry(lump, "m1.vif").data());
    EXPECT_EQ(log.calls.size(), calls);
    EXPECT_EQ(requireLumpEntry("menu.lmp", "none.vif"), nullptr);
    // An absent lump file gives null and no read error.
    EXPECT_EQ(requireLumpEntry("absent.lmp", "m1.vif"), nullptr);
    EXPECT_EQ(readErrors(), 0);
}

TEST_F(LumpManagerTest, StrippedPrefixesAreStillFound) {
    LumpBuilder b;
    b.add("bbb.tex", texture(0)).add("mmm.tex", texture(0)).add("ntsc_aaa.tex", texture(0));
    writeRes("t.lmp", b.build());
    uint8_t* lump = requireLump("t.lmp");
    ASSERT_NE(lump, nullptr);
    // Stripping "ntsc_" makes the third name sort before the others, so the lump is marked
    // unsorted. Lookups must still find every entry.
    EXPECT_TRUE(loadedLumps.rows[0].unsorted);
    EXPECT_STREQ(lumpEntryAt(lump, 2).name(), "aaa.tex"); // directory order kept
    EXPECT_TRUE(findLumpEntry(lump, "aaa.tex"));
    EXPECT_TRUE(findLumpEntry(lump, "bbb.tex"));
    EXPECT_TRUE(findLumpEntry(lump, "mmm.tex"));
    EXPECT_FALSE(findLumpEntry(lump, "ntsc_aaa.tex"));
    EXPECT_STREQ(findLumpEntryByExt(lump, "tex", 2).name(), "aaa.tex");
}

TEST_F(LumpManagerTest, FreeDownToALevelStopsAtTheFirstHigherRow) {
    // Levels go in table order. `freeLumpsDownTo(5)` walks back from the last row: l3 at level 0
    // goes, and l2 at level 10 stops the walk.
    const int8_t levels[] = {100, 5, 10, 0};
    for (int i = 0; i < 4; ++i) {
        std::string key = "Key" + std::to_string(i);
        LumpBuilder b;
        b.add("x.uni", UniBuilder().add(key, "text").build()).add("y.tex", texture(0));
        writeRes("l" + std::to_string(i) + ".lmp", b.build());
        ASSERT_NE(requireLump(("l" + std::to_string(i) + ".lmp").c_str()), nullptr);
        // The levels are set by hand after each load. Rows are appended in load order, so i is
        // also the row.
        loadedLumps.rows[i].level = levels[i];
    }
    LumpEntryRef survivor, gone;
    initLumpEntryRef(survivor, "l2.lmp", "y.tex");
    initLumpEntryRef(gone, "l3.lmp", "y.tex");
    // A fresh reference has generation -1 until it is first resolved.
    EXPECT_EQ(survivor.generation, -1);
    uint8_t* before = resolveLumpEntryRef(survivor);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(resolveLumpEntryRef(gone), nullptr);
    log.calls.clear();

    int32_t generation = lumpGeneration;
    freeLumpsDownTo(5);
    EXPECT_EQ(lumpGeneration, generation + 1);
    ASSERT_EQ(loadedLumps.count, 3);
    EXPECT_STREQ(loadedLumps.rows[2].name, "l2.lmp");
    // Freeing forgets the conversation lump, stops sounds at the level freed to, then releases
    // l3's one texture.
    EXPECT_EQ(log.calls, std::vector<std::string>({"forgetConversationLump", "stopAllSounds:5",
                                                    "releaseTexture"}));
    // A key whose table was freed comes back as "NF:" plus the key.
    EXPECT_EQ(std::u16string(lookupText("Key3")), u"NF:Key3");
    EXPECT_EQ(std::u16string(lookupText("Key2")), u"text");

    // The survivor re-fetches once and finds the same data.
    EXPECT_EQ(resolveLumpEntryRef(survivor), before);
    EXPECT_EQ(survivor.generation, lumpGeneration);
    // The other loads its lump again, once.
    log.calls.clear();
    // The freed lump is loaded again on the first resolve only. The second resolve hits the cache,
    // so the texture hook count stays at 1.
    EXPECT_NE(resolveLumpEntryRef(gone), nullptr);
    EXPECT_EQ(log.count("fixUpTexture"), 1u);
    EXPECT_NE(resolveLumpEntryRef(gone), nullptr);
    EXPECT_EQ(log.count("fixUpTexture"), 1u);
    EXPECT_EQ(loadedLumps.count, 4);

    // Raising to 50 leaves level 100 as it is and lifts the lower rows checked here to 50. Sound
    // memory levels are raised last.
    raiseLumpLevels(50);
    EXPECT_EQ(loadedLumps.rows[0].level, 100);
    EXPECT_EQ(loadedLumps.rows[1].level, 50);
    EXPECT_EQ(loadedLumps.rows[3].level, 50);
    EXPECT_EQ(log.calls.back(), "raiseSoundMemoryLevels:50");
}

// Unloading everything takes the permanent lumps too: their texts leave the table, their
// textures are released, the heap is empty and every cached reference looks again.
TEST_F(LumpManagerTest, UnloadAllTakesEveryLevel) {
    for (int i = 0; i < 2; ++i) {
        LumpBuilder b;
        b.add("x.uni", UniBuilder().add("Key" + std::to_string(i), "text").build()).add("y.tex", texture(0));
        writeRes("l" + std::to_string(i) + ".lmp", b.build());
        ASSERT_NE(requireLump(("l" + std::to_string(i) + ".lmp").c_str()), nullptr);
    }
    // Row 0 is marked permanent, which `unloadAllLumps` must free anyway.
    loadedLumps.rows[0].level = kLumpLevelPermanent;
    LumpEntryRef ref;
    initLumpEntryRef(ref, "l0.lmp", "y.tex");
    ASSERT_NE(resolveLumpEntryRef(ref), nullptr);
    log.calls.clear();
    const int32_t generation = lumpGeneration;

    unloadAllLumps();
    EXPECT_EQ(loadedLumps.count, 0);
    EXPECT_TRUE(heapEmpty());
    EXPECT_EQ(lumpGeneration, generation + 1);
    EXPECT_EQ(log.count("releaseTexture"), 2u);
    EXPECT_EQ(findText("Key0"), nullptr);
    EXPECT_EQ(findText("Key1"), nullptr);
    // The cached reference's generation no longer matches, so its next resolve looks again.
    EXPECT_NE(ref.generation, lumpGeneration);
}

TEST_F(LumpManagerTest, UnloadByData) {
    LumpBuilder b;
    b.add("x.tex", texture(0));
    writeRes("a.lmp", b.build());
    writeRes("b.lmp", b.build());
    uint8_t* a = requireLump("a.lmp");
    uint8_t* bl = requireLump("b.lmp");
    int local = 0;
    unloadLump(reinterpret_cast<uint8_t*>(&local)); // not a loaded lump: nothing happens
    EXPECT_EQ(loadedLumps.count, 2);
    unloadLump(a);
    ASSERT_EQ(loadedLumps.count, 1);
    EXPECT_EQ(loadedLumps.rows[0].data, bl);
    EXPECT_EQ(findLoadedLump("a.lmp"), nullptr);
    unloadLump(bl);
    EXPECT_TRUE(heapEmpty());
    // Unloading an unknown pointer, then both lumps, raises no assertion.
    EXPECT_EQ(asserts.count(), 0u);
}

// A lump asked for again while its own read is in flight is read once and listed once: the
// second ask waits for the read, which installs the lump, and finds it loaded.
TEST_F(LumpManagerTest, ALumpAskedForWhileItsReadIsInFlightIsInstalledOnce) {
    writeRes("twice.lmp", lumpOne().build());
    // `loadLumpFile` starts the read. The lump is installed only when polling finishes it.
    loadLumpFile("twice.lmp");
    ASSERT_EQ(findLoadedLump("twice.lmp"), nullptr); // only the poll installs it
    ASSERT_NE(pendingLump, nullptr);
    // The second request for the same name must not add a second row or a second read.
    loadLumpFile("twice.lmp");
    // Polls until the disc is idle, which installs the lump.
    while (discBusy())
        pollDisc(0);
    int rows = 0;
    for (int32_t i = 0; i < loadedLumps.count; ++i) rows += std::strcmp(loadedLumps.rows[i].name, "twice.lmp") == 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(log.count("fixUpTexture"), 1u);
    EXPECT_EQ(bytesAt(findLumpEntry(findLoadedLump("twice.lmp"), "b.bin").data(), 300), pattern(300, 1));
    EXPECT_EQ(readErrors(), 0);
}

// Unloading a lump from the bottom or the middle of the table takes its own registrations with
// its memory and leaves those of the lumps around it whole, whatever the sizes of its
// neighbours. Each lump has a field registered in its first and in its last data word.
TEST_F(LumpManagerTest, AnUnloadFromTheMiddleTakesItsOwnRegistrationsOnly) {
    // Three lumps. `unload` names the row that is removed.
    struct Case {
        const char* what;
        int32_t sizes[3];
        int unload; // row
    };
    const Case cases[] = {
        {"a small first lump before a large one", {200, 6000, 900}, 0},
        {"a large first lump before a small one", {6000, 200, 900}, 0},
        {"a small middle lump before a large one", {900, 200, 6000}, 1},
        {"a large middle lump before a small one", {900, 6000, 200}, 1},
    };
    PointerHandleMap& map = pointerHandleMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t fieldsBefore = map.fieldCount(), entriesBefore = map.size();
        // Static so the registered object addresses stay valid across cases until each case is
        // unloaded.
        static int objects[3][2];
        uint8_t* lumps[3];
        uint8_t* fields[3][2];
        for (int i = 0; i < 3; ++i) {
            const std::string name = "row" + std::to_string(i) + ".lmp";
            LumpBuilder b;
            b.add("a.bin", pattern(c.sizes[i], uint8_t(i + 1))).add("b.bin", pattern(64, 9));
            writeRes(name.c_str(), b.build());
            lumps[i] = requireLump(name.c_str());
            ASSERT_NE(lumps[i], nullptr);
            fields[i][0] = findLumpEntry(lumps[i], "a.bin").data();
            // b.bin is 64 bytes, so +60 is its last 4-byte word, the lump's last data word.
            fields[i][1] = findLumpEntry(lumps[i], "b.bin").data() + 60;
            for (int k = 0; k < 2; ++k) registerField(fields[i][k], &objects[i][k], HandleKind::SoundSample);
        }
        // Two fields in each of three lumps.
        ASSERT_EQ(map.fieldCount(), fieldsBefore + 6);
        unloadLump(lumps[c.unload]);
        // Only the unloaded lump's two fields and entries are gone.
        EXPECT_EQ(map.fieldCount(), fieldsBefore + 4);
        EXPECT_EQ(map.size(), entriesBefore + 4);
        for (int i = 0; i < 3; ++i) {
            if (i == c.unload) continue;
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(resolveHandle(fields[i][k], HandleKind::SoundSample), &objects[i][k])
                    << "row " << i << " field " << k;
        }
        // The unloaded lump's objects no longer map to any handle.
        for (int k = 0; k < 2; ++k) EXPECT_EQ(resolveHandle(PointerHandle(pointerHandleOf(&objects[c.unload][k]))), nullptr);
        // Each case ends with an empty map and heap, so the next case starts from the same counts.
        unloadAllLumps();
        EXPECT_EQ(map.fieldCount(), fieldsBefore);
        EXPECT_EQ(map.size(), entriesBefore);
        EXPECT_TRUE(heapEmpty());
    }
    EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(LumpManagerTest, TheEnvironmentTextureFallsBackToTheEffectsLump) {
    LumpBuilder fx;
    fx.add("envtex.tex", texture(0));
    writeRes("fx.lmp", fx.build());
    LumpBuilder level;
    level.add("water.etex", texture(0));
    writeRes("lvl.lmp", level.build());
    uint8_t* fxLump = requireLump("fx.lmp");
    uint8_t* lvl = requireLump("lvl.lmp");
    // A level's .etex becomes the environment texture. Unloading its lump falls back to fx.lmp's
    // envtex.tex.
    EXPECT_EQ(environmentTexture, findLumpEntry(lvl, "water.etex").data());
    unloadLump(lvl);
    EXPECT_EQ(environmentTexture, findLumpEntry(fxLump, "envtex.tex").data());
}

TEST_F(LumpManagerTest, The129thLumpIsRefused) {
    LumpBuilder b;
    b.add("x.bin", pattern(8, 1));
    auto bytes = b.build();
    // One file more than the table holds.
    for (int i = 0; i < kLoadedLumpCapacity + 1; ++i) writeRes("n" + std::to_string(i) + ".lmp", bytes);
    for (int i = 0; i < kLoadedLumpCapacity; ++i)
        ASSERT_NE(requireLump(("n" + std::to_string(i) + ".lmp").c_str()), nullptr) << i;
    EXPECT_EQ(asserts.count(), 0u);
    // The refused load must hand its block back. The free total is compared to show it.
    int32_t freeBefore = blockHeap.freeTotal;
    EXPECT_EQ(requireLump("n128.lmp"), nullptr);
    EXPECT_EQ(loadedLumps.count, kLoadedLumpCapacity);
    // A full table raises exactly one assertion and is not a read error.
    EXPECT_EQ(asserts.count(), 1u);
    EXPECT_EQ(blockHeap.freeTotal, freeBefore); // its block went back
    EXPECT_EQ(readErrors(), 0);
    freeLumpsDownTo(0);
    EXPECT_EQ(loadedLumps.count, 0);
    EXPECT_TRUE(heapEmpty());
}

TEST_F(LumpManagerTest, MissingFilesAndFullArchiveDirectories) {
    // An absent lump file starts no read and shows no error screen.
    loadLumpFile("absent.lmp");
    EXPECT_EQ(discBusy(), 0);
    EXPECT_EQ(requireLump("absent.lmp"), nullptr);
    EXPECT_EQ(readErrors(), 0);
    // An absent archive is a disk error and leaves no archive open.
    loadGobArchive("absent.gob");
    EXPECT_EQ(log.diskErrorScreens, 1);
    EXPECT_EQ(archiveOpen, 0);

    // All 51 rows in use: the directory ends with the last row, not past it.
    GobBuilder full;
    // 51 directory rows are all in use, with no padding after the last one. All 51 lumps load
    // without another error.
    full.fillDirectory().unpaddedEnd();
    writeRes("full.gob", full.build());
    loadGobArchive("full.gob");
    EXPECT_EQ(loadedLumps.count, 51);
    EXPECT_EQ(log.diskErrorScreens, 1);
}

TEST_F(LumpManagerTest, ALumpLargerThanTheHeapIsAReadError) {
    LumpBuilder b;
    // A pattern as large as the whole arena, plus the lump directory, cannot fit in the heap.
    b.add("big.bin", pattern(kArenaBytes, 1));
    writeRes("big.lmp", b.build());
    EXPECT_EQ(requireLump("big.lmp"), nullptr);
    EXPECT_EQ(log.diskErrorScreens, 1);
    EXPECT_NE(std::string(discErrorMessage).find("big.lmp"), std::string::npos);
    GobBuilder gob;
    gob.add("ok.lmp", lumpOne().build()).add("big.lmp", b.build());
    writeRes("big.gob", gob.build());
    loadGobArchive("big.gob");
    // Inside an archive, the oversized lump shows an error too, and ok.lmp, loaded before it, does
    // not stay.
    EXPECT_EQ(log.diskErrorScreens, 2);
    EXPECT_EQ(loadedLumps.count, 0);
    EXPECT_TRUE(heapEmpty());
}

// The disk error screen draws with its font and frame lumps, which may be the damaged ones: a
// lump asked for while the screen stands is not read, so the screen is not stacked on itself
// frame after frame (a damaged "font.lmp" once filled the command ring that way).
TEST_F(LumpManagerTest, NothingIsReadWhileTheDiskErrorScreenStands) {
    std::vector<uint8_t> damaged(5000, 0xEE);
    writeRes("font.lmp", damaged);
    writeRes("ok.lmp", lumpOne().build());
    // The hook stands in for the screen's frames, which ask for lumps while it is up.
    engineHooks.runDiskErrorScreen = [] {
        ++lumptest::hookLog->diskErrorScreens;
        // The screen's frames ask again for the damaged lump and for one not loaded yet.
        for (int frame = 0; frame < 3; ++frame) {
            // While the screen stands, both requests give null without a read, and the screen is
            // not run again.
            EXPECT_EQ(requireLump("font.lmp"), nullptr);
            EXPECT_EQ(requireLump("ok.lmp"), nullptr);
        }
    };
    EXPECT_EQ(requireLump("font.lmp"), nullptr);
    EXPECT_EQ(log.diskErrorScreens, 1);
    EXPECT_NE(std::string(discErrorMessage).find("font.lmp"), std::string::npos);
    // A test's screen comes back; reads go on after it.
    EXPECT_NE(requireLump("ok.lmp"), nullptr);
}

// Damaged lumps, alone and inside an archive.
struct LumpDamage {
    const char* what;
    std::function<void(LumpBuilder&)> damage;
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const LumpDamage& c, std::ostream* os) { *os << c.what; }

// Each damage is applied to one good lump, both as a file of its own and inside an archive between
// two good lumps.
class DamagedLumpTest : public LumpManagerTest, public ::testing::WithParamInterface<LumpDamage> {
protected:
    static LumpBuilder good() {
        LumpBuilder b;
        b.add("a.uni", UniBuilder().add("DamagedKey", "x").build())
            .add("b.tex", texture(100))
            .add("c.bin", pattern(200, 1))
            .add("d.anm", pattern(80, 2));
        return b;
    }
    // One read error and nothing left behind: no rows, no texts from the damaged lump or an
    // earlier one, an empty heap, no pending read, no open archive and an idle reader.
    void expectNothingLoaded() {
        EXPECT_EQ(readErrors(), 1);
        EXPECT_EQ(loadedLumps.count, 0);
        EXPECT_EQ(findText("DamagedKey"), nullptr);
        EXPECT_EQ(findText("FirstKey"), nullptr);
        EXPECT_TRUE(heapEmpty());
        EXPECT_EQ(pendingLump, nullptr);
        EXPECT_EQ(archiveOpen, 0);
        EXPECT_EQ(readState, kReadIdle);
    }
};

TEST_P(DamagedLumpTest, AsALumpFile) {
    LumpBuilder b = good();
    GetParam().damage(b);
    writeRes("bad.lmp", b.build());
    EXPECT_EQ(requireLump("bad.lmp"), nullptr);
    expectNothingLoaded();
    EXPECT_NE(std::string(discErrorMessage).find("bad.lmp"), std::string::npos) << discErrorMessage;
}

// first.lmp precedes the damaged lump. Its text and heap block must be gone too.
TEST_P(DamagedLumpTest, InsideAnArchive) {
    LumpBuilder b = good();
    GetParam().damage(b);
    LumpBuilder first;
    first.add("first.uni", UniBuilder().add("FirstKey", "y").build()).add("t.tex", texture(0));
    GobBuilder gob;
    gob.add("first.lmp", first.build()).add("bad.lmp", b.build()).add("last.lmp", good().build());
    writeRes("bad.gob", gob.build());
    loadGobArchive("bad.gob");
    expectNothingLoaded();
    EXPECT_NE(std::string(discErrorMessage).find("bad.lmp"), std::string::npos) << discErrorMessage;
}

// Each case breaks one rule. overlapping_data stretches a.uni into b.tex. short_texture is one
// byte under the 56-byte header. short_animation is one byte under 68. no_count leaves 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Knobs, DamagedLumpTest,
    ::testing::Values(
        LumpDamage{"count_past_end", [](LumpBuilder& b) { b.count(1000); }},
        LumpDamage{"negative_count", [](LumpBuilder& b) { b.count(-1); }},
        LumpDamage{"huge_count", [](LumpBuilder& b) { b.count(0x7FFFFFFF); }},
        LumpDamage{"offset_past_end", [](LumpBuilder& b) { b.offset("c.bin", 100000); }},
        LumpDamage{"negative_offset", [](LumpBuilder& b) { b.offset("c.bin", -8); }},
        LumpDamage{"offset_in_directory", [](LumpBuilder& b) { b.offset("c.bin", 8); }},
        LumpDamage{"negative_size", [](LumpBuilder& b) { b.size("c.bin", -1); }},
        LumpDamage{"size_past_end", [](LumpBuilder& b) { b.size("c.bin", 5000); }},
        LumpDamage{"overlapping_data", [](LumpBuilder& b) { b.size("a.uni", 100); }},
        LumpDamage{"unterminated_name", [](LumpBuilder& b) { b.unterminatedName("b.tex"); }},
        LumpDamage{"short_texture", [](LumpBuilder& b) { b.size("b.tex", 55); }},
        LumpDamage{"short_animation", [](LumpBuilder& b) { b.size("d.anm", 67); }},
        LumpDamage{"truncated", [](LumpBuilder& b) { b.truncate(100); }},
        LumpDamage{"no_count", [](LumpBuilder& b) { b.truncate(3); }}),
    [](const auto& info) { return std::string(info.param.what); });

// Damaged archive directories.
struct GobDamage {
    const char* what;
    std::function<void(GobBuilder&)> damage;
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const GobDamage& c, std::ostream* os) { *os << c.what; }

// Damage to the archive's directory or to its file length, applied to a two-lump archive.
class DamagedGobTest : public LumpManagerTest, public ::testing::WithParamInterface<GobDamage> {};

TEST_P(DamagedGobTest, NothingLoads) {
    GobBuilder gob;
    gob.add("one.lmp", lumpOne().build()).add("two.lmp", lumpTwo().build());
    GetParam().damage(gob);
    writeRes("bad.gob", gob.build());
    loadGobArchive("bad.gob");
    // One read error, with neither lump kept, even one read before the damage was found.
    EXPECT_EQ(readErrors(), 1);
    EXPECT_EQ(loadedLumps.count, 0);
    EXPECT_TRUE(heapEmpty());
    EXPECT_EQ(archiveOpen, 0);
    EXPECT_EQ(findText("TwoText"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Knobs, DamagedGobTest,
    ::testing::Values(GobDamage{"size_past_end", [](GobBuilder& g) { g.size(1, 1 << 20); }},
                      GobDamage{"negative_size", [](GobBuilder& g) { g.size(0, -5); }},
                      GobDamage{"unterminated_name", [](GobBuilder& g) { g.unterminatedName(1); }},
                      GobDamage{"short_directory", [](GobBuilder& g) { g.truncate(1000); }},
                      GobDamage{"cut_inside_a_lump", [](GobBuilder& g) { g.truncate(2048 + 2048 + 100); }},
                      GobDamage{"empty_file", [](GobBuilder& g) { g.truncate(0); }}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
