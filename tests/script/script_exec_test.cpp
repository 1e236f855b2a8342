// The interpreter: entry rules, instruction effects, checks and error codes.
#include "script/script_runtime.h"
#include "tests/script/script_fixture.h"

#include <climits>
#include <optional>
#include <string>

namespace {

// One table row: the code of f, the arguments pushed for it, the error code the run must return,
// and the result when it is checked.
struct ExecCase {
    const char* name;
    std::string body;              // the code of public "f" (and anything after it)
    // Passed to f in order and read at frame offsets 12, 16 and 20, with the byte count at offset
    // 8, as ParameterByteCount shows with 3 arguments giving 12.
    std::vector<int32_t> args;
    int32_t error;
    std::optional<int32_t> result; // checked when set
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

// Each body becomes the public function "f"; a data cell "g" (= 7) and a packed text
// "txt" are there to load from.
std::string program(const std::string& body) {
    // Data starts at address 0: g at 0, arr from 4 to 16 and txt at 20, the address that
    // LodbThreeLeavesPri gets back in pri. txt is packed, so the byte at its own address reads
    // 'd', as LodbByte shows.
    return std::string("data g 7\ndata arr 10 20 30 40\npacked txt \"abcdefg\"\npublic f\nPROC\n") +
           body + "\n";
}

// Cases 1 and 2, a second case 1 and a default, each giving its own result.
const std::string kSwitchOnPri = R"(
        SWITCH tbl
        tbl: CASETBL dflt 1 one 2 two 1 dup
        one: CONST.pri 100
        RETN
        two: CONST.pri 200
        RETN
        dup: CONST.pri 300
        RETN
        dflt: CONST.pri -1
        RETN)";

// Error codes as the cases use them: 3 when STACK or HEAP makes stack and heap meet, 4 for a
// failed BOUNDS, and 5 for memory outside data and stack or in the gap between them. 6 covers a
// jump, call, return or SWITCH to an invalid place, CASETBL run as code and falling off the end. 7
// and 8 mean STACK or HEAP went past its start, 11 a zero divisor, and 22 a FILE record whose size
// runs past the code.
const ExecCase kExecCases[] = {
    {"ConstAndReturn", "CONST.pri 42\nRETN", {}, 0, 42},
    {"ParametersInOrder", R"(LOAD.S.pri 12   ; first parameter
        SMUL.C 100
        MOVE.alt
        LOAD.S.pri 16   ; second
        SMUL.C 10
        ADD
        MOVE.alt
        LOAD.S.pri 20   ; third
        ADD
        RETN)", {1, 2, 3}, 0, 123},
    {"ParameterByteCount", "LOAD.S.pri 8\nRETN", {5, 6, 7}, 0, 12},
    {"RetAlsoEnds", "CONST.pri 9\nRET", {1, 2}, 0, 9},
    {"GlobalLoadStore", "LOAD.pri g\nADD.C 1\nSTOR.pri g\nLOAD.pri g\nRETN", {}, 0, 8},
    {"AddWraps", "CONST.pri 0x7FFFFFFF\nADD.C 1\nRETN", {}, 0, INT_MIN},
    {"MulWraps", "CONST.pri 0x10000\nSMUL.C 0x10000\nRETN", {}, 0, 0},
    {"SdivFloorsNegative", "CONST.pri -7\nCONST.alt 2\nSDIV\nRETN", {}, 0, -4},
    {"SdivRemainderNegative", "CONST.pri -7\nCONST.alt 2\nSDIV\nMOVE.pri\nRETN", {}, 0, 1},
    {"SdivByNegative", "CONST.pri 7\nCONST.alt -2\nSDIV\nRETN", {}, 0, -4},
    {"SdivByNegativeRemainder", "CONST.pri 7\nCONST.alt -2\nSDIV\nMOVE.pri\nRETN", {}, 0, -1},
    {"SdivIntMinByMinusOne", "CONST.pri 0x80000000\nCONST.alt -1\nSDIV\nRETN", {}, 0, INT_MIN},
    {"SdivIntMinRemainderZero", "CONST.pri 0x80000000\nCONST.alt -1\nSDIV\nMOVE.pri\nRETN", {}, 0, 0},
    {"SdivAltDividesAlt", "CONST.alt -7\nCONST.pri 2\nSDIV.alt\nRETN", {}, 0, -4},
    {"SdivAltIntMin", "CONST.alt 0x80000000\nCONST.pri -1\nSDIV.alt\nRETN", {}, 0, INT_MIN},
    {"SdivByZero", "CONST.pri 7\nZERO.alt\nSDIV\nRETN", {}, 11, std::nullopt},
    {"SdivAltByZero", "CONST.alt 7\nZERO.pri\nSDIV.alt\nRETN", {}, 11, std::nullopt},
    {"UdivByZero", "CONST.pri 7\nZERO.alt\nUDIV\nRETN", {}, 11, std::nullopt},
    {"UdivAltByZero", "CONST.alt 7\nZERO.pri\nUDIV.alt\nRETN", {}, 11, std::nullopt},
    {"UdivUnsigned", "CONST.pri -2\nCONST.alt 2\nUDIV\nRETN", {}, 0, 0x7FFFFFFF},
    {"ShiftMasked", "CONST.pri 1\nCONST.alt 33\nSHL\nRETN", {}, 0, 2},
    {"SshrKeepsSign", "CONST.pri -16\nCONST.alt 2\nSSHR\nRETN", {}, 0, -4},
    {"ShrLogical", "CONST.pri -16\nSHR.C.pri 28\nRETN", {}, 0, 15},
    {"LidxBShiftMasked", "CONST.alt arr\nCONST.pri 1\nLIDX.B 34\nRETN", {}, 0, 20},
    {"IdxaddrBShiftMasked", "CONST.alt 100\nCONST.pri 1\nIDXADDR.B 35\nRETN", {}, 0, 108},
    {"Lidx", "CONST.alt arr\nCONST.pri 3\nLIDX\nRETN", {}, 0, 40},
    {"SignExtends", "CONST.pri 0x1FF\nSIGN.pri\nRETN", {}, 0, -1},
    {"UnsignedCompare", "CONST.pri -1\nCONST.alt 1\nGRTR\nRETN", {}, 0, 1},
    {"SignedCompare", "CONST.pri -1\nCONST.alt 1\nSGRTR\nRETN", {}, 0, 0},
    {"NotNegInvert", "CONST.pri 5\nNOT\nMOVE.alt\nCONST.pri 5\nNEG\nADD\nINVERT\nRETN", {}, 0, 4},
    {"LodbByte", "CONST.pri txt\nLODB.I 1\nRETN", {}, 0, 'd'},
    {"LodbThreeLeavesPri", "CONST.pri txt\nLODB.I 3\nRETN", {}, 0, 20},
    {"StrbThreeStoresNothing",
     "CONST.alt g\nCONST.pri 99\nSTRB.I 3\nLOAD.pri g\nRETN", {}, 0, 7},
    {"StrbByte", "CONST.alt g\nCONST.pri 0x1FF\nSTRB.I 1\nLOAD.pri g\nRETN", {}, 0, 0xFF},
    {"BoundsAboveFails", "CONST.pri 10\nBOUNDS 9\nRETN", {}, 4, std::nullopt},
    {"BoundsNegativeFails", "CONST.pri -1\nBOUNDS 9\nRETN", {}, 4, std::nullopt},
    {"BoundsAtLimitPasses", "CONST.pri 9\nBOUNDS 9\nRETN", {}, 0, 9},
    {"HaltReturnsOperandWithPri", "CONST.pri 77\nHALT 5", {}, 5, 77},
    {"HaltZero", "CONST.pri 3\nHALT 0", {}, 0, 3},
    {"LoadINegative", "CONST.pri -4\nLOAD.I\nRETN", {}, 5, std::nullopt},
    {"LoadIAtStp", "LCTRL 3\nLOAD.I\nRETN", {}, 5, std::nullopt},
    {"LoadIInGap", "LCTRL 2\nADD.C 8\nLOAD.I\nRETN", {}, 5, std::nullopt},
    {"LoadIOnStack", "ADDR.pri 12\nLOAD.I\nRETN", {31}, 0, 31},
    {"StorIInGap", "LCTRL 2\nMOVE.alt\nSTOR.I\nRETN", {}, 5, std::nullopt},
    {"SwitchDefault", "CONST.pri 5" + kSwitchOnPri, {}, 0, -1},
    {"SwitchFirstDuplicateWins", "CONST.pri 1" + kSwitchOnPri, {}, 0, 100},
    {"SwitchNotOnCasetbl", "CONST.pri 1\nSWITCH notatable\nnotatable: CONST.pri 2\nRETN", {}, 6,
     std::nullopt},
    {"CasetblExecutedFails", "CASETBL out\nout: RETN", {}, 6, std::nullopt},
    {"CallAndReturn", R"(PUSH.C 4
        PUSH.C 4
        CALL sub
        ADD.C 1
        RETN
        sub: PROC
        LOAD.S.pri 12
        SMUL.C 10
        RETN)", {}, 0, 41},
    {"JumpOutOfCode", "JUMP 100000", {}, 6, std::nullopt},
    {"JumpMisaligned", "JUMP 2", {}, 6, std::nullopt},
    {"JumpNegative", "JUMP -4", {}, 6, std::nullopt},
    {"JrelBack", "CONST.pri 3\nloop: ADD.C -1\nJZER out\nJREL loop\nout: CONST.pri 11\nRETN", {}, 0, 11},
    {"JrelOutOfCode", "JREL 0x40000000", {}, 6, std::nullopt},
    {"CallPriOutOfCode", "CONST.pri 0x7FFFFFF0\nCALL.pri", {}, 6, std::nullopt},
    {"JumpPriMisaligned", "CONST.pri 6\nJUMP.pri", {}, 6, std::nullopt},
    {"SctrlJumpOutOfCode", "CONST.pri -8\nSCTRL 6", {}, 6, std::nullopt},
    {"ReturnToBadAddress", "PUSH.C 7\nPUSH.C 0\nRET", {}, 6, std::nullopt},
    {"FallsOffTheEnd", "CONST.pri 1", {}, 6, std::nullopt},
    {"PushBelowZero", "ZERO.pri\nSCTRL 4\nPUSH.C 1\nRETN", {}, 5, std::nullopt},
    {"PopAboveStp", "LCTRL 3\nSCTRL 4\nPOP.pri\nRETN", {}, 5, std::nullopt},
    {"LoadOperandOutside", "LOAD.pri 0x7FFFFFF0\nRETN", {}, 5, std::nullopt},
    {"StorOperandNegative", "STOR.pri -4\nRETN", {}, 5, std::nullopt},
    {"FrameFormOutside", "CONST.pri -100\nSCTRL 5\nLOAD.S.pri 0\nRETN", {}, 5, std::nullopt},
    {"LrefInnerOutside", "CONST.pri -8\nSTOR.pri g\nLREF.pri g\nRETN", {}, 5, std::nullopt},
    {"SrefInnerOutside", "CONST.pri 0x40000000\nSTOR.pri g\nSREF.pri g\nRETN", {}, 5, std::nullopt},
    {"Lref", "CONST.pri arr\nSTOR.pri g\nLREF.pri g\nRETN", {}, 0, 10},
    {"MovsPastStp", "LCTRL 3\nADD.C -4\nMOVE.alt\nCONST.pri arr\nMOVS 8\nRETN", {}, 5, std::nullopt},
    {"MovsCopies", "CONST.alt arr\nCONST.pri g\nMOVS 4\nLOAD.pri arr\nRETN", {}, 0, 7},
    {"CmpsIntoGap", "LCTRL 2\nMOVE.alt\nCONST.pri arr\nCMPS 4\nRETN", {}, 5, std::nullopt},
    {"CmpsEqual", "CONST.alt arr\nCONST.pri arr\nCMPS 16\nRETN", {}, 0, 0},
    {"FillPastStp", "LCTRL 3\nMOVE.alt\nFILL 4\nRETN", {}, 5, std::nullopt},
    {"FillCells", "CONST.alt arr\nCONST.pri 5\nFILL 10\nCONST.alt arr\nCONST.pri 2\nLIDX\nRETN", {}, 0, 30},
    {"IncIInGap", "LCTRL 2\nINC.I\nRETN", {}, 5, std::nullopt},
    {"DecINegative", "CONST.pri -4\nDEC.I\nRETN", {}, 5, std::nullopt},
    {"IncI", "CONST.pri g\nINC.I\nLOAD.pri g\nRETN", {}, 0, 8},
    {"StackCollides", "STACK -2000\nRETN", {}, 3, std::nullopt},
    {"StackUnderflow", "STACK 4000\nRETN", {}, 7, std::nullopt},
    {"HeapCollides", "HEAP 2000\nRETN", {}, 3, std::nullopt},
    {"HeapUnderflow", "HEAP -1000000\nRETN", {}, 8, std::nullopt},
    {"PushRBelowZero", "PUSH.R 0x7FFFFFFF\nRETN", {}, 5, std::nullopt},
    {"AlignPri", "CONST.pri 8\nALIGN.pri 1\nRETN", {}, 0, 11},
    {"AlignFourDoesNothing", "CONST.pri 8\nALIGN.pri 4\nRETN", {}, 0, 8},
    {"LctrlCip", "LCTRL 6\nRETN", {}, 0, std::nullopt},
    {"FileSkipped", "FILE 3 \"level.sma\"\nLINE 10 3\nCONST.pri 6\nRETN", {}, 0, 6},
    {"SymbolSkipped", "SYMBOL 16 2 \"counter\"\nSRANGE 1 4\nCONST.pri 4\nRETN", {}, 0, 4},
    {"FileSizeOutOfCode", ".cell 124\n.cell 0x7FFFFFF0\nRETN", {}, 22, std::nullopt},
};

// Worked values from the table: SDIV floors, so -7/2 is -4 remainder 1 and 7/-2 is -4 remainder
// -1, while INT_MIN/-1 gives INT_MIN remainder 0. Shift counts keep only their low five bits, so
// SHL by 33 turns 1 into 2, LIDX.B 34 reads arr + 4, which holds 20, and IDXADDR.B 35 gives 100 +
// 8 = 108. ALIGN.pri 1 turns 8 into 11.
class ExecTable : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecTable, RunsAsExpected) {
    const ExecCase& c = GetParam();
    // LoadedScript assembles the program, and init must succeed before f can be run.
    LoadedScript s(program(c.body));
    ASSERT_TRUE(s.assembled().ok()) << s.assembled().error;
    ASSERT_EQ(s.init(), 0);
    // Taken after init, so the check at the end shows that each run, failing or not, leaves the
    // stack top where it found it.
    const int32_t entryStk = s.record()->stk;
    // -1 is the sentinel that failing runs must leave in place; HaltReturnsOperandWithPri is the
    // one case that sets a result alongside a nonzero error.
    int32_t result = -1;
    EXPECT_EQ(s.run("f", &result, c.args), c.error);
    if (c.result) {
        EXPECT_EQ(result, *c.result);
    } else if (c.error != 0) {
        EXPECT_EQ(result, -1) << "errors leave the result alone";
    }
    EXPECT_EQ(s.record()->stk, entryStk);
}

// Cases are named by their name field, which must therefore be unique and made only of letters,
// digits and underscores to form a valid test name.
INSTANTIATE_TEST_SUITE_P(Script, ExecTable, ::testing::ValuesIn(kExecCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
