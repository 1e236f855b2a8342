// The interpreter: one function of an initialised script run to its end. Registers are cells
// computed on uint32 so that all arithmetic wraps. Every data access is checked against the
// data section and every control transfer against the code section, so a damaged script ends
// with an error code instead of reaching outside its entry.
#include "script/script_image.h"
#include "script/script_opcodes.h"

#include "kot/system/bytes.h"

#include <cstring>
#include <utility>

using KOT::loadU32LE;
using KOT::storeU32LE;

// Limit on taken jumps shared by every run in the process. A negative value means no limit. Zero
// makes the next jump through JUMP_TO fail with ScriptErrInstruction. A positive value drops by
// one on each such jump. Calls, returns, branches, SWITCH and SCTRL 6 all count, but straight-line
// steps and the FILE/SYMBOL skips do not.
int64_t scriptJumpBudget = -1;

namespace {

// Number of scriptExec runs currently active, counting any run started again from inside a native
// callback.
int nestingDepth = 0;

struct DepthGuard {
    DepthGuard() { ++nestingDepth; }
    ~DepthGuard() { --nestingDepth; }
};

// Reinterprets the bits of a register as signed, so 0xFFFFFFFF reads as -1.
inline int32_t s32(uint32_t v) { return int32_t(v); }

} // namespace

