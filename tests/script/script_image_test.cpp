// Image initialisation: header checks, the mended structure checks, compact expansion, the
// stack sentinel, the record's handles and the code walk.
#include "script/script_runtime.h"
#include "tests/script/script_fixture.h"

#include "kot/system/bytes.h"

#include <functional>
#include <string>

namespace {

using testsupport::ScriptBuildOptions;

// start returns counter's 5 plus 1000000, -64 and 63. Those last two sit at the ends of the
// one-byte compact range, and 1000000 needs three bytes. aaa gives a second public.
const char* const kSmall = R"(
    native print
    data counter 5
    packed hello "hello"
    public start
    PROC
    LOAD.pri counter
    ADD.C 1000000        ; a constant of three compact bytes
    ADD.C -64
    ADD.C 63
    RETN
    public aaa
    PROC
    CONST.pri -1
    RETN
)";

// Header fields are little-endian 32-bit words at the offsets ScriptImageHeader names.
int32_t headerField(LoadedScript& s, size_t offset) {
    return int32_t(KOT::loadU32LE(s.image() + offset));
}

// Each case changes one build option and names the code scriptInit must return for it.
struct DamageCase {
    const char* name;
    std::function<void(ScriptBuildOptions&)> damage;
    int32_t error;
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Every case expects 17 except Version4, which expects 18.
const DamageCase kDamage[] = {
    {"Magic", [](ScriptBuildOptions& o) { o.magic = 0xF1E1; }, 17},
    {"Defsize20", [](ScriptBuildOptions& o) { o.defsize = 20; }, 17},
    {"Version4", [](ScriptBuildOptions& o) { o.machineVersion = 4; }, 18},
    {"StpZero", [](ScriptBuildOptions& o) { o.stp = 0; }, 17},
    {"StpMax", [](ScriptBuildOptions& o) { o.stp = 0x7FFFFFFF; }, 17},
    {"StpNegative", [](ScriptBuildOptions& o) { o.stp = -8; }, 17},
    {"WideCharacters", [](ScriptBuildOptions& o) { o.extraFlags = 0x01; }, 17},
    {"StpPastEntry", [](ScriptBuildOptions& o) { o.stp = 0x100000; }, 17},
    {"CodeOverHeader", [](ScriptBuildOptions& o) { o.cod = 40; }, 17},
    {"DataBeforeCode", [](ScriptBuildOptions& o) { o.dat = 60; }, 17},
    {"HeapBeforeData", [](ScriptBuildOptions& o) { o.hea = 100; }, 17},
    {"HeapAtStackTop", [](ScriptBuildOptions& o) { o.hea = 0x7FFFFFF0; }, 17},
    {"CodeNotWholeCells", [](ScriptBuildOptions& o) { o.cod = 50; }, 17},
    {"PublicsInsideCode", [](ScriptBuildOptions& o) { o.publicsOffset = 100; }, 17},
    {"PublicsBeforeHeader", [](ScriptBuildOptions& o) { o.publicsOffset = 8; }, 17},
    {"NativesPastEntry", [](ScriptBuildOptions& o) { o.nativesOffset = 0x7FFFFF00; }, 17},
    {"UnterminatedName", [](ScriptBuildOptions& o) { o.unterminatedStubName = true; }, 17},
    {"CompactTooLong",
     [](ScriptBuildOptions& o) {
         o.compact = true;
         // With compact on, three extra cells are added to the compact stream, and init must
         // refuse the image like the other cases.
         o.compactExtraCells = 3;
     },
     17},
};

class ImageDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ImageDamage, RefusedWithNothingChanged) {
    ScriptBuildOptions o;
    GetParam().damage(o);
    LoadedScript s(kSmall, o);
    ASSERT_TRUE(s.assembled().ok()) << s.assembled().error;
    // The copy covers the record too, so any write shows up as a difference, including the stp
    // lowering a successful init would make.
    const std::vector<uint8_t> before = s.entry();
    EXPECT_EQ(s.init(), GetParam().error);
    EXPECT_EQ(s.entry(), before) << "a refused image is left as it was (stp not lowered)";
    int32_t result = 0;
    // 9 is also what EntryChecks gets after clearing the callback handle, which shows a refused
    // init leaves no callback.
    EXPECT_EQ(s.run("start", &result), 9) << "no callback was registered";
}

