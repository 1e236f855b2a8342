/*
 * Seeds the script executor fuzzer with single procedures. Each input is an argument-count byte
 * followed by the code cells of public f. Each procedure is assembled from a short body that
 * exercises stack parameters, signed division edges, a loop, memory moves, a switch table, stack
 * and heap moves, native calls, indirect access or debug opcodes.
 */
#include "tests/support/registry.h"
#include "tests/support/script_assembler.h"

#include "kot/system/bytes.h"

#include <algorithm>

namespace {

// The code cells of public "f" of a body, with the argument-count byte in front.
std::vector<uint8_t> cells(const char* body, uint8_t argCount) {
    auto script = testsupport::assembleScript(std::string("public f\n") + body + "\n");
    const uint8_t* image = script.entry.data() + 96;
    // cod and dat are read as little-endian 32-bit offsets at bytes 12 and 16 of image, and the
    // bytes from cod up to dat are copied. So cod 56 and dat 80 would give 24 code bytes plus the
    // count byte, 25 in all.
    const uint32_t cod = KOT::loadU32LE(image + 12), dat = KOT::loadU32LE(image + 16);
    std::vector<uint8_t> out(1 + (dat - cod));
    out[0] = argCount;
    std::copy(image + cod, image + dat, out.begin() + 1);
    return out;
}

} // namespace

KRUX_FUZZ_SEEDS(script_exec) {
    sink.add("params", cells("PROC\nLOAD.S.pri 12\nLOAD.S.alt 16\nADD\nRETN", 2));
    // 0x80000000 divided by -1 is the one signed 32-bit quotient that does not fit.
    sink.add("divide", cells("PROC\nCONST.pri 0x80000000\nCONST.alt -1\nSDIV\nSDIV.alt\nRETN", 0));
    sink.add("loop", cells("PROC\nCONST.pri 100\nl: ADD.C -1\nJNZ l\nRETN", 0));
    sink.add("memory", cells("PROC\nLCTRL 2\nMOVE.alt\nCONST.pri 4\nMOVS 64\nFILL 8\nCMPS 4\nRETN", 0));
    sink.add("switch", cells("PROC\nCONST.pri 2\nSWITCH t\nt: CASETBL d 1 a 2 b\na: RETN\nb: RETN\nd: RETN", 1));
    sink.add("stack", cells("PROC\nPUSH.R 1000\nSTACK -100000\nHEAP 8\nRETN", 3));
    sink.add("natives", cells("PROC\nPUSH.C 0\nPUSH.S 16\nPUSH.C 8\nSYSREQ.C 4\nSTACK 12\n"
                              "PUSH.S 12\nPUSH.C 4\nSYSREQ.C 0\nSTACK 8\nSYSREQ.pri\nRETN", 2));
    sink.add("indirect", cells("PROC\nLREF.S.pri 12\nSREF.S.alt 12\nLODB.I 2\nSTRB.I 1\nRETN", 4));
    sink.add("debug", cells("PROC\nFILE 1 \"x\"\nLINE 1 1\nSYMBOL 0 0 \"y\"\nSRANGE 0 0\nHALT 3", 0));
}
