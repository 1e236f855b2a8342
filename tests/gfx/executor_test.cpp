// The executor's dispatch and the commands that only store state, without OpenGL.
#include "gfx/executor.h"
#include "gfx/render_states.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace {

using testsupport::AssertRecorder;
using testsupport::CommandEncoder;
using testsupport::TestDevice;
using testsupport::writeEncoded;
using testsupport::writeRawCommand;

// Queues one render-state command whose payload is the state number, then its value.
void writeRenderState(TestDevice& d, uint32_t state, uint32_t value) {
    writeEncoded(d.ring(), CmdSetRenderState, CommandEncoder().word(state).word(value));
}

TEST(Executor, SkipCommandIsSkippedWholeByItsCount) {
    TestDevice d(false);
    // writeEncoded returns the header word, whose low 8 bits hold the opcode and higher bits the
    // word count, as the raw headers below show; rewriting only the opcode keeps the count, so the
    // skip covers the whole command and run still counts it, giving 2.
    uint32_t* first = writeEncoded(d.ring(), CmdSetRenderState, CommandEncoder().word(100).word(7));
    writeRenderState(d, 101, 9);
    *first = (*first & 0xFFFFFF00u) | CmdSkip; // cancelled after it was written
    EXPECT_EQ(d.run(), 2);
    EXPECT_EQ(d->renderStateShadow[100], 0u);
    EXPECT_EQ(d->renderStateShadow[101], 9u);
}

TEST(Executor, UnknownOpcodeIsSkippedByItsCountAndTheNextCommandRuns) {
    TestDevice d(false);
    AssertRecorder asserts;
    // Opcode 70 with a word count of 3: its two payload words look like a render state.
    writeRawCommand(d.ring(), 70u | 3u << 8, {21u | 3u << 8, 100});
    writeRenderState(d, 102, 5);
    EXPECT_EQ(d.run(), 2);
    EXPECT_EQ(d->renderStateShadow[100], 0u);
    EXPECT_EQ(d->renderStateShadow[102], 5u);
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"opcode with a handler"});
}

TEST(Executor, HandlerConsumingOtherThanTheCountIsReportedAndReadingGoesOnAtTheCount) {
    TestDevice d(false);
    AssertRecorder asserts;
    // A render state command claiming 5 words: the handler reads 2 payload words.
    writeRawCommand(d.ring(), CmdSetRenderState | 5u << 8, {103, 1, 21u | 3u << 8, 104});
    writeRenderState(d, 105, 2);
    EXPECT_EQ(d.run(), 2);
    EXPECT_EQ(d->renderStateShadow[103], 1u);
    EXPECT_EQ(d->renderStateShadow[104], 0u);
    EXPECT_EQ(d->renderStateShadow[105], 2u);
    EXPECT_EQ(asserts.expressions(),
              std::vector<std::string>{"handler consumed its command's word count"});
}

TEST(Executor, PayloadShorterThanTheLayoutIsNotRead) {
    TestDevice d(false);
    AssertRecorder asserts;
    // A count of 3 leaves two payload words, fewer than the light layout's index and 26 data
    // words, so no handler runs and lightStamp stays 0, though run still counts the command.
    writeRawCommand(d.ring(), CmdSetLight | 3u << 8, {0, 1});
    EXPECT_EQ(d.run(), 1);
    EXPECT_EQ(d->lightStamp, 0u);
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"command payload fits its layout"});
}

TEST(Executor, CorruptWordCountIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A word count of 0x1000 is far more than a 256-byte ring holds; the threadsafe style
    // re-executes the test binary for the death test.
    EXPECT_DEATH(
        {
            TestDevice d(false, 256);
            writeRawCommand(d.ring(), CmdSetRenderState | 0x1000u << 8, {1, 2});
            d.run();
        },
        "command ring corrupt");
}

