/*
 * registerSoundSample takes a named WAV item, turns the name's .wav into .vag in place, writes the
 * row index and the duration over the item's first 8 bytes, and records rate, data length in bytes
 * and a pointer 44 bytes into the item. findSoundSample matches names without regard to case, and
 * soundSampleIndex maps an item back to its row. The Registry fixture keeps names and items in
 * deques, whose elements stay at the same address as more are added, so the rows can point into
 * them. The cases cover halving of fast 16-bit data, damaged headers, capacity, level trimming and
 * the removal of rows by forgetSoundSamplesIn.
 */
#include "audio/sound_registry.h"
#include "kot/system/bytes.h"
#include "tests/support/wave_item_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

using testsupport::buildWaveItem;
using testsupport::WaveItemDesc;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override { clearSoundRegistry(); }
    void TearDown() override { clearSoundRegistry(); }
    // The size argument defaults to the whole item; a smaller value presents an entry cut short
    // inside the item.
    int32_t add(const std::string& name, std::vector<uint8_t> item, size_t size = SIZE_MAX) {
        names.emplace_back(name.begin(), name.end());
        names.back().push_back('\0');
        items.push_back(std::move(item));
        return registerSoundSample(names.back().data(), items.back().data(),
                                   size == SIZE_MAX ? items.back().size() : size);
    }
    uint8_t* lastItem() { return items.back().data(); }
    const char* lastName() { return names.back().data(); }
    std::deque<std::vector<char>> names;
    std::deque<std::vector<uint8_t>> items;
};

WaveItemDesc desc16(uint32_t rate, std::vector<uint8_t> data, uint16_t channels = 1) {
    WaveItemDesc s;
    s.rate = rate;
    s.channels = channels;
    s.data = std::move(data);
    return s;
}