INSTANTIATE_TEST_SUITE_P(Script, ImageDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptImage, InitialisesRecordAndPlacesSentinel) {
    LoadedScript s(kSmall);
    const int32_t stp = headerField(s, ScriptImageHeader::Stp);
    const int32_t dat = headerField(s, ScriptImageHeader::Dat);
    const int32_t hea = headerField(s, ScriptImageHeader::Hea);
    // A non-zero value is planted in the cell below stp so the test can see init replace it with
    // the zero sentinel.
    KOT::storeU32LE(s.image() + stp - 4, 0xDEADBEEF);
    ASSERT_EQ(s.init(), 0);
    ScriptRuntime* r = s.record();
    // Init lowers stp by one cell for the sentinel, then stores stk and hea relative to the data
    // section. For example, stp 1000 and dat 200 give stk 1000 - 4 - 200 = 796.
    EXPECT_EQ(headerField(s, ScriptImageHeader::Stp), stp - 4);
    EXPECT_EQ(KOT::loadU32LE(s.image() + stp - 4), 0u) << "the sentinel cell";
    EXPECT_EQ(r->hea, hea - dat);
    EXPECT_EQ(r->stk, stp - 4 - dat);
    EXPECT_EQ(r->stp, r->stk);
    EXPECT_EQ(r->flags & (kScriptInitialised | kScriptBrowsed), kScriptInitialised | kScriptBrowsed);
    // base resolves to the image, not to the record before it.
    EXPECT_EQ(resolveHandle(r->base), s.image());
    EXPECT_EQ(resolveHandle(r->callback), reinterpret_cast<void*>(&callNative));
    EXPECT_EQ(resolveHandle(r->debug), reinterpret_cast<void*>(&scriptDebugHook));
    EXPECT_EQ(scriptDebugHook(r), 21);
    int32_t result = 0;
    EXPECT_EQ(s.run("start", &result), 0);
    // 5 + 1000000 - 64 + 63 = 1000004.
    EXPECT_EQ(result, 5 + 1000000 - 64 + 63);
}

TEST(ScriptImage, SecondInitChangesNothing) {
    LoadedScript s(kSmall);
    ASSERT_EQ(s.init(), 0);
    const std::vector<uint8_t> once = s.entry();
    // The second call still returns 0, yet no byte changes, stp included.
    EXPECT_EQ(s.init(), 0);
    EXPECT_EQ(s.entry(), once) << "stp is lowered once";
}

TEST(ScriptImage, RecordClaimingInitialisationFromTheFileIsRefused) {
    ScriptBuildOptions o;
    // These flags are set in the file before any init. Init refuses such a record, although a
    // second init of a record it prepared itself returns 0.
    o.recordFlags = kScriptInitialised | kScriptBrowsed;
    LoadedScript s(kSmall, o);
    const std::vector<uint8_t> before = s.entry();
    EXPECT_EQ(s.init(), 17);
    EXPECT_EQ(s.entry(), before);
}

TEST(ScriptImage, HandlesStoredInTheFileAreReplaced) {
    LoadedScript s("native print\npublic f\nPROC\nRETN\n");
    ScriptRuntime* r = s.record();
    r->callback = 0x1234;
    r->debug = 0x5678;
    const int32_t natives = headerField(s, ScriptImageHeader::Natives);
    // Stale values are written to the callback and debug handles and to the first native stub
    // before init.
    KOT::storeU32LE(s.image() + natives, 0x4242);
    ASSERT_EQ(s.init(), 0);
    EXPECT_EQ(resolveHandle(r->callback), reinterpret_cast<void*>(&callNative));
    EXPECT_EQ(resolveHandle(r->debug), reinterpret_cast<void*>(&scriptDebugHook));
    EXPECT_EQ(KOT::loadU32LE(s.image() + natives), 0u) << "stubs wait for their binding";
}

TEST(ScriptImage, CompactRunsLikePlain) {
    ScriptBuildOptions compact;
    compact.compact = true;
    // The same source is built plain and compact. After init, the compact code must have expanded
    // to exactly the plain bytes.
    LoadedScript plain(kSmall), packed(kSmall, compact);
    ASSERT_TRUE(packed.assembled().ok()) << packed.assembled().error;
    ASSERT_EQ(plain.init(), 0);
    ASSERT_EQ(packed.init(), 0);
    const int32_t cod = headerField(plain, ScriptImageHeader::Cod);
    const int32_t dat = headerField(plain, ScriptImageHeader::Dat);
    // The header offsets must match so the two code ranges can be compared byte for byte over the
    // same span.
    ASSERT_EQ(headerField(packed, ScriptImageHeader::Cod), cod);
    ASSERT_EQ(headerField(packed, ScriptImageHeader::Dat), dat);
    EXPECT_TRUE(std::equal(plain.image() + cod, plain.image() + dat, packed.image() + cod))
        << "the expanded code equals the plain code";
    int32_t a = 0, b = 0;
    EXPECT_EQ(plain.run("start", &a), 0);
    EXPECT_EQ(packed.run("start", &b), 0);
    EXPECT_EQ(a, b);
}