TEST(Executor, ZeroGammaRampGivesZeroTableAndMode2) {
    TestDevice d(false);
    // Every entry starts at 0.5, so the all-zero check shows the command overwrote the whole
    // table.
    for (auto& rgb : d->gammaTable) rgb[0] = rgb[1] = rgb[2] = 0.5f;
    std::vector<uint8_t> ramp(768, 0);
    writeEncoded(d.ring(), CmdSetGammaRamp, CommandEncoder().word(0).block(ramp.data(), 768));
    d.run();
    EXPECT_EQ(d->gammaMode, 2u);
    for (auto& rgb : d->gammaTable)
        for (float v : rgb) ASSERT_EQ(v, 0.0f);
    // The command takes a new change stamp, so the gamma stamp matches the latest one and is
    // non-zero.
    EXPECT_EQ(d->gammaStamp, d->changeStamp);
    EXPECT_NE(d->gammaStamp, 0u);
}

TEST(Executor, GammaRampScalesEachChannel) {
    TestDevice d(false);
    std::vector<uint8_t> ramp(768);
    // The 768 bytes are three 256-byte channels, red, green then blue, each byte scaled by 1/255:
    // red[255] = 255 and green[0] = 255 - 0 both give 1.0, blue[7] = 51 gives 0.2.
    for (int i = 0; i < 256; ++i) {
        ramp[i] = uint8_t(i);
        ramp[256 + i] = uint8_t(255 - i);
        ramp[512 + i] = 51;
    }
    writeEncoded(d.ring(), CmdSetGammaRamp, CommandEncoder().word(2).block(ramp.data(), 768));
    d.run();
    EXPECT_FLOAT_EQ(d->gammaTable[255][0], 255 * 0.003921569f);
    EXPECT_FLOAT_EQ(d->gammaTable[0][1], 255 * 0.003921569f);
    EXPECT_FLOAT_EQ(d->gammaTable[7][2], 51 * 0.003921569f);
}