// Writes each sample little-endian, low byte first.
std::vector<uint8_t> samples16(std::initializer_list<int16_t> v) {
    std::vector<uint8_t> out;
    for (int16_t s : v) {
        out.push_back(uint8_t(s));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

} // namespace

TEST_F(Registry, RegisteredItemCarriesIndexAndDuration) {
    // 44100 bytes of 16-bit mono at 22050 Hz is one second; the second item's 22050 bytes are 0.5
    // s, and its row length counts bytes, 22050, not samples. Both registrations return 0.
    EXPECT_EQ(add("first.wav", buildWaveItem(desc16(22050, std::vector<uint8_t>(44100, 0)))), 0);
    EXPECT_EQ(add("Door_Open.wav", buildWaveItem(desc16(22050, std::vector<uint8_t>(11025 * 2, 0)))), 0);
    ASSERT_EQ(soundRegistry.count, 2);
    EXPECT_STREQ(lastName(), "Door_Open.vag");
    EXPECT_EQ(KOT::loadU32LE(lastItem()), 1u);
    EXPECT_FLOAT_EQ(KOT::loadF32LE(lastItem() + 4), 0.5f);
    EXPECT_EQ(soundRegistry.rate[1], 22050);
    EXPECT_EQ(soundRegistry.length[1], 22050);
    EXPECT_EQ(soundRegistry.data[1], lastItem() + 44);
    EXPECT_EQ(findSoundSample("door_open.VAG"), lastItem());
    EXPECT_EQ(findSoundSample("door_open.wav"), nullptr);
    EXPECT_EQ(soundSampleIndex(lastItem()), 1);
    EXPECT_EQ(soundMemoryLeft(), 0x200000);
}

TEST_F(Registry, SilentAndDuplicateNamesAreNotRegistered) {
    auto item = buildWaveItem(desc16(22050, std::vector<uint8_t>(200, 0)));
    // The menu_silent name is refused with result 1 and no row; a name already registered, in any
    // case and with either extension, returns 64 and adds no row.
    EXPECT_EQ(add("menu_silent.wav", item), 1);
    EXPECT_EQ(soundRegistry.count, 0);
    EXPECT_EQ(add("hit.wav", item), 0);
    EXPECT_EQ(add("HIT.vag", item), 64);
    EXPECT_EQ(soundRegistry.count, 1);
    // The duplicate keeps its header: its first bytes still read "RIFF", no valid index.
    EXPECT_EQ(std::memcmp(lastItem(), "RIFF", 4), 0);
    EXPECT_EQ(soundSampleIndex(lastItem()), -1);
}

TEST_F(Registry, FastSixteenBitSamplesAreHalvedInPlace) {
    auto item = buildWaveItem(desc16(44100, samples16({100, 201, -7, -8, 32767, 32767, -32768, -32767, 5, 6})));
    item.resize(item.size() + 64);  // lump padding after the data
    // At 44100 Hz each pair of 16-bit samples becomes their mean truncated toward zero: (100 +
    // 201) / 2 = 150.5 gives 150, (-7 + -8) / 2 = -7.5 gives -7. The rate becomes 22050 and the 20
    // data bytes become 10; the result is those 10 bytes plus 64.
    EXPECT_EQ(add("fast.wav", item), 10 + 64);
    EXPECT_EQ(soundRegistry.rate[0], 22050);
    EXPECT_EQ(soundRegistry.length[0], 10);
    const uint8_t* d = soundRegistry.data[0];
    const int16_t want[] = {150, -7, 32767, -32767, 5};  // means truncated toward zero
    for (int i = 0; i < 5; ++i) EXPECT_EQ(int16_t(KOT::loadU16LE(d + 2 * i)), want[i]) << i;
    // The duration is that of the header as stored.
    EXPECT_FLOAT_EQ(KOT::loadF32LE(lastItem() + 4), 20.0f / 88200.0f);

    WaveItemDesc eight;
    eight.rate = 44100;
    eight.bits = 8;
    eight.data = std::vector<uint8_t>(100, 128);
    // Eight-bit data at 44100 Hz, and 16-bit data at 30000 Hz, keep their rate and length.
    EXPECT_EQ(add("eight.wav", buildWaveItem(eight)), 0);
    EXPECT_EQ(soundRegistry.rate[1], 44100);
    EXPECT_EQ(soundRegistry.length[1], 100);

    EXPECT_EQ(add("slow.wav", buildWaveItem(desc16(30000, std::vector<uint8_t>(100, 0)))), 0);
    EXPECT_EQ(soundRegistry.rate[2], 30000);
}

TEST_F(Registry, StereoHalvingAveragesEachChannel) {
    auto item = buildWaveItem(desc16(48000, samples16({10, -10, 20, -20, 30, -30, 41, -41}), 2));
    // Stereo frames are averaged channel by channel: (10, -10) and (20, -20) give (15, -15); (30,
    // -30) and (41, -41) give (35, -35), since 35.5 truncates. The result 8 + 64 = 72 is cut to
    // the 60-byte entry, 44 header bytes plus 16 data bytes.
    EXPECT_EQ(add("stereo.wav", item), 60);  // 8 + 64 bytes, but no more than the entry
    EXPECT_EQ(soundRegistry.length[0], 8);
    const uint8_t* d = soundRegistry.data[0];
    const int16_t want[] = {15, -15, 35, -35};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(int16_t(KOT::loadU16LE(d + 2 * i)), want[i]) << i;
}

TEST_F(Registry, DamagedItemsAreRefusedOrClamped) {
    struct Case {
        const char* what;
        std::vector<uint8_t> item;
        size_t size;
        int32_t result;
        int32_t count;
        int32_t length;
    };
    auto header = buildWaveItem(desc16(22050, {}));
    WaveItemDesc zeroRate = desc16(0, std::vector<uint8_t>(10, 0));
    WaveItemDesc zeroByteRate = desc16(22050, std::vector<uint8_t>(10, 0));
    zeroByteRate.byteRate = 0;
    WaveItemDesc longData = desc16(22050, std::vector<uint8_t>(100, 0));
    longData.dataSize = 1000000;
    WaveItemDesc oddData = desc16(22050, std::vector<uint8_t>(7, 0), 2);
    // Under 44 bytes, a zero rate or a zero byte rate adds no row. A data size past the entry is
    // clamped to the 100 bytes present; an entry ending 51 bytes into the data gives 50, a whole
    // number of 2-byte frames; 7 stereo bytes give 4, whole 4-byte frames; a bare header registers
    // with length 0.
    Case cases[] = {
        {"43 bytes", header, 43, 0, 0, 0},
        {"rate 0", buildWaveItem(zeroRate), SIZE_MAX, 0, 0, 0},
        {"byte rate 0", buildWaveItem(zeroByteRate), SIZE_MAX, 0, 0, 0},
        {"data past the entry", buildWaveItem(longData), SIZE_MAX, 0, 1, 100},
        {"entry cut inside the data", buildWaveItem(longData), 44 + 51, 0, 1, 50},
        {"part of a frame", buildWaveItem(oddData), SIZE_MAX, 0, 1, 4},
        {"header only", header, SIZE_MAX, 0, 1, 0},
    };
    for (auto& c : cases) {
        clearSoundRegistry();
        EXPECT_EQ(add("x.wav", c.item, c.size), c.result) << c.what;
        EXPECT_EQ(soundRegistry.count, c.count) << c.what;
        if (c.count) {
            EXPECT_EQ(soundRegistry.length[0], c.length) << c.what;
        }
    }
}

TEST_F(Registry, AFullRegistryRefusesMore) {
    auto item = buildWaveItem(desc16(22050, std::vector<uint8_t>(4, 0)));
    for (int i = 0; i < kSoundRegistryCapacity; ++i)
        ASSERT_EQ(add("s" + std::to_string(i) + ".wav", item), 0);
    // With the registry full the call still returns 0, yet no row is added, the name is not found
    // and the item maps to no index.
    EXPECT_EQ(add("one_more.wav", item), 0);
    EXPECT_EQ(soundRegistry.count, kSoundRegistryCapacity);
    EXPECT_EQ(findSoundSample("one_more.vag"), nullptr);
    EXPECT_EQ(soundSampleIndex(lastItem()), -1);
}

TEST_F(Registry, BurningLoopAndLevelTrim) {
    auto item = buildWaveItem(desc16(22050, std::vector<uint8_t>(4, 0)));
    add("a.wav", item);
    add("fire_burningloop.wav", item);
    add("c.wav", item);
    // The row whose name ends in _burningloop becomes burningLoopIndex, here row 1 of three.
    EXPECT_EQ(burningLoopIndex, 1);
    raiseSoundRegistryLevels(10);  // rows a, burningloop, c at 10
    add("d.wav", item);            // level 0
    raiseSoundRegistryLevels(5);   // d at 5
    add("e.wav", item);            // level 0
    // raiseSoundRegistryLevels lifts only the rows still at level 0, and trimSoundRegistry(k)
    // removes the rows at level k or lower: trimming at 5 takes d (5) and e (0), and trimming at
    // 10 takes the rest, which clears burningLoopIndex to -1.
    trimSoundRegistry(5);
    EXPECT_EQ(soundRegistry.count, 3);
    EXPECT_EQ(findSoundSample("d.vag"), nullptr);
    EXPECT_NE(findSoundSample("c.vag"), nullptr);
    trimSoundRegistry(10);
    EXPECT_EQ(soundRegistry.count, 0);
    EXPECT_EQ(burningLoopIndex, -1);
}

// Memory given back takes the rows whose items lie in it, from anywhere in the registry: the
// rows after move down, each item holding its new index, the burning loop index follows its row
// (or falls back on the burning loop registered before it), and a name that left registers
// anew.
TEST_F(Registry, RowsInMemoryGivenBackLeaveAndTheRestAreRenumbered) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<size_t> givenBack;
        int32_t burning;
        // Only the first row given back in a case is looked up by its name buffer; later ones
        // always go by their item.
        bool byName = false; // the first row given back goes by its name's memory
    };
    const Case cases[] = {
        {"a middle row", {"a", "b", "c", "d"}, {1}, -1},
        {"the first and a middle row", {"a", "b", "c", "d"}, {0, 2}, -1},
        {"a row before the burning loop", {"a", "b", "x_burningloop"}, {0}, 1},
        {"the burning loop after an earlier one", {"a", "x_burningloop", "c", "y_burningloop"}, {3}, 1},
        {"the only burning loop", {"x_burningloop", "b"}, {0}, -1},
        {"every row", {"a", "b"}, {0, 1}, -1},
        {"a middle row by its name", {"a", "b", "c"}, {1}, -1, true},
    };
    auto item = buildWaveItem(desc16(22050, std::vector<uint8_t>(4, 0)));
    for (const Case& c : cases) {
        // Each case starts from an empty registry and empty deques, so names[i] and items[i] line
        // up with registration order i.
        clearSoundRegistry();
        items.clear();
        names.clear();
        for (const std::string& n : c.names) ASSERT_EQ(add(n + ".wav", item), 0) << c.what;
        for (size_t i : c.givenBack) {
            // A row goes with its name's memory as with its item's.
            const bool byName = c.byName && i == c.givenBack.front();
            // Each call must remove exactly one row, whether the memory given holds the row's name
            // or its item.
            EXPECT_EQ(byName ? forgetSoundSamplesIn(reinterpret_cast<const uint8_t*>(names[i].data()), names[i].size())
                             : forgetSoundSamplesIn(items[i].data(), items[i].size()),
                      1)
                << c.what;
        }
        EXPECT_EQ(soundRegistry.count, int32_t(c.names.size() - c.givenBack.size())) << c.what;
        int32_t row = 0;
        // The rows kept must be numbered 0, 1, 2 in their old order: each item's first 4 bytes,
        // soundSampleIndex and the data pointer 44 bytes in all agree on the new row.
        for (size_t i = 0; i < c.names.size(); ++i) {
            const std::string name = c.names[i] + ".vag";
            if (std::find(c.givenBack.begin(), c.givenBack.end(), i) != c.givenBack.end()) {
                EXPECT_EQ(findSoundSample(name.c_str()), nullptr) << c.what << ": " << name;
                continue;
            }
            EXPECT_EQ(findSoundSample(name.c_str()), items[i].data()) << c.what << ": " << name;
            EXPECT_EQ(KOT::loadU32LE(items[i].data()), uint32_t(row)) << c.what << ": " << name;
            EXPECT_EQ(soundSampleIndex(items[i].data()), row) << c.what << ": " << name;
            EXPECT_EQ(soundRegistry.data[row], items[i].data() + 44) << c.what << ": " << name;
            ++row;
        }
        // For example, with a, x_burningloop, c, y_burningloop, giving back row 3 leaves the index
        // on x at 1; giving back row 0 before x_burningloop at 2 moves the index to 1.
        EXPECT_EQ(burningLoopIndex, c.burning) << c.what;
        // Memory holding no row changes nothing.
        EXPECT_EQ(forgetSoundSamplesIn(item.data(), item.size()), 0) << c.what;
        EXPECT_EQ(soundRegistry.count, row) << c.what;
        const std::string back = c.names[c.givenBack.front()] + ".wav";
        // The first name given back registers again and takes the next row, equal to the count of
        // rows kept.
        EXPECT_EQ(add(back, item), 0) << c.what << ": registered anew";
        EXPECT_EQ(soundRegistry.count, row + 1) << c.what;
        EXPECT_EQ(soundSampleIndex(lastItem()), row) << c.what;
    }
}
