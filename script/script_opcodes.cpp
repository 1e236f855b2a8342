/*
 * Builds the opcode table that the browse, interpreter and test assembler read, with row i
 * describing opcode i and row 0 a placeholder. Three constexpr helpers fill each row's mnemonic,
 * operand count and operand kinds. findScriptOpcode maps a mnemonic back to its number by scanning
 * the same table.
 */
#include "script/script_opcodes.h"

#include <strings.h>

namespace {
using K = ScriptOperand;
// The empty braces value-initialise the operand array, so unused kinds read as Value (0); op1 and
// op2 likewise leave their trailing kinds at Value.
constexpr ScriptOpcodeInfo op0(const char* m) { return {m, 0, {}}; }
constexpr ScriptOpcodeInfo op1(const char* m, K a) { return {m, 1, {a}}; }
constexpr ScriptOpcodeInfo op2(const char* m, K a, K b) { return {m, 2, {a, b}}; }
} // namespace

// Row order must follow ScriptOpcode exactly, because inserting or dropping a row shifts every
// later opcode. A variable row lists only its leading cells: CASETBL's count of 2 gives
// scriptOpcodeBytes 4 + 4*2 = 12 (opcode, count, default target), and its n pairs follow.
const ScriptOpcodeInfo kScriptOpcodes[kScriptOpcodeCount + 1] = {
    op0("(none)"),
    op1("LOAD.pri", K::Data), op1("LOAD.alt", K::Data),
    op1("LOAD.S.pri", K::Frame), op1("LOAD.S.alt", K::Frame),
    op1("LREF.pri", K::Data), op1("LREF.alt", K::Data),
    op1("LREF.S.pri", K::Frame), op1("LREF.S.alt", K::Frame),
    op0("LOAD.I"), op1("LODB.I", K::Value),
    op1("CONST.pri", K::Value), op1("CONST.alt", K::Value),
    op1("ADDR.pri", K::Frame), op1("ADDR.alt", K::Frame),
    op1("STOR.pri", K::Data), op1("STOR.alt", K::Data),
    op1("STOR.S.pri", K::Frame), op1("STOR.S.alt", K::Frame),
    op1("SREF.pri", K::Data), op1("SREF.alt", K::Data),
    op1("SREF.S.pri", K::Frame), op1("SREF.S.alt", K::Frame),
    op0("STOR.I"), op1("STRB.I", K::Value),
    op0("LIDX"), op1("LIDX.B", K::Value),
    op0("IDXADDR"), op1("IDXADDR.B", K::Value),
    op1("ALIGN.pri", K::Value), op1("ALIGN.alt", K::Value),
    op1("LCTRL", K::Value), op1("SCTRL", K::Value),
    op0("MOVE.pri"), op0("MOVE.alt"), op0("XCHG"),
    op0("PUSH.pri"), op0("PUSH.alt"), op1("PUSH.R", K::Value),
    op1("PUSH.C", K::Value), op1("PUSH", K::Data), op1("PUSH.S", K::Frame),
    op0("POP.pri"), op0("POP.alt"),
    op1("STACK", K::Value), op1("HEAP", K::Value),
    op0("PROC"), op0("RET"), op0("RETN"),
    op1("CALL", K::Code), op0("CALL.pri"),
    op1("JUMP", K::Code), op1("JREL", K::Relative),
    op1("JZER", K::Code), op1("JNZ", K::Code), op1("JEQ", K::Code), op1("JNEQ", K::Code),
    op1("JLESS", K::Code), op1("JLEQ", K::Code), op1("JGRTR", K::Code), op1("JGEQ", K::Code),
    op1("JSLESS", K::Code), op1("JSLEQ", K::Code), op1("JSGRTR", K::Code),
    op1("JSGEQ", K::Code),
    op0("SHL"), op0("SHR"), op0("SSHR"),
    op1("SHL.C.pri", K::Value), op1("SHL.C.alt", K::Value),
    op1("SHR.C.pri", K::Value), op1("SHR.C.alt", K::Value),
    op0("SMUL"), op0("SDIV"), op0("SDIV.alt"), op0("UMUL"), op0("UDIV"), op0("UDIV.alt"),
    op0("ADD"), op0("SUB"), op0("SUB.alt"), op0("AND"), op0("OR"), op0("XOR"),
    op0("NOT"), op0("NEG"), op0("INVERT"),
    op1("ADD.C", K::Value), op1("SMUL.C", K::Value),
    op0("ZERO.pri"), op0("ZERO.alt"), op1("ZERO", K::Data), op1("ZERO.S", K::Frame),
    op0("SIGN.pri"), op0("SIGN.alt"),
    op0("EQ"), op0("NEQ"), op0("LESS"), op0("LEQ"), op0("GRTR"), op0("GEQ"),
    op0("SLESS"), op0("SLEQ"), op0("SGRTR"), op0("SGEQ"),
    op1("EQ.C.pri", K::Value), op1("EQ.C.alt", K::Value),
    op0("INC.pri"), op0("INC.alt"), op1("INC", K::Data), op1("INC.S", K::Frame), op0("INC.I"),
    op0("DEC.pri"), op0("DEC.alt"), op1("DEC", K::Data), op1("DEC.S", K::Frame), op0("DEC.I"),
    op1("MOVS", K::Value), op1("CMPS", K::Value), op1("FILL", K::Value),
    op1("HALT", K::Value), op1("BOUNDS", K::Value),
    op0("SYSREQ.pri"), op1("SYSREQ.C", K::Native),
    // FILE: size, then `size` bytes (file number and name); SYMBOL: size, then `size` bytes
    // (address, parameter and name).
    op1("FILE", K::Variable), op2("LINE", K::Value, K::Value),
    op1("SYMBOL", K::Variable), op2("SRANGE", K::Value, K::Value),
    op0("JUMP.pri"), op1("SWITCH", K::Code),
    // CASETBL: count n, default target, then n pairs {value, target}.
    op2("CASETBL", K::Variable, K::Code),
};

// Case-insensitive linear scan, so "load.pri" and "LOAD.PRI" both return 1.
int32_t findScriptOpcode(const char* mnemonic) {
    // The scan starts at 1, so "(none)" never matches and 0 can mean not found.
    for (int i = 1; i <= kScriptOpcodeCount; ++i)
        if (strcasecmp(kScriptOpcodes[i].mnemonic, mnemonic) == 0) return i;
    return 0;
}