TEST(Executor, ColourFactorsSetModeOnlyWhenTheyChange) {
    TestDevice d(false);
    auto write = [&](float r, float g, float b) {
        writeEncoded(d.ring(), CmdSetColourFactors,
                     CommandEncoder().f32(r).f32(g).f32(b).ptr(nullptr));
        d.run();
    };
    write(1.0f, 1.0f, 0.5f);
    EXPECT_EQ(d->gammaMode, 1u);
    // The unchanged second write must leave the stamp alone; returning to 1, 1, 1 sets mode 0 with
    // a later stamp.
    const uint32_t stamp = d->gammaStamp;
    write(1.0f, 1.0f, 0.5f);
    EXPECT_EQ(d->gammaStamp, stamp);
    write(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(d->gammaMode, 0u);
    EXPECT_GT(d->gammaStamp, stamp);
}

// A push-buffer command over the methods whose end address lies endPast words after them.
void writePushBuffer(CommandRing& ring, const std::vector<uint32_t>& methods, int endPast = 0) {
    CommandEncoder e;
    // Payload: method count, the method words, then a 64-bit end address as low and high words.
    e.word(uint32_t(methods.size())).words(methods).ptr(nullptr); // end address patched below
    uint32_t* header = writeEncoded(ring, CmdRunPushBuffer, e);
    // header[1] holds the count and methods start at header[2], so with endPast 0 the end address
    // points at its own low word, just past the last method; endPast 1 points into the end address
    // itself.
    const uint64_t end = uint64_t(uintptr_t(header + 2 + methods.size() + endPast));
    header[2 + methods.size()] = uint32_t(end);
    header[3 + methods.size()] = uint32_t(end >> 32);
}

// A method word carries its data count from bit 13, as `4u << 13` followed by four words shows; a
// first method with count 0 ends the replay at once, so neither stamp moves.
TEST(Executor, PushBufferWhoseFirstCountIsZeroDoesNothing) {
    TestDevice d(false);
    // Method 0xB80 with count 0, then a real constant load that must not run.
    std::vector<uint32_t> methods = {0xB80u, 0x1EA4u | 1u << 13, 96u, 0xB80u | 4u << 13,
                                     1, 2, 3, 4};
    writePushBuffer(d.ring(), methods);
    d.run();
    EXPECT_EQ(d->changeStamp, 0u);
    EXPECT_EQ(d->vsConstantsStamp, 0u);
}

TEST(Executor, PushBufferConstantLoadAndDataFillRegisters) {
    TestDevice d(false);
    // A global offset added to the loaded constant address: 100 + (-96) selects register 4, so the
    // eight floats fill registers 4 and 5, four components each.
    constantLoadBase = -96;
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint32_t> methods = {0x1EA4u | 1u << 13, 100u, 0xB80u | 8u << 13};
    for (float v : values) methods.push_back(std::bit_cast<uint32_t>(v));
    methods.push_back(0x100Du | 1u << 13); // ends the replay
    methods.push_back(0);
    methods.push_back(0xB80u | 4u << 13); // never reached
    for (int i = 0; i < 4; ++i) methods.push_back(0);
    writePushBuffer(d.ring(), methods);
    d.run();
    EXPECT_EQ(d->vsConstants[4][0], 1.0f);
    EXPECT_EQ(d->vsConstants[5][3], 8.0f);
    EXPECT_EQ(d->vsConstants[6][0], 0.0f);
    EXPECT_EQ(d->vsConstantStamps[4], d->vsConstantsStamp);
    EXPECT_EQ(d->vsConstantStamps[6], 0u);
}

TEST(Executor, StoreValueGrowsTheArrayZeroFilled) {
    TestDevice d(false);
    // Pops take from the back: 22 is stored at 5, growing the array to six zero-filled entries;
    // the next pop gives 11, and the pop on the empty stack keeps it for the store at 2. The
    // register reads 0 after that store.
    d->valueStack = {11, 22};
    writeEncoded(d.ring(), CmdPopValue, CommandEncoder());
    writeEncoded(d.ring(), CmdStoreValue, CommandEncoder().word(5));
    writeEncoded(d.ring(), CmdPopValue, CommandEncoder());
    writeEncoded(d.ring(), CmdPopValue, CommandEncoder()); // empty: register stays
    writeEncoded(d.ring(), CmdStoreValue, CommandEncoder().word(2));
    d.run();
    EXPECT_EQ(d->valueArray, (std::vector<uint32_t>{0, 0, 11, 0, 0, 22}));
    EXPECT_EQ(d->valueRegister, 0u);
    EXPECT_TRUE(d->valueStack.empty());
}

TEST(Executor, StateBlocksAreCopiedAndStamped) {
    TestDevice d(false);
    // Each stamped command takes the next change stamp in write order: block A 1, slot 3 gets 2,
    // array A 3, light 4.
    CommandEncoder a, slot, arr, light, enable;
    for (uint32_t i = 0; i < 16; ++i) a.word(100 + i);
    slot.word(3);
    for (uint32_t i = 0; i < 16; ++i) slot.word(200 + i);
    std::vector<uint32_t> matrices(32);
    for (uint32_t i = 0; i < 32; ++i) matrices[i] = 300 + i;
    // Count 2 with a 128-byte block, two matrices of 16 words, so entry [1][15] is matrices[31] =
    // 331.
    arr.word(2).block(matrices.data(), 128);
    light.word(7);
    // Index 7, then 26 data words; phi is checked against the last one, 400 + 25 = 425.
    for (uint32_t i = 0; i < 26; ++i) light.word(400 + i);
    enable.word(7).word(1);
    d->lights[7].enable = 9;
    writeEncoded(d.ring(), CmdSetStateBlockA, a);
    writeEncoded(d.ring(), CmdSetMatrixSlot, slot);
    writeEncoded(d.ring(), CmdSetMatrixArrayA, arr);
    writeEncoded(d.ring(), CmdSetMatrixArrayB, arr);
    writeEncoded(d.ring(), CmdSetLight, light);
    EXPECT_EQ(d.run(), 5);
    EXPECT_EQ(d->blockA[15], 115u);
    EXPECT_EQ(d->matrixSlots[3][0], 200u);
    EXPECT_EQ(d->matrixArrayA[1][15], 331u);
    EXPECT_EQ(d->matrixArrayB[1][15], 331u);
    EXPECT_EQ(std::bit_cast<uint32_t>(d->lights[7].phi), 425u);
    EXPECT_EQ(d->lights[7].enable, 9u); // the data command leaves the enable word
    EXPECT_EQ(d->blockAStamp, 1u);
    EXPECT_EQ(d->matrixSlotStamps[3], 2u);
    EXPECT_EQ(d->matrixArrayAStamp, 3u);
    EXPECT_EQ(d->lightStamp, 4u); // matrix array B takes no stamp
    writeEncoded(d.ring(), CmdSetLightEnable, enable);
    d.run();
    EXPECT_EQ(d->lights[7].enable, 1u);
}

TEST(Executor, VertexShaderConstantsCommandStoresAndStamps) {
    TestDevice d(false);
    const float data[8] = {1, 2, 3, 4, -1, -2, -3, -4};
    // Register 190 with a 32-byte block and count 2 fills registers 190 and 191, the last two of
    // 192.
    writeEncoded(d.ring(), CmdSetVertexShaderConstants,
                 CommandEncoder().word(190).block(data, sizeof(data)).word(2));
    d.run();
    EXPECT_EQ(d->vsConstants[190][0], 1.0f);
    EXPECT_EQ(d->vsConstants[191][3], -4.0f);
    EXPECT_EQ(d->vsConstantStamps[191], d->vsConstantsStamp);
}

TEST(Executor, StageStateStampedTakesTheStampBeforeStoring) {
    TestDevice d(false);
    writeEncoded(d.ring(), CmdSetTextureStageStateStamped,
                 CommandEncoder().word(2).word(6).word(5));
    d.run();
    EXPECT_EQ(d->stages[2].states[6], 5u);
    EXPECT_EQ(d->stageStamps[2], 1u);
    EXPECT_EQ(d->lodBiasStamp, 2u); // state 6 changed: a second stamp
}

TEST(Executor, StopClearsRunning) {
    TestDevice d(false);
    d->running = 1;
    writeEncoded(d.ring(), CmdStop, CommandEncoder());
    d.run();
    EXPECT_EQ(d->running.load(), 0);
}

// Each payload index of a bad command is reported once and the command is skipped.
struct BadCommand {
    const char* name;
    uint32_t opcode;
    std::vector<uint32_t> payload;
    // The single assert expression expected from both copies of the command, which shows it is
    // reported once.
    const char* report;
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const BadCommand& c, std::ostream* os) { *os << c.name; }

std::vector<uint32_t> matrixPayload(uint32_t slot) {
    std::vector<uint32_t> p{slot};
    // The slot, then 16 matrix words, 17 in all, so only the slot can be out of range.
    p.resize(17, 0x3F800000u);
    return p;
}

std::vector<uint32_t> lightPayload(uint32_t index) {
    std::vector<uint32_t> p{index};
    // The index, then 26 light words, the 27 the light layout takes, so only the index can be out
    // of range.
    p.resize(27, 0x41200000u);
    return p;
}

class BadIndex : public ::testing::TestWithParam<BadCommand> {};

TEST_P(BadIndex, IsReportedOnceAndSkipped) {
    const BadCommand& c = GetParam();
    TestDevice d(false);
    AssertRecorder asserts;
    // A freshly built GlDevice is the baseline that the skipped commands must leave unchanged.
    auto before = std::make_unique<GlDevice>();
    std::memcpy(before->renderStateShadow, d->renderStateShadow, sizeof(before->renderStateShadow));
    // Written twice, each with its payload plus the header as word count; run returns 3 with the
    // render-state command after them.
    for (int i = 0; i < 2; ++i) writeRawCommand(d.ring(), c.opcode | uint32_t(c.payload.size() + 1) << 8, c.payload);
    writeRenderState(d, 110, 3); // the next command still runs
    EXPECT_EQ(d.run(), 3);
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{c.report}) << c.name;
    EXPECT_EQ(d->renderStateShadow[110], 3u);
    // A change stamp of 0 shows neither copy reached a handler that stamps.
    EXPECT_EQ(d->changeStamp, 0u) << c.name;
    EXPECT_EQ(std::memcmp(d->lights, before->lights, sizeof(before->lights)), 0);
    EXPECT_EQ(std::memcmp(d->matrixArrayA, before->matrixArrayA, sizeof(before->matrixArrayA)), 0);
    EXPECT_EQ(std::memcmp(d->matrixSlots, before->matrixSlots, sizeof(before->matrixSlots)), 0);
    EXPECT_EQ(std::memcmp(d->stages, before->stages, sizeof(before->stages)), 0);
}

