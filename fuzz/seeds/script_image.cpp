/*
 * Assembles kLevelScript under a list of ScriptBuildOptions changes and adds each entry image as a
 * seed. The unchanged "plain" build is among them. It then adds a script that jumps to 100000, one
 * whose only label jumps to itself, and the level script cut to half its length.
 */
#include "tests/support/registry.h"
#include "tests/support/script_assembler.h"

#include <functional>

namespace {

// start increments counter and switches on it. A value of 1 calls worker through callScript and
// returns 0, 2 returns 1, and any other value returns -1. preStart pushes three values ending with
// flag and 8, calls setv and drops 12 bytes of stack.
const char* const kLevelScript = R"(
    native setv
    native getv
    native callScript
    native sound
    string flag "karneCut1"
    packed worker "worker"
    data counter 0
    public preStart
    PROC
    PUSH.C 1
    PUSH.C flag
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    RETN
    public start
    PROC
    FILE 1 "level.sma"
    LINE 4 1
    INC counter
    LOAD.pri counter
    SWITCH cases
    cases: CASETBL other 1 first 2 second
    first:
    PUSH.C 1
    PUSH.C worker
    PUSH.C 8
    SYSREQ.C callScript
    STACK 12
    CONST.pri 0
    RETN
    second: CONST.pri 1
    RETN
    other: CONST.pri -1
    RETN
    public worker
    PROC
    SYMBOL 0 0 "counter"
    CONST.pri -1
    RETN
    main
    PROC
    ZERO.pri
    RETN
)";

} // namespace

KRUX_FUZZ_SEEDS(script_image) {
    using testsupport::ScriptBuildOptions;
    // Each lambda edits a default ScriptBuildOptions, and "plain" leaves it untouched.
    const std::pair<const char*, std::function<void(ScriptBuildOptions&)>> variants[] = {
        {"plain", [](ScriptBuildOptions&) {}},
        {"compact", [](ScriptBuildOptions& o) { o.compact = true; }},
        {"debug", [](ScriptBuildOptions& o) { o.debugFlag = true; }},
        {"bad_magic", [](ScriptBuildOptions& o) { o.magic = 0x1234; }},
        {"defsize20", [](ScriptBuildOptions& o) { o.defsize = 20; }},
        {"version4", [](ScriptBuildOptions& o) { o.machineVersion = 4; }},
        {"stp_zero", [](ScriptBuildOptions& o) { o.stp = 0; }},
        {"stp_max", [](ScriptBuildOptions& o) { o.stp = 0x7FFFFFFF; }},
        {"compact_too_long",
         [](ScriptBuildOptions& o) {
             o.compact = true;
             o.compactExtraCells = 4;
         }},
        {"file_past_code", [](ScriptBuildOptions& o) { o.fileSizeExtra = 4096; }},
        {"opcode131", [](ScriptBuildOptions& o) { o.appendBadOpcode = true; }},
        {"record_flagged", [](ScriptBuildOptions& o) { o.recordFlags = 0xA000; }},
        {"natives_outside", [](ScriptBuildOptions& o) { o.nativesOffset = 0x7FFFFF00; }},
    };
    for (auto& [name, damage] : variants) {
        // A fresh ScriptBuildOptions for each variant, so no change carries into the next build.
        ScriptBuildOptions o;
        damage(o);
        sink.add(name, testsupport::assembleScript(kLevelScript, o).entry);
    }
    auto jumps = testsupport::assembleScript("public start\nPROC\nJUMP 100000\n");
    sink.add("jump_out_of_code", jumps.entry);
    auto loop = testsupport::assembleScript("public start\nloop: JUMP loop\n");
    sink.add("endless_loop", loop.entry);
    auto full = testsupport::assembleScript(kLevelScript).entry;
    // Integer division keeps the first half, so a 1001-byte image keeps 500 bytes.
    full.resize(full.size() / 2);
    sink.add("cut_in_half", full);
}