int32_t scriptExec(ScriptRuntime* rt, int32_t* result, int32_t index, int32_t argCount,
                   const int32_t* args) {
    if (rt->callback == 0) return ScriptErrCallback;
    // This bit is cleared on every call, even one that then fails.
    rt->flags &= ~kScriptReserved;
    // scriptBrowse sets kScriptBrowsed only after its walk over the whole code succeeds.
    if (!(rt->flags & kScriptBrowsed)) return ScriptErrNotInitialised;
    ScriptImage img;
    if (!scriptImageOf(rt, &img)) return ScriptErrNotInitialised;
    const int32_t stp = rt->stp;
    // scriptInit stores the lowered stack top in the header and sets rt->stp to it minus dat. A
    // header Stp of 0x1000 with dat 0x200 therefore needs rt->stp == 0xE00.
    if (int64_t(stp) != int64_t(s32(loadU32LE(img.header + ScriptImageHeader::Stp))) - img.dat)
        return ScriptErrNotInitialised;
    const uint8_t* const code = img.code;
    uint8_t* const data = img.data;
    const uint32_t codeSize = img.codeSize;

    const int32_t entryStk = rt->stk;
    const int32_t entryHea = rt->hea;
    if (entryStk > stp) return ScriptErrStackLow;
    if (entryHea < 0) return ScriptErrHeapLow;

    uint32_t cip;
    // An index of -1 selects the header's main entry point. Any other index must name a public
    // stub.
    if (index == -1) {
        if (img.cip < 0) return ScriptErrIndex;
        cip = uint32_t(img.cip);
    } else {
        if (index < 0 || index >= img.numPublics) return ScriptErrIndex;
        cip = scriptStubAddress(img, img.publics, index);
    }
    // The depth is tested before the guard exists, so a refused call leaves nestingDepth
    // unchanged.
    if (nestingDepth >= kScriptMaxNesting) return ScriptErrStackHeap;
    DepthGuard depth;

    // Arguments, their byte count and the return address 0; the margin is checked before
    // anything is written.
    if (argCount < 0) argCount = 0;
    // Room is needed for the arguments, two more cells and a 64-byte gap above the heap. Example:
    // stk 1000, hea 900 and 2 arguments give 1000-8-8 = 984, which is at least 964, so the call
    // goes ahead.
    if (int64_t(entryStk) - 4 * int64_t(argCount) - 8 < int64_t(entryHea) + 64)
        return ScriptErrStackHeap;
    int32_t stk = entryStk - 4 * argCount;
    // args[0] lands at the lowest address, next to the byte-count cell. Continuing the example,
    // the arguments fill 992..999.
    for (int32_t i = 0; i < argCount; ++i) storeU32LE(data + stk + 4 * i, uint32_t(args[i]));
    stk -= 4;
    // Byte count 8 for two arguments, stored at 988.
    storeU32LE(data + stk, uint32_t(4 * argCount));
    stk -= 4;
    // Return address 0 at 984. When RET pops it, the run ends normally through done.
    storeU32LE(data + stk, 0);

    uint32_t pri = 0, alt = 0;
    int32_t frm = 0;
    int32_t hea = entryHea;
    int32_t err = ScriptOk;

    // Data access rules: `inData` for the operand, frame, push and pop forms; `valid` adds the
    // free space between heap and stack, as the indirect forms require.
    auto inData = [&](uint32_t a) { return s32(a) >= 0 && s32(a) < stp; };
    // Indirect accesses may not fall in the free gap [hea, stk) between heap and stack.
    auto valid = [&](uint32_t a) { return inData(a) && !(s32(a) >= hea && s32(a) < stk); };
    auto validRange = [&](uint32_t a, uint32_t n) {
        const int64_t lo = s32(a), hi = lo + int64_t(n);
        if (lo < 0 || hi > stp) return false;
        // The range must lie wholly below hea or wholly at or above stk. With hea 100 and stk 200,
        // a=96 and n=8 give hi 104, which overlaps the gap and is refused.
        return n == 0 || hi <= hea || lo >= stk || hea >= stk;
    };
    auto ld = [&](uint32_t a) { return loadU32LE(data + s32(a)); };
    auto st = [&](uint32_t a, uint32_t v) { storeU32LE(data + s32(a), v); };
    auto operand = [&](uint32_t k) { return loadU32LE(code + cip + 4 * k); };
    // A jump target must be a whole cell inside the code.
    auto target = [&](uint32_t t) { return t < codeSize && t % 4 == 0; };

// Every error path goes through fail, which still restores stk and hea at end.
#define FAIL(code)                                                                           \
    do {                                                                                     \
        err = (code);                                                                        \
        goto fail;                                                                           \
    } while (0)
// The new cell is checked before stk moves, so a failed push leaves stk as it was.
#define PUSH(v)                                                                              \
    do {                                                                                     \
        const uint32_t a_ = uint32_t(stk - 4);                                               \
        if (!inData(a_)) FAIL(ScriptErrMemory);                                              \
        stk -= 4;                                                                            \
        st(a_, (v));                                                                         \
    } while (0)
#define POP(dst)                                                                             \
    do {                                                                                     \
        if (!inData(uint32_t(stk))) FAIL(ScriptErrMemory);                                   \
        (dst) = ld(uint32_t(stk));                                                           \
        stk += 4;                                                                            \
    } while (0)
#define CHECK(a, rule)                                                                       \
    do {                                                                                     \
        if (!rule(a)) FAIL(ScriptErrMemory);                                                 \
    } while (0)
// A taken jump goes straight to next, which skips the cip += size at the bottom of the loop.
#define JUMP_TO(t)                                                                           \
    do {                                                                                     \
        const uint32_t t_ = (t);                                                             \
        if (!target(t_)) FAIL(ScriptErrInstruction);                                         \
        if (scriptJumpBudget == 0) FAIL(ScriptErrInstruction);                              \
        if (scriptJumpBudget > 0) --scriptJumpBudget;                                        \
        cip = t_;                                                                            \
        goto next;                                                                           \
    } while (0)
// When the condition is false, control falls through to the case's break and the next instruction.
#define BRANCH(cond)                                                                         \
    do {                                                                                     \
        if (cond) JUMP_TO(operand(1));                                                       \
    } while (0)

    for (;;) {
    next:
        // This is checked again on each fetch because FILE and SYMBOL reach next without going
        // through target().
        if (cip >= codeSize || cip % 4 != 0) FAIL(ScriptErrInstruction);
        const uint32_t op = loadU32LE(code + cip);
        // The subtraction is unsigned, so opcode 0 wraps to 0xFFFFFFFF. Only 1..kScriptOpcodeCount
        // pass.
        if (op - 1 >= uint32_t(kScriptOpcodeCount)) FAIL(ScriptErrInstruction);
        const uint32_t size = scriptOpcodeBytes(int32_t(op));
        // Ensures that every operand this opcode reads lies inside the code.
        if (cip + size > codeSize) FAIL(ScriptErrInstruction);
        uint32_t a;
        switch (op) {
        case OpLoadPri: a = operand(1); CHECK(a, inData); pri = ld(a); break;
        case OpLoadAlt: a = operand(1); CHECK(a, inData); alt = ld(a); break;
        // The addition wraps on uint32, so a negative frame offset is given as its
        // two's-complement cell.
        case OpLoadSPri: a = frm + operand(1); CHECK(a, inData); pri = ld(a); break;
        case OpLoadSAlt: a = frm + operand(1); CHECK(a, inData); alt = ld(a); break;
        case OpLrefPri:
        case OpLrefAlt:
        case OpLrefSPri:
        // Double indirection: the cell at the address holds a pointer. Both the cell and its
        // target need only lie in the data section.
        case OpLrefSAlt: {
            a = operand(1);
            if (op == OpLrefSPri || op == OpLrefSAlt) a += frm;
            CHECK(a, inData);
            a = ld(a);
            CHECK(a, inData);
            (op == OpLrefPri || op == OpLrefSPri ? pri : alt) = ld(a);
            break;
        }
        // Addresses taken from a register use the stricter rule, so they may not touch the
        // heap-stack gap.
        case OpLoadI: CHECK(pri, valid); pri = ld(pri); break;
        case OpLodbI: {
            CHECK(pri, valid);
            const uint32_t n = operand(1);
            // Width 2 combines two bytes in little-endian order.
            if (n == 1) pri = data[s32(pri)];
            else if (n == 2) pri = uint32_t(data[s32(pri)]) | uint32_t(data[s32(pri) + 1]) << 8;
            else if (n == 4) pri = ld(pri);
            break;
        }
        case OpConstPri: pri = operand(1); break;
        case OpConstAlt: alt = operand(1); break;
        case OpAddrPri: pri = frm + operand(1); break;
        case OpAddrAlt: alt = frm + operand(1); break;
        case OpStorPri: a = operand(1); CHECK(a, inData); st(a, pri); break;
        case OpStorAlt: a = operand(1); CHECK(a, inData); st(a, alt); break;
        case OpStorSPri: a = frm + operand(1); CHECK(a, inData); st(a, pri); break;
        case OpStorSAlt: a = frm + operand(1); CHECK(a, inData); st(a, alt); break;
        case OpSrefPri:
        case OpSrefAlt:
        case OpSrefSPri:
        case OpSrefSAlt: {
            a = operand(1);
            if (op == OpSrefSPri || op == OpSrefSAlt) a += frm;
            CHECK(a, inData);
            a = ld(a);
            CHECK(a, inData);
            st(a, op == OpSrefPri || op == OpSrefSPri ? pri : alt);
            break;
        }
        case OpStorI: CHECK(alt, valid); st(alt, pri); break;
        case OpStrbI: {
            CHECK(alt, valid);
            const uint32_t n = operand(1);
            if (n == 1) data[s32(alt)] = uint8_t(pri);
            else if (n == 2) {
                data[s32(alt)] = uint8_t(pri);
                data[s32(alt) + 1] = uint8_t(pri >> 8);
            } else if (n == 4) st(alt, pri);
            break;
        }
        case OpLidx: a = alt + 4 * pri; CHECK(a, valid); pri = ld(a); break;
        // The shift count is masked to 0..31, so the shift is always defined in C++.
        case OpLidxB: a = alt + (pri << (operand(1) & 31)); CHECK(a, valid); pri = ld(a); break;
        case OpIdxaddr: pri = alt + 4 * pri; break;
        case OpIdxaddrB: pri = alt + (pri << (operand(1) & 31)); break;
        case OpAlignPri: if (operand(1) < 4) pri ^= 4 - operand(1); break;
        case OpAlignAlt: if (operand(1) < 4) alt ^= 4 - operand(1); break;
        // Control registers 0..6 are readable. Any other number leaves pri unchanged.
        case OpLctrl:
            switch (operand(1)) {
            case 0: pri = img.cod; break;
            case 1: pri = img.dat; break;
            case 2: pri = uint32_t(hea); break;
            case 3: pri = uint32_t(stp); break;
            case 4: pri = uint32_t(stk); break;
            case 5: pri = uint32_t(frm); break;
            // Register 6 reads as the address of the next instruction.
            case 6: pri = cip + size; break;
            default: break;
            }
            break;
        // Registers are written as given. Later accesses are checked against hea and stk as they
        // then stand.
        case OpSctrl:
            switch (operand(1)) {
            case 2: hea = s32(pri); break;
            case 4: stk = s32(pri); break;
            case 5: frm = s32(pri); break;
            // Setting register 6 is a jump, with target and budget checks.
            case 6: JUMP_TO(pri);
            default: break;
            }
            break;
        case OpMovePri: pri = alt; break;
        case OpMoveAlt: alt = pri; break;
        case OpXchg: std::swap(pri, alt); break;
        case OpPushPri: PUSH(pri); break;
        case OpPushAlt: PUSH(alt); break;
        case OpPushR:
            // Each push is checked separately, so a large count stops with ScriptErrMemory once
            // stk would fall below 0.
            for (uint32_t n = operand(1); n > 0; --n) PUSH(pri);
            break;
        case OpPushC: PUSH(operand(1)); break;
        case OpPush: a = operand(1); CHECK(a, inData); PUSH(ld(a)); break;
        case OpPushS: a = frm + operand(1); CHECK(a, inData); PUSH(ld(a)); break;
        case OpPopPri: POP(pri); break;
        case OpPopAlt: POP(alt); break;
        // alt receives the old stk. The operand wraps, so a negative value reserves stack and a
        // positive one releases it.
        case OpStack:
            alt = uint32_t(stk);
            stk = s32(uint32_t(stk) + operand(1));
            if (int64_t(stk) < int64_t(hea) + 64) FAIL(ScriptErrStackHeap);
            if (stk > stp) FAIL(ScriptErrStackLow);
            break;
        // alt receives the old heap top. The same 64-byte gap is required, and the heap may not go
        // below 0.
        case OpHeap:
            alt = uint32_t(hea);
            hea = s32(uint32_t(hea) + operand(1));
            if (int64_t(stk) < int64_t(hea) + 64) FAIL(ScriptErrStackHeap);
            if (hea < 0) FAIL(ScriptErrHeapLow);
            break;
        // After PROC, the cell at frm holds the caller's frm, frm+4 the return address and frm+8
        // the argument byte count.
        case OpProc: PUSH(uint32_t(frm)); frm = stk; break;
        case OpRet:
        case OpRetn: {
            uint32_t f, ret;
            POP(f);
            POP(ret);
            frm = s32(f);
            if (op == OpRetn) {
                uint32_t n;
                POP(n);
                stk = s32(uint32_t(stk) + n);
            }
            // Only the return address 0 pushed at entry ends the run here.
            if (ret == 0) goto done;
            JUMP_TO(ret);
        }
        // The pushed return address is that of the instruction after the call.
        case OpCall: PUSH(cip + size); JUMP_TO(operand(1));
        case OpCallPri: PUSH(cip + size); JUMP_TO(pri);
        case OpJump: JUMP_TO(operand(1));
        // The offset counts from the next instruction: cip 40, size 8 and operand 16 jump to 64.
        case OpJrel: JUMP_TO(cip + size + operand(1));
        case OpJzer: BRANCH(pri == 0); break;
        case OpJnz: BRANCH(pri != 0); break;
        case OpJeq: BRANCH(pri == alt); break;
        case OpJneq: BRANCH(pri != alt); break;
        // These four compare unsigned values, and the JS forms compare signed ones.
        case OpJless: BRANCH(pri < alt); break;
        case OpJleq: BRANCH(pri <= alt); break;
        case OpJgrtr: BRANCH(pri > alt); break;
        case OpJgeq: BRANCH(pri >= alt); break;
        case OpJsless: BRANCH(s32(pri) < s32(alt)); break;
        case OpJsleq: BRANCH(s32(pri) <= s32(alt)); break;
        case OpJsgrtr: BRANCH(s32(pri) > s32(alt)); break;
        case OpJsgeq: BRANCH(s32(pri) >= s32(alt)); break;
        case OpShl: pri <<= (alt & 31); break;
        case OpShr: pri >>= (alt & 31); break;
        case OpSshr: pri = uint32_t(s32(pri) >> (alt & 31)); break;
        case OpShlCPri: pri <<= (operand(1) & 31); break;
        case OpShlCAlt: alt <<= (operand(1) & 31); break;
        case OpShrCPri: pri >>= (operand(1) & 31); break;
        case OpShrCAlt: alt >>= (operand(1) & 31); break;
        case OpSmul:
        case OpUmul: pri *= alt; break;
        case OpSdiv:
        case OpSdivAlt: {
            // Floored division in 64 bits: the remainder takes the divisor's sign and
            // INT_MIN / -1 wraps to INT_MIN with remainder 0 instead of trapping.
            const int64_t dividend = op == OpSdiv ? s32(pri) : s32(alt);
            const int64_t divisor = op == OpSdiv ? s32(alt) : s32(pri);
            if (divisor == 0) FAIL(ScriptErrDivide);
            // Example: -7 divided by 2 gives r = ((-1)+2)%2 = 1 and quotient (-7-1)/2 = -4. 7
            // divided by -2 gives r = -1 and quotient -4.
            const int64_t r = ((dividend % divisor) + divisor) % divisor;
            pri = uint32_t((dividend - r) / divisor);
            alt = uint32_t(r);
            break;
        }
        case OpUdiv:
        case OpUdivAlt: {
            const uint32_t dividend = op == OpUdiv ? pri : alt;
            const uint32_t divisor = op == OpUdiv ? alt : pri;
            if (divisor == 0) FAIL(ScriptErrDivide);
            pri = dividend / divisor;
            alt = dividend % divisor;
            break;
        }
        case OpAdd: pri += alt; break;
        case OpSub: pri -= alt; break;
        case OpSubAlt: pri = alt - pri; break;
        case OpAnd: pri &= alt; break;
        case OpOr: pri |= alt; break;
        case OpXor: pri ^= alt; break;
        // Logical not: any nonzero value becomes 0.
        case OpNot: pri = pri == 0 ? 1 : 0; break;
        case OpNeg: pri = 0u - pri; break;
        case OpInvert: pri = ~pri; break;
        case OpAddC: pri += operand(1); break;
        case OpSmulC: pri *= operand(1); break;
        case OpZeroPri: pri = 0; break;
        case OpZeroAlt: alt = 0; break;
        case OpZero: a = operand(1); CHECK(a, inData); st(a, 0); break;
        case OpZeroS: a = frm + operand(1); CHECK(a, inData); st(a, 0); break;
        // Sign-extends the low byte: 0x80 becomes 0xFFFFFF80.
        case OpSignPri: pri = uint32_t(int32_t(int8_t(pri & 0xFF))); break;
        case OpSignAlt: alt = uint32_t(int32_t(int8_t(alt & 0xFF))); break;
        case OpEq: pri = pri == alt; break;
        case OpNeq: pri = pri != alt; break;
        case OpLess: pri = pri < alt; break;
        case OpLeq: pri = pri <= alt; break;
        case OpGrtr: pri = pri > alt; break;
        case OpGeq: pri = pri >= alt; break;
        case OpSless: pri = s32(pri) < s32(alt); break;
        case OpSleq: pri = s32(pri) <= s32(alt); break;
        case OpSgrtr: pri = s32(pri) > s32(alt); break;
        case OpSgeq: pri = s32(pri) >= s32(alt); break;
        case OpEqCPri: pri = pri == operand(1); break;
        // The comparison of alt is still written to pri.
        case OpEqCAlt: pri = alt == operand(1); break;
        case OpIncPri: ++pri; break;
        case OpIncAlt: ++alt; break;
        case OpInc: a = operand(1); CHECK(a, inData); st(a, ld(a) + 1); break;
        case OpIncS: a = frm + operand(1); CHECK(a, inData); st(a, ld(a) + 1); break;
        case OpIncI: CHECK(pri, valid); st(pri, ld(pri) + 1); break;
        case OpDecPri: --pri; break;
        case OpDecAlt: --alt; break;
        case OpDec: a = operand(1); CHECK(a, inData); st(a, ld(a) - 1); break;
        case OpDecS: a = frm + operand(1); CHECK(a, inData); st(a, ld(a) - 1); break;
        case OpDecI: CHECK(pri, valid); st(pri, ld(pri) - 1); break;
        case OpMovs: {
            const uint32_t n = operand(1);
            if (!validRange(pri, n) || !validRange(alt, n)) FAIL(ScriptErrMemory);
            // memmove is used because the source at pri and the destination at alt may overlap.
            if (n) std::memmove(data + s32(alt), data + s32(pri), n);
            break;
        }
        case OpCmps: {
            const uint32_t n = operand(1);
            if (!validRange(pri, n) || !validRange(alt, n)) FAIL(ScriptErrMemory);
            int32_t diff = 0;
            // Stops at the first differing byte and gives alt's byte minus pri's. The result is 0
            // when all bytes match or n is 0.
            for (uint32_t i = 0; i < n && diff == 0; ++i)
                diff = int32_t(data[s32(alt) + i]) - int32_t(data[s32(pri) + i]);
            pri = uint32_t(diff);
            break;
        }
        case OpFill: {
            // Rounded down to whole cells: 10 becomes 8, which fills two cells.
            const uint32_t n = operand(1) & ~3u;
            if (!validRange(alt, n)) FAIL(ScriptErrMemory);
            for (uint32_t i = 0; i < n; i += 4) st(alt + i, pri);
            break;
        }
        // HALT writes result even when its operand makes err nonzero.
        case OpHalt:
            if (result) *result = s32(pri);
            err = s32(operand(1));
            goto end;
        case OpBounds:
            // pri must lie in 0..operand inclusive, compared as signed values.
            if (s32(pri) < 0 || s32(pri) > s32(operand(1))) FAIL(ScriptErrBounds);
            break;
        case OpSysreqPri:
        case OpSysreqC: {
            const uint32_t native = op == OpSysreqPri ? pri : operand(1);
            // The handler reads its arguments as cells at stk.
            if (!inData(uint32_t(stk)) || stk % 4 != 0) FAIL(ScriptErrMemory);
            rt->hea = hea;
            rt->frm = frm;
            rt->stk = stk;
            // The handler sees cip as the address of the next instruction.
            rt->cip = s32(cip + size);
            auto callback = reinterpret_cast<ScriptCallback>(
                resolveHandle(scriptField(rt->callback), HandleKind::ScriptCallback));
            if (!callback) FAIL(ScriptErrCallback);
            // pri is passed in as the handler's value and is replaced only when the handler
            // returns ScriptOk.
            int32_t value = s32(pri);
            const int32_t code = callback(rt, s32(native), &value,
                                          reinterpret_cast<int32_t*>(data + stk));
            if (code != ScriptOk) FAIL(code);
            pri = uint32_t(value);
            break;
        }
        case OpFile: {
            const uint32_t sz = operand(1);
            if (sz > codeSize) FAIL(ScriptErrInstruction);
            // Skips the opcode, the size cell and sz more bytes. The fetch at next then checks the
            // new cip.
            cip = cip + 8 + sz;
            goto next;
        }
        case OpLine:
            rt->curline = s32(operand(1));
            rt->curfile = s32(operand(2));
            break;
        case OpSymbol: {
            const uint32_t sz = operand(1);
            // Operands 2 and 3 lie at cip+8 and cip+12, so the instruction needs 16 bytes of code.
            if (sz < 8 || sz > codeSize || cip + 16 > codeSize) FAIL(ScriptErrInstruction);
            rt->dbgaddr = s32(operand(2));
            rt->dbgparam = s32(operand(3));
            cip = cip + 8 + sz;
            goto next;
        }
        case OpSrange:
            rt->dbgaddr = s32(operand(1));
            rt->dbgparam = s32(operand(2));
            break;
        case OpJumpPri: JUMP_TO(pri);
        case OpSwitch: {
            // The table must be a whole CASETBL inside the code.
            const uint32_t t = operand(1);
            if (!target(t) || uint64_t(t) + 12 > codeSize || loadU32LE(code + t) != OpCasetbl)
                FAIL(ScriptErrInstruction);
            // Layout: opcode, count n, default address at +8, then n pairs of value and address
            // from +12. With n=2 the table spans 28 bytes.
            const uint32_t n = loadU32LE(code + t + 4);
            if (uint64_t(t) + 12 + 8 * uint64_t(n) > codeSize) FAIL(ScriptErrInstruction);
            uint32_t dest = loadU32LE(code + t + 8);
            // The first matching value wins. With no match, control goes to the default address.
            for (uint32_t i = 0; i < n; ++i)
                if (loadU32LE(code + t + 12 + 8 * i) == pri) {
                    dest = loadU32LE(code + t + 16 + 8 * i);
                    break;
                }
            JUMP_TO(dest);
        }
        case OpCasetbl:
        default:
            // A case table is data; running into one is an invalid instruction.
            FAIL(ScriptErrInstruction);
        }
        // Only instructions that neither jump nor halt reach this point.
        cip += size;
    }

done:
    // Reached only when RET pops the entry return address 0.
    if (result) *result = s32(pri);
    err = ScriptOk;
    goto end;
fail:
    // Errors leave result unwritten.
end:
    // Stack and heap revert to their entry values on every outcome. frm and cip keep whatever the
    // last native call stored.
    rt->stk = entryStk;
    rt->hea = entryHea;
    return err;

#undef FAIL
#undef PUSH
#undef POP
#undef CHECK
#undef JUMP_TO
#undef BRANCH
}