std::vector<uint32_t> constantsPayload(uint32_t first, uint32_t count, uint32_t blockWords) {
    // First register and block length, a zeroed block of blockWords words, then the register
    // count.
    std::vector<uint32_t> p{first, blockWords};
    p.resize(2 + blockWords, 0);
    p.push_back(count);
    return p;
}

// Each case sits just past one bound: stage 4 of four, state 32, render state 174, light 8,
// registers 190 to 192 past 192, a block of 8 for 3 registers, a gamma block length of 2 instead
// of 768, a push-buffer count of 40 with two words left. Test names come from `name`.
INSTANTIATE_TEST_SUITE_P(
    Executor, BadIndex,
    ::testing::Values(
        BadCommand{"stage18", CmdSetTextureStageState, {4, 0, 1}, "texture stage < 4"},
        BadCommand{"state18", CmdSetTextureStageState, {0, 32, 1}, "texture stage state < 32"},
        BadCommand{"stage19", CmdSetTextureStageStateStamped, {9, 0, 1}, "texture stage < 4"},
        BadCommand{"state19", CmdSetTextureStageStateStamped, {0, 40, 1},
                   "texture stage state < 32"},
        BadCommand{"stage17", CmdSetTexture, {4, 0, 0}, "texture stage < 4"},
        BadCommand{"stage20", CmdSetPalette, {5, 0, 0}, "texture stage < 4"},
        BadCommand{"state21", CmdSetRenderState, {174, 1}, "render state number < 174"},
        BadCommand{"constants25", CmdSetVertexShaderConstants, constantsPayload(190, 3, 12),
                   "vertex shader constants within 192 registers"},
        BadCommand{"constantsBlock25", CmdSetVertexShaderConstants, constantsPayload(0, 3, 8),
                   "vertex shader constants within 192 registers"},
        BadCommand{"slot53", CmdSetMatrixSlot, matrixPayload(kMatrixSlots),
                   "matrix slot inside the slot table"},
        BadCommand{"count54", CmdSetMatrixArrayA, {kMatrixArrayMatrices + 1, 0},
                   "matrix count within the array and its block"},
        BadCommand{"block55", CmdSetMatrixArrayB, {2, 16}, "block inside its command"},
        BadCommand{"light59", CmdSetLight, lightPayload(8), "light index < 8"},
        BadCommand{"light60", CmdSetLightEnable, {8, 1}, "light index < 8"},
        BadCommand{"use48", CmdReleaseUse, {0}, "use index inside the use table"},
        BadCommand{"value47", CmdStoreValue, {kValueArrayLimit}, "value index below the array limit"},
        BadCommand{"gamma51", CmdSetGammaRamp, {0, 2, 0, 0}, "gamma ramp of 768 bytes"},
        BadCommand{"pushCount32", CmdRunPushBuffer, {40, 0, 0}, "command payload fits its layout"}),
    [](const ::testing::TestParamInfo<BadCommand>& info) { return std::string(info.param.name); });

