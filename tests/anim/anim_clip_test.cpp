/*
 * Checks the clip loader's sound side: the semitone pitch table, fixUpAnimation turning file
 * offsets into offsets relative to their own fields, damaged name and event tables being dropped,
 * binding sound names to registered samples by clip version, and the end time of a clip's sounds.
 * The fixture clears the sound registry before and after each test and registers silent wave items
 * built in memory. Names and items are kept in deques because adding to a deque's end leaves
 * earlier elements where they are, so the pointers handed to registerSoundSample stay valid.
 */
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/wave_item_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

using testsupport::AnmCueDesc;
using testsupport::AnmSoundEventDesc;
using testsupport::buildAnmCue;

namespace {

// Reads the little-endian 32-bit word at a byte offset of the buffer.
int32_t i32(const std::vector<uint8_t>& b, size_t at) { return int32_t(KOT::loadU32LE(b.data() + at)); }

class AnimClip : public ::testing::Test {
protected:
    void SetUp() override {
        clearSoundRegistry();
        buildSemitoneTable();
    }
    void TearDown() override { clearSoundRegistry(); }
    // Registers a silent sample of two zero bytes per frame at 22050 Hz (0.5 s gives 22050 bytes)
    // and returns its bytes, which a bound name's handle must resolve to.
    uint8_t* sample(const std::string& name, double seconds) {
        names.emplace_back(name.begin(), name.end());
        names.back().push_back('\0');
        testsupport::WaveItemDesc s;
        s.rate = 22050;
        s.data = std::vector<uint8_t>(size_t(seconds * 22050) * 2, 0);
        items.push_back(testsupport::buildWaveItem(s));
        registerSoundSample(names.back().data(), items.back().data(), items.back().size());
        return items.back().data();
    }
    std::deque<std::vector<char>> names;
    std::deque<std::vector<uint8_t>> items;
};

} // namespace

// Index 64 is pitch 1.0 and each step is a factor of 1.0594631: twelve up (76) doubles, twelve
// down (52) halves, and 70 is six steps up.
TEST(SemitoneTable, StepsAreSemitones) {
    buildSemitoneTable();
    EXPECT_FLOAT_EQ(semitoneTable[64], 1.0f);
    EXPECT_NEAR(semitoneTable[76], 2.0f, 1e-4);
    EXPECT_NEAR(semitoneTable[52], 0.5f, 1e-4);
    EXPECT_NEAR(semitoneTable[70], std::pow(1.0594631, 6), 1e-6);
}

// Each offset word ends up as its file value minus its own position; a file value of 100 at byte
// 52 becomes 48.
TEST_F(AnimClip, FixUpMakesOffsetsRelativeToTheirFields) {
    AnmCueDesc desc;
    desc.names = {"a.vag", "bb.vag"};
    desc.events = {{0, 0}, {10, 1}};
    auto clip = buildAnmCue(desc);
    const auto file = clip;
    ASSERT_TRUE(fixUpAnimation(clip.data(), clip.size()));
    EXPECT_EQ(i32(clip, 8), i32(file, 8) - 8);
    EXPECT_EQ(i32(clip, 12), i32(file, 12) - 12);
    EXPECT_EQ(i32(clip, 16), i32(file, 16) - 16);
    EXPECT_EQ(i32(clip, 52), i32(file, 52) - 52);
    EXPECT_EQ(i32(clip, 56), i32(file, 56) - 56);
    // The name rows lie at the file offset in word 52; each row's name offset is made relative to
    // its own field, and the word after the two rows is 0.
    const size_t rows = size_t(i32(file, 52));
    EXPECT_EQ(i32(clip, rows), i32(file, rows) - int32_t(rows));
    EXPECT_EQ(i32(clip, rows + 8), i32(file, rows + 8) - int32_t(rows + 8));
    EXPECT_EQ(i32(clip, rows + 16), 0);
    EXPECT_EQ(anmSoundNameCount(clip.data()), 2);
    const uint8_t* names = anmSoundNames(clip.data());
    // The second row's name offset is taken from byte 8 of the rows, its own field, which is how
    // "bb.vag" is found.
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 8 + i32(clip, rows + 8)), "bb.vag");
    EXPECT_EQ(anmEventTime(anmEvent(anmSoundEvents(clip.data()), 1)), 10);
}

