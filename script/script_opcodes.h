#pragma once
// The one opcode table of the script machine: number, mnemonic, operand count and the kind of
// each operand. The browse walks code by it, the interpreter sizes its fetch checks from it and
// the test assembler encodes from it, so the three can never disagree.
#include <cstdint>

enum class ScriptOperand : uint8_t {
    Value,      // a plain number
    Data,       // a data address (byte offset from the data section)
    Frame,      // an offset from the frame pointer
    Code,       // a code address (byte offset from the code section)
    Relative,   // a code offset relative to the end of the operand
    Native,     // an index into the native table
    Variable,   // the operands that follow depend on the instruction (FILE, SYMBOL, CASETBL)
};

struct ScriptOpcodeInfo {
    const char* mnemonic;
    uint8_t operandCount;          // fixed operand cells; variable forms give their first ones
    ScriptOperand operands[4];
};

inline constexpr int kScriptOpcodeCount = 130;  // numbered 1 to 130

enum ScriptOpcode : int32_t {
    OpLoadPri = 1, OpLoadAlt, OpLoadSPri, OpLoadSAlt, OpLrefPri, OpLrefAlt, OpLrefSPri,
    OpLrefSAlt, OpLoadI, OpLodbI, OpConstPri, OpConstAlt, OpAddrPri, OpAddrAlt, OpStorPri,
    OpStorAlt, OpStorSPri, OpStorSAlt, OpSrefPri, OpSrefAlt, OpSrefSPri, OpSrefSAlt, OpStorI,
    OpStrbI, OpLidx, OpLidxB, OpIdxaddr, OpIdxaddrB, OpAlignPri, OpAlignAlt, OpLctrl, OpSctrl,
    OpMovePri, OpMoveAlt, OpXchg, OpPushPri, OpPushAlt, OpPushR, OpPushC, OpPush, OpPushS,
    OpPopPri, OpPopAlt, OpStack, OpHeap, OpProc, OpRet, OpRetn, OpCall, OpCallPri, OpJump,
    OpJrel, OpJzer, OpJnz, OpJeq, OpJneq, OpJless, OpJleq, OpJgrtr, OpJgeq, OpJsless, OpJsleq,
    OpJsgrtr, OpJsgeq, OpShl, OpShr, OpSshr, OpShlCPri, OpShlCAlt, OpShrCPri, OpShrCAlt, OpSmul,
    OpSdiv, OpSdivAlt, OpUmul, OpUdiv, OpUdivAlt, OpAdd, OpSub, OpSubAlt, OpAnd, OpOr, OpXor,
    OpNot, OpNeg, OpInvert, OpAddC, OpSmulC, OpZeroPri, OpZeroAlt, OpZero, OpZeroS, OpSignPri,
    OpSignAlt, OpEq, OpNeq, OpLess, OpLeq, OpGrtr, OpGeq, OpSless, OpSleq, OpSgrtr, OpSgeq,
    OpEqCPri, OpEqCAlt, OpIncPri, OpIncAlt, OpInc, OpIncS, OpIncI, OpDecPri, OpDecAlt, OpDec,
    OpDecS, OpDecI, OpMovs, OpCmps, OpFill, OpHalt, OpBounds, OpSysreqPri, OpSysreqC, OpFile,
    OpLine, OpSymbol, OpSrange, OpJumpPri, OpSwitch, OpCasetbl,
};
static_assert(OpCasetbl == kScriptOpcodeCount);

// Row 0 is unused so that a row's index is its opcode.
extern const ScriptOpcodeInfo kScriptOpcodes[kScriptOpcodeCount + 1];

// Bytes of the opcode cell and its fixed operands (variable forms: their leading operands).
inline uint32_t scriptOpcodeBytes(int32_t opcode) {
    return 4u + 4u * kScriptOpcodes[opcode].operandCount;
}

// The opcode with that mnemonic (case-insensitive), 0 when none has it.
int32_t findScriptOpcode(const char* mnemonic);