// With endPast 1 the end address lands inside its own address word, which is reported before any
// method replays.
TEST(Executor, PushBufferEndOutsideItsCommandIsReportedAndSkipped) {
    TestDevice d(false);
    AssertRecorder asserts;
    std::vector<uint32_t> methods = {0x1EA4u | 1u << 13, 96u, 0xB80u | 4u << 13, 1, 2, 3, 4};
    writePushBuffer(d.ring(), methods, 1); // into the command's own end address
    d.run();
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"push-buffer end inside its command"});
    EXPECT_EQ(d->vsConstantsStamp, 0u);
}

TEST(Executor, PushBufferMethodRunningPastTheEndIsReported) {
    TestDevice d(false);
    AssertRecorder asserts;
    // The method claims 8 data words but only 4 follow before the end address, so it is reported
    // and no constants load.
    std::vector<uint32_t> methods = {0xB80u | 8u << 13, 1, 2, 3, 4};
    writePushBuffer(d.ring(), methods);
    d.run();
    EXPECT_EQ(asserts.expressions(),
              std::vector<std::string>{"push-buffer method inside its command"});
    EXPECT_EQ(d->vsConstantsStamp, 0u);
}

TEST(Executor, PushBufferInlineVerticesWithoutStrideAreReported) {
    TestDevice d(false);
    AssertRecorder asserts;
    // Three inline words follow with no stream 0 stride set, the case the expected report names.
    std::vector<uint32_t> methods = {0x17FCu | 1u << 13, 5, 0x1818u | 3u << 13, 1, 2, 3};
    writePushBuffer(d.ring(), methods);
    d.run();
    EXPECT_EQ(asserts.expressions(),
              std::vector<std::string>{"stream 0 stride for inline vertices"});
}

