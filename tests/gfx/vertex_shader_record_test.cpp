// Vertex shader records: shared format and declaration records, text records compiled once
// per text, and the set-vertex-shader commands.
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/vertex_format.h"
#include "gfx/vertex_shader_record.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/console_vertex_builder.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::DeclarationTokens;
using testsupport::TestDevice;

// A format code maps to one cached record per device: a second lookup returns the same pointer and
// the device counts one record. The record keeps the code as its word, has no compiled shader, and
// for 0x152 puts register 9 at byte 28. A different code gets a different record.
TEST(VertexShaderRecord, FormatCodesShareOneRecord) {
    TestDevice d(false);
    VertexShaderRecord* a = getFormatRecord(d.get(), 0x152);
    VertexShaderRecord* b = getFormatRecord(d.get(), 0x152);
    EXPECT_EQ(a, b);
    EXPECT_EQ(vertexShaderRecordCount(d.get()), 1u);
    EXPECT_EQ(a->word, 0x152u);
    EXPECT_EQ(a->compiled, nullptr);
    EXPECT_EQ(a->declaration.registers[9].offset, 28u);
    EXPECT_NE(getFormatRecord(d.get(), 0x142), a);
}

// Records made from declaration tokens alone are shared through the word derived from their
// layout, so two creations give one pointer.
TEST(VertexShaderRecord, DeclarationsWithoutTextShareByKey) {
    TestDevice d(false);
    const auto tokens = DeclarationTokens().load(0, kVertexFloat3).load(3, kVertexColour)
                            .load(9, kVertexFloat2).end();
    VertexShaderRecord* a = nullptr;
    VertexShaderRecord* b = nullptr;
    EXPECT_EQ(createVertexShader(tokens.data(), nullptr, &a), 0);
    EXPECT_EQ(createVertexShader(tokens.data(), nullptr, &b), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->word, 0x142u); // position 2, diffuse 0x40, one two-float set
    EXPECT_EQ(a->declaration.registers[9].offset, 16u);
    EXPECT_EQ(d.run(), 0); // nothing to compile
    // Texture coordinates as shorts: no texture set in the derived code, another record.
    const auto shorts = DeclarationTokens().load(0, kVertexFloat3).load(3, kVertexColour)
                            .load(9, kVertexShort2).end();
    VertexShaderRecord* c = nullptr;
    createVertexShader(shorts.data(), nullptr, &c);
    EXPECT_NE(c, a);
    // Changing only register 9's type gives word 0x42 instead of 0x142, and so a separate record.
    EXPECT_EQ(c->word, 0x42u);
}

// The tokens name register 20 and stream 5. The record must still be made, with register 0 at
// offset 0 in stream 0 and registers 1 to 15 keeping type 2.
TEST(VertexShaderRecord, OutOfRangeTokensWriteNothingOutsideTheRecord) {
    TestDevice d(false);
    testsupport::AssertRecorder rec;
    const auto tokens = DeclarationTokens().load(20, kVertexFloat3).stream(5)
                            .load(0, kVertexFloat3).end();
    VertexShaderRecord* r = nullptr;
    createVertexShader(tokens.data(), nullptr, &r);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->declaration.registers[0].stream, 0u); // the stream token was ignored
    EXPECT_EQ(r->declaration.registers[0].offset, 0u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(r->declaration.registers[i].type, 2u) << i;
}

// Text records are neither shared nor counted among device records. Until the device runs, a
// record's word is a pointer above kTextCompiledWord. Each record queues its own compile, and both
// end up on the single entry stored for the text's key.
TEST(VertexShaderRecord, TextRecordsWithOneTextShareOneCompiledEntry) {
    TestDevice d(false);
    const auto tokens = DeclarationTokens().load(0, kVertexFloat3).end();
    const char* text = "vs.1.1\nmov oPos, v0\n";
    // The entry the first compile of this text leaves in the map.
    CompiledVertexShader* entry =
        storeCompiledVertexShader(d.get(), shaderTextKey(text), 0, "stageptr", 8);
    VertexShaderRecord* a = nullptr;
    VertexShaderRecord* b = nullptr;
    createVertexShader(tokens.data(), text, &a);
    createVertexShader(tokens.data(), text, &b);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b); // text records are not shared
    EXPECT_GT(a->word, uint64_t(kTextCompiledWord));
    EXPECT_NE(reinterpret_cast<const char*>(uintptr_t(a->word)), text); // its own copy
    EXPECT_EQ(vertexShaderRecordCount(d.get()), 0u);
    EXPECT_EQ(d.run(), 2); // one compile callback each
    EXPECT_EQ(a->word, kTextCompiledWord);
    EXPECT_EQ(a->compiled, entry);
    EXPECT_EQ(b->compiled, entry);
    EXPECT_TRUE(compileVertexShaderRecord(d.get(), a)); // compiled: nothing more to do
}

// setVertexShader takes a format code, looked up through the same cache as getFormatRecord, and 0
// is treated as a code too. The short command instead carries a record pointer. Neither takes
// effect until the device runs.
TEST(VertexShaderRecord, SetVertexShaderTakesFormatCodesAndRecords) {
    TestDevice d(false);
    setVertexShader(0x152);
    d.run();
    EXPECT_EQ(d->currentVertexShader, getFormatRecord(d.get(), 0x152));
    VertexShaderRecord* r = getFormatRecord(d.get(), 0x102);
    // The header is reserved with size 2, putPointer writes the record pointer after it, and
    // commitCommand must follow before run can execute it.
    uint32_t* header = reserveCommand(d.get(), CmdSetVertexShaderShort, 2);
    putPointer(d.ring(), r);
    commitCommand(d.get(), header);
    d.run();
    EXPECT_EQ(d->currentVertexShader, r);
    setVertexShader(0);
    d.run();
    EXPECT_EQ(d->currentVertexShader, getFormatRecord(d.get(), 0));
}

} // namespace