TEST(ScriptImage, CompactCellEncoding) {
    using testsupport::compactEncodeCell;
    // One byte carries 63 down to -64: -1 is 0x7F, while 64 already takes two bytes.
    EXPECT_EQ(compactEncodeCell(63), (std::vector<uint8_t>{0x3F}));
    EXPECT_EQ(compactEncodeCell(-64), (std::vector<uint8_t>{0x40}));
    EXPECT_EQ(compactEncodeCell(64), (std::vector<uint8_t>{0x80, 0x40}));
    EXPECT_EQ(compactEncodeCell(-1), (std::vector<uint8_t>{0x7F}));

    // Single-byte cells as the stream holds them: 0x3F reads 63 and 0x40 reads -64.
    LoadedScript s("public f\nPROC\nCONST.pri 63\nCONST.alt -64\nRETN\n",
                   ScriptBuildOptions{.compact = true});
    ASSERT_TRUE(s.assembled().ok());
    const int32_t cod = headerField(s, ScriptImageHeader::Cod);
    // The stream: PROC, CONST.pri, 63, CONST.alt, -64, RETN, one byte each.
    EXPECT_EQ(s.image()[cod + 2], 0x3F);
    EXPECT_EQ(s.image()[cod + 4], 0x40);
    ASSERT_EQ(s.init(), 0);
    // After expansion every opcode and operand is a 4-byte cell. The operand of CONST.pri moves to
    // cod+8 and that of CONST.alt to cod+16.
    EXPECT_EQ(int32_t(KOT::loadU32LE(s.image() + cod + 8)), 63);
    EXPECT_EQ(int32_t(KOT::loadU32LE(s.image() + cod + 16)), -64);
}

TEST(ScriptImage, UnknownOpcodeLeavesTheRecordUnbrowsed) {
    // The unknown opcode is appended after the code. Init still returns 0, but the code walk
    // leaves the record unbrowsed.
    LoadedScript s(kSmall, ScriptBuildOptions{.appendBadOpcode = true});
    EXPECT_EQ(s.init(), 0) << "the browse result is not passed on";
    EXPECT_FALSE(s.record()->flags & kScriptBrowsed);
    int32_t result = 7;
    EXPECT_EQ(s.run("start", &result), 22);
    EXPECT_EQ(s.run("aaa", &result), 22);
    EXPECT_EQ(scriptExec(s.record(), &result, -1, 0, nullptr), 22);
    // Every entry point returns 22 on an unbrowsed record, whether by name or main (-1), and
    // result keeps its earlier 7.
    EXPECT_EQ(result, 7);
}