TEST(Executor, CommandsWrittenByTheWritersDecodeInTheirLayouts) {
    TestDevice d(false);
    // The writers append to this device's ring, since TestDevice made it the global device;
    // decoding the span from here reads them without running them.
    uint32_t* from = d.ring().writePos.load();
    clearTarget(3, &d, 0xF1, 0xFF336699u, 0.5f);
    runOnRenderThread(1, reinterpret_cast<RenderThreadFunction>(&freeHeader), &d);
    setTextureStageState(1, 8, 16);
    const float c[4] = {1, 2, 3, 4};
    setVertexShaderConstants(7, c, 1);
    auto cmds = testsupport::decodeCommands(d.ring(), from, d.ring().writePos.load());
    ASSERT_EQ(cmds.size(), 4u);
    auto clear = cmds[0].payload();
    EXPECT_EQ(cmds[0].opcode, uint32_t(CmdClear));
    // The header plus seven payload words, the pointer taking two.
    EXPECT_EQ(cmds[0].words, 8u);
    EXPECT_EQ(clear.word(), 0u);
    EXPECT_EQ(clear.ptr<void>(), nullptr);
    EXPECT_EQ(clear.word(), 0xF1u);
    EXPECT_EQ(clear.word(), 0xFF336699u);
    EXPECT_EQ(clear.f32(), 0.5f);
    EXPECT_EQ(clear.word(), 0u);
    auto call = cmds[1].payload();
    EXPECT_EQ(call.word(), 1u);
    EXPECT_EQ(call.ptr<void>(), reinterpret_cast<void*>(&freeHeader));
    EXPECT_EQ(call.ptr<void>(), &d);
    auto stage = cmds[2].payload();
    EXPECT_EQ(stage.word(), 1u);
    EXPECT_EQ(stage.word(), 8u);
    EXPECT_EQ(stage.word(), 16u);
    auto consts = cmds[3].payload();
    // Header, first register, block length, four data words and the count make 8.
    EXPECT_EQ(cmds[3].words, 8u);
    EXPECT_EQ(consts.word(), 7u);
    auto block = consts.block();
    ASSERT_EQ(block.size(), 16u);
    EXPECT_EQ(std::memcmp(block.data(), c, 16), 0);
    EXPECT_EQ(consts.word(), 1u);
    // remaining 0 and ok show the decoder consumed exactly the payload without overrunning it.
    EXPECT_EQ(consts.remaining(), 0u);
    EXPECT_TRUE(consts.ok());
}

} // namespace