// In every case fix-up still succeeds; a damaged table alone reads as null and the other table
// survives, except where both start inside the header. Binding then runs on each clip, dropped
// tables included.
TEST_F(AnimClip, DamagedSoundTablesAreDropped) {
    struct Case {
        const char* what;
        AnmCueDesc desc;
        bool names;
        bool events;
    };
    AnmCueDesc base;
    base.names = {"a.vag"};
    base.events = {{0, 0}};
    auto with = [&](auto change) {
        AnmCueDesc s = base;
        change(s);
        return s;
    };
    Case cases[] = {
        {"sound", base, true, true},
        {"name table past the end", with([](AnmCueDesc& s) { s.nameTableOffset = 100000; }), false, true},
        {"negative name table", with([](AnmCueDesc& s) { s.nameTableOffset = -4; }), false, true},
        {"name past the end", with([](AnmCueDesc& s) { s.nameOffsetOverride = {{0, 5000}}; }), false, true},
        {"negative name", with([](AnmCueDesc& s) { s.nameOffsetOverride = {{0, -1}}; }), false, true},
        {"unterminated name", with([](AnmCueDesc& s) { s.unterminatedLastName = true; }), false, true},
        {"no end row", with([](AnmCueDesc& s) { s.endEventTable = false; }), true, false},
        {"event table past the end", with([](AnmCueDesc& s) { s.eventTableOffset = 1 << 30; }), true, false},
        {"event table in the last bytes", with([](AnmCueDesc& s) { s.eventTableOffset = 70; }), true, false},
        {"tables inside the header", with([](AnmCueDesc& s) { s.nameTableOffset = 48; s.eventTableOffset = 20; }), false, false},
        // the second name row starts where the event table does: binding would overwrite it
        {"rows over the events", with([](AnmCueDesc& s) { s.eventTableOffset = 68 + 8; }), true, false},
        // a name inside the rows would be cut by the handle binding writes
        {"name over the rows", with([](AnmCueDesc& s) { s.nameOffsetOverride = {{0, 68 + 4}}; }), false, true},
        {"name over the events", with([](AnmCueDesc& s) { s.nameOffsetOverride = {{0, 68 + 16 + 8}}; }), false, true},
    };
    for (auto& c : cases) {
        auto clip = buildAnmCue(c.desc);
        ASSERT_TRUE(fixUpAnimation(clip.data(), clip.size())) << c.what;
        EXPECT_EQ(anmSoundNames(clip.data()) != nullptr, c.names) << c.what;
        EXPECT_EQ(anmSoundEvents(clip.data()) != nullptr, c.events) << c.what;
        bindAnimationSounds(clip.data(), clip.size());
    }
    // One byte shorter than the 68-byte header the offsets above assume: fix-up refuses it, and
    // binding is still called on it.
    std::vector<uint8_t> tiny(67, 0);
    EXPECT_FALSE(fixUpAnimation(tiny.data(), tiny.size()));
    bindAnimationSounds(tiny.data(), tiny.size());
}

// Each case gives the version, the number of names, the event's raw index, the index expected
// after binding and the pitch expected after it.
TEST_F(AnimClip, BindingResolvesNamesAndNormalisesEventsByVersion) {
    const uint8_t* a = sample("a.vag", 0.5);
    sample("b.vag", 1.0);
    struct Case {
        uint8_t version;
        size_t names;
        int16_t index;
        int16_t boundIndex;
        int8_t pitchAfter;
    } cases[] = {
        {0, 2, 5, 0, 0},  {1, 2, 5, 0, 3},  {2, 2, 5, -1, 3},  {1, 0, 5, -1, 3},
        {1, 2, -3, 0, 3}, {2, 2, -2, -2, 3}, {2, 2, 1, 1, 3},  {0, 2, -1, -1, 0},
    };
    // Version 2 keeps a valid index or a negative one and turns the out-of-range 5 into -1; with
    // names, versions 0 and 1 turn 5 and -3 into 0; with no names the result is -1.
    for (auto c : cases) {
        AnmCueDesc desc;
        desc.version = c.version;
        desc.names = std::vector<std::string>{"A.VAG", "missing.vag"};
        desc.names.resize(c.names);
        desc.forceNameTable = true;
        AnmSoundEventDesc e;
        e.sound = c.index;
        e.pitch = 3;
        e.delay = 9;
        desc.events = {e};
        auto clip = buildAnmCue(desc);
        fixUpAnimation(clip.data(), clip.size());
        bindAnimationSounds(clip.data(), clip.size());
        const uint8_t* ev = anmSoundEvents(clip.data());
        EXPECT_EQ(int16_t(KOT::loadU16LE(ev + 4)), c.boundIndex)
            << "version " << int(c.version) << " index " << c.index;
        EXPECT_EQ(int8_t(ev[10]), c.pitchAfter) << "version " << int(c.version);
        // Byte 14 holds the delay of 9; version 0 clears it along with the pitch at byte 10.
        EXPECT_EQ(int8_t(ev[14]), c.version == 0 ? 0 : 9);
        if (c.names) {
            const uint8_t* names = anmSoundNames(clip.data());
            // "A.VAG" binds to the sample registered as "a.vag", so the lookup ignores case; the
            // absent name's handle field is left 0.
            EXPECT_EQ(resolveHandle(KOT::loadU32LE(names + 4)), a);
            EXPECT_EQ(KOT::loadU32LE(names + 12), 0u);  // not found: no handle
        }
    }
}

TEST_F(AnimClip, SoundEndCoversTheLongestSample) {
    sample("short.vag", 0.25);
    sample("long.vag", 1.5);
    AnmCueDesc desc;
    desc.names = {"short.vag", "long.vag", "absent.vag"};
    desc.events = {{0, 1}, {60, 0}, {90, 2}, {100, -1}};
    auto clip = buildAnmCue(desc);
    fixUpAnimation(clip.data(), clip.size());
    bindAnimationSounds(clip.data(), clip.size());
    // 1.5 s after 0 is 90 frames; the event at 100 wins, in seconds: 100 / 60 x 60 truncates to 99
    EXPECT_EQ(anmSoundEnd(clip.data()), 99);
    // The long sample starts at frame 30 and lasts 90 frames, giving an end of 120.
    desc.events = {{30, 1}};
    clip = buildAnmCue(desc);
    fixUpAnimation(clip.data(), clip.size());
    bindAnimationSounds(clip.data(), clip.size());
    EXPECT_EQ(anmSoundEnd(clip.data()), 120);
}