struct BrowseCase {
    const char* name;
    const char* code;
    bool browsed;
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

// Each fragment becomes the body of public f. Raw .cell values build operands and opcodes the
// assembler would not write, and browsed says whether the walk must accept them.
const BrowseCase kBrowse[] = {
    {"DebugRecords", "FILE 1 \"a.sma\"\nLINE 3 1\nSYMBOL 0 0 \"x\"\nSRANGE 1 2\nRETN", true},
    {"FileSizePastCode", ".cell 124\n.cell 4000\n.cell 1\nRETN", false},
    {"FileSizeSplitsCell", ".cell 124\n.cell 6\n.cell 1\n.cell 0\nRETN", false},
    {"SymbolSizePastCode", ".cell 126\n.cell 400\n.cell 0\n.cell 0\nRETN", false},
    {"CasetblPastCode", ".cell 130\n.cell 1000\n.cell 0\nRETN", false},
    {"OperandPastCode", "RETN\n.cell 11", false},
    {"OpcodeZero", ".cell 0", false},
    {"Opcode131", ".cell 131", false},
};

class Browse : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(Browse, WalksTheCode) {
    LoadedScript s(std::string("public f\n") + GetParam().code + "\n");
    ASSERT_TRUE(s.assembled().ok()) << s.assembled().error;
    ASSERT_EQ(s.init(), 0);
    EXPECT_EQ(bool(s.record()->flags & kScriptBrowsed), GetParam().browsed);
    // Only refused walks are run, to check that an unbrowsed record stops scriptExec with 22.
    if (!GetParam().browsed) {
        int32_t result = 0;
        EXPECT_EQ(s.run("f", &result), 22);
    }
}

INSTANTIATE_TEST_SUITE_P(Script, Browse, ::testing::ValuesIn(kBrowse),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptImage, BrowseRecordsDebugOperands) {
    LoadedScript s("public f\nFILE 4 \"a.sma\"\nLINE 12 4\nSRANGE 9 10\nRETN\n",
                   ScriptBuildOptions{.debugFlag = true});
    ASSERT_EQ(s.init(), 0);
    EXPECT_EQ(s.record()->curline, 12);
    EXPECT_EQ(s.record()->curfile, 4);
    EXPECT_EQ(s.record()->dbgcode, 8);
    EXPECT_EQ(s.record()->dbgaddr, 9);
    EXPECT_EQ(s.record()->dbgparam, 10);
}

TEST(ScriptExecEntry, IndexesAndMain) {
    LoadedScript s("public a\nPROC\nCONST.pri 1\nRETN\npublic b\nPROC\nCONST.pri 2\nRETN\n"
                   "main\nPROC\nCONST.pri 3\nRETN\n");
    ASSERT_EQ(s.init(), 0);
    int32_t result = 0;
    // -2 and index 2 are both refused with 20, since the only publics are a (0) and b (1).
    EXPECT_EQ(scriptExec(s.record(), &result, -2, 0, nullptr), 20);
    EXPECT_EQ(scriptExec(s.record(), &result, 2, 0, nullptr), 20);
    // -1 runs main, which returns 3.
    EXPECT_EQ(scriptExec(s.record(), &result, -1, 0, nullptr), 0);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(scriptExec(s.record(), &result, 1, 0, nullptr), 0);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(scriptExec(s.record(), nullptr, 0, 0, nullptr), 0) << "the result may be null";

    LoadedScript noMain("public a\nPROC\nRETN\n");
    ASSERT_EQ(noMain.init(), 0);
    // Without a main, -1 fails like a bad index.
    EXPECT_EQ(scriptExec(noMain.record(), &result, -1, 0, nullptr), 20);
}

TEST(ScriptExecEntry, EntryChecks) {
    LoadedScript s("public a\nPROC\nCONST.pri 1\nRETN\n");
    ASSERT_EQ(s.init(), 0);
    ScriptRuntime* r = s.record();
    int32_t result = 0;

    std::vector<int32_t> many(300, 1);  // 1200 bytes do not fit above the heap's 64-byte margin
    EXPECT_EQ(scriptExec(r, &result, 0, int32_t(many.size()), many.data()), 3);
    // This is the largest argument count that fits: the space from hea to stk, less the 64-byte
    // margin and 8 more bytes, in 4-byte cells. For example, stk 4096 and hea 100 give (4096 - 100
    // - 64 - 8) / 4 = 981.
    const int32_t fit = (r->stk - r->hea - 64 - 8) / 4;
    many.assign(size_t(fit), 2);
    EXPECT_EQ(scriptExec(r, &result, 0, fit, many.data()), 0);
    many.push_back(2);
    // One argument more than fit is refused with 3, so the limit is exact.
    EXPECT_EQ(scriptExec(r, &result, 0, fit + 1, many.data()), 3);

    // Each check below damages one field and restores the whole record from this copy afterwards.
    const ScriptRuntime saved = *r;
    // stk set above stp gives 7.
    r->stk = r->stp + 4;
    EXPECT_EQ(scriptExec(r, &result, 0, 0, nullptr), 7);
    *r = saved;
    // A negative hea gives 8.
    r->hea = -1;
    EXPECT_EQ(scriptExec(r, &result, 0, 0, nullptr), 8);
    *r = saved;
    // A cleared callback handle gives 9.
    r->callback = 0;
    EXPECT_EQ(scriptExec(r, &result, 0, 0, nullptr), 9);
    *r = saved;
    // A leftover reserved flag does not stop the run.
    r->flags |= kScriptReserved;
    EXPECT_EQ(scriptExec(r, &result, 0, 0, nullptr), 0);
    EXPECT_FALSE(r->flags & kScriptReserved) << "cleared at the start of every run";
}

} // namespace
