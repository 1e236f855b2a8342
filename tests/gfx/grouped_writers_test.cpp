// The device's writers of several commands in a row write, under their one reservation, the
// very words the writers of each command write one by one.
#include "gfx/command_ring.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "tests/support/collecting_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

namespace {

using testsupport::CollectingDevice;

// Clears the device, runs one writer and returns the words from ringStart up to the write
// position. The comparison is only valid if clear puts the write position back at ringStart.
std::vector<uint32_t> wordsOf(CollectingDevice& device, const std::function<void()>& write) {
    device.clear();
    write();
    const uint32_t* start = device.ring.ringStart;
    const uint32_t* end = device.ring.writePos.load();
    return std::vector<uint32_t>(start, end);
}

// A grouped writer paired with the single writers whose words it must reproduce.
struct GroupCase {
    const char* name;
    std::function<void()> grouped, single;
};

// Each case's grouped and single writers run on the same collecting device, and their word
// sequences must be equal. The zero-count cases must also match, whether that means writing
// nothing at all or a command carrying a count of zero.
TEST(GroupedWriters, WriteTheWordsOfTheSingleWriters) {
    CollectingDevice device;
    int texture = 0;
    const void* deviceTexture = &texture;
    const StateValue stageStates[] = {{4, 2}, {3, 2}, {0, 3}, {1, 3}};
    const StateValue renderStates[] = {{kRsDepthFunc, 0x203}, {61, 64}, {60, 1}};
    float constants[4 * 5];
    // Every constant is distinct (0.5, 1.5, 2.5 and so on), so copying the wrong float or copying
    // in the wrong order changes the words.
    for (size_t i = 0; i < std::size(constants); ++i) constants[i] = 0.5f + float(i);
    // The vertex constant command reserved and written a word at a time.
    auto wordByWordConstants = [&](uint32_t first, uint32_t count) {
        CommandRing& ring = device.ring;
        // The command is reserved at 2 words plus the block words for count * 16 bytes, one
        // four-float constant per count; for example, 5 constants give an 80-byte payload. It is
        // then written as the first register, the payload, and the count, in that order.
        uint32_t* header =
            reserveCommand(ring, CmdSetVertexShaderConstants, 2 + blockWords(count * 16));
        putWord(ring, first);
        writeCommandBytes(ring, constants, count * 16);
        putWord(ring, count);
        commitCommand(ring, header);
    };
    const GroupCase cases[] = {
        {"texture and palette", [&] { setStageTextureAndPalette(2, deviceTexture, nullptr); },
         [&] {
             setStageDeviceTexture(2, deviceTexture);
             setPalette(2, nullptr);
         }},
        {"image and its samplers",
         [&] { setStageImageAndStates(3, deviceTexture, nullptr, stageStates, 2); },
         [&] {
             setStageTextureAndPalette(3, deviceTexture, nullptr);
             setTextureStageStates(3, stageStates, 2);
         }},
        {"stage states", [&] { setTextureStageStates(1, stageStates, 4); },
         [&] {
             for (const StateValue& s : stageStates) setTextureStageState(1, s.state, s.value);
         }},
        {"no stage states", [&] { setTextureStageStates(1, stageStates, 0); }, [] {}},
        {"states and indexed draw",
         [&] { drawIndexedWithStates(renderStates, 3, 6, 120, 0x40); },
         [&] {
             for (const StateValue& s : renderStates) recordRenderState(s.state, s.value);
             drawIndexed(6, 120, 0x40);
         }},
        {"indexed draw alone", [&] { drawIndexedWithStates(renderStates, 0, 6, 12, 0); },
         [] { drawIndexed(6, 12, 0); }},
        {"states and array draw", [&] { drawArraysWithStates(renderStates, 2, 1, 10, 30); },
         [&] {
             recordRenderState(renderStates[0].state, renderStates[0].value);
             recordRenderState(renderStates[1].state, renderStates[1].value);
             drawArrays(1, 10, 30);
         }},
        {"vertex constants", [&] { setVertexShaderConstants(9, constants, 5); },
         [&] { wordByWordConstants(9, 5); }},
        {"one vertex constant and states with it",
         [&] {
             setVertexShaderConstants(190, constants, 1);
             drawArraysWithStates(renderStates, 3, 5, 0, 3);
         },
         [&] {
             wordByWordConstants(190, 1);
             for (const StateValue& s : renderStates) recordRenderState(s.state, s.value);
             drawArrays(5, 0, 3);
         }},
        {"no vertex constants", [&] { setVertexShaderConstants(3, constants, 0); },
         [&] { wordByWordConstants(3, 0); }},
    };
    for (const GroupCase& c : cases) {
        const std::vector<uint32_t> grouped = wordsOf(device, c.grouped);
        EXPECT_EQ(grouped, wordsOf(device, c.single)) << c.name;
    }
    // payloadMismatches must still be 0 after every case has run.
    EXPECT_EQ(device.ring.payloadMismatches, 0u);
}

} // namespace
