// Native calls: the callback, argument copies, errors, nested runs, strings and the commands
// built here.
#include "engine/math/gamerandom.h"
#include "frontend/front_end_flags.h"
#include "play/play_state.h"
#include "game/level_loader.h"
#include "player/item_prop_hooks.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/native_table.h"
#include "script/script_strings.h"
#include "script/story_globals.h"
#include "tests/script/script_fixture.h"

#include <cstring>
#include <string>

namespace {

// A native that sets an error: the run ends with it and stk is back at its start.
int32_t failingNative(ScriptRuntime* record, const int32_t*) {
    // The run stops with this code as scriptExec's return value; the native's own return of 5 is
    // never written to the result, which the test checks still holds 99.
    record->error = 13;
    return 5;
}

TEST(NativeCalls, ErrorEndsTheRunWithStackRestored) {
    BoundScript s(R"(
        native fails
        public f
        PROC
        PUSH.C 1
        PUSH.C 4
        SYSREQ.C fails
        STACK 8
        CONST.pri 3
        RETN
    )");
    s.setNative(0, &failingNative);
    // Taken before the run, so the last check shows that the interpreter drops the two cells
    // pushed before the failing call even though STACK 8 never runs.
    const int32_t stk = s.record()->stk;
    int32_t result = 99;
    EXPECT_EQ(scriptExec(s.record(), &result, 0, 0, nullptr), 13);
    EXPECT_EQ(result, 99);
    EXPECT_EQ(s.record()->stk, stk);
}

// Holds the byte-count cell plus up to kScriptMaxNativeArgs arguments. recordArgs copies this full
// size from params whatever count the script passed, so the cells past the real arguments show
// what the interpreter hands the native there.
int32_t seenArgs[kScriptMaxNativeArgs + 1];
int32_t recordArgs(ScriptRuntime*, const int32_t* params) {
    std::memcpy(seenArgs, params, sizeof seenArgs);
    // The script pushes 30, 12 and then the byte count 8, so params arrives as {8, 12, 30} and the
    // sum is 12 + 30 = 42.
    return params[1] + params[2];
}

TEST(NativeCalls, ArgumentsAndResult) {
    BoundScript s(R"(
        native args
        public f
        PROC
        PUSH.C 30
        PUSH.C 12
        PUSH.C 8
        SYSREQ.C args
        STACK 12
        RETN
        public lying          ; claims 400 bytes of arguments near the stack top
        PROC
        PUSH.C 400
        SYSREQ.C args
        STACK 4
        RETN
    )");
    s.setNative(0, &recordArgs);
    // Filled with 0x55 so that zero cells after the call can only have come from the params block
    // and not from an earlier test.
    std::memset(seenArgs, 0x55, sizeof seenArgs);
    EXPECT_EQ(runActionNow("f"), 42);
    EXPECT_EQ(seenArgs[0], 8);
    EXPECT_EQ(seenArgs[1], 12);
    EXPECT_EQ(seenArgs[2], 30);
    EXPECT_EQ(seenArgs[3], 0) << "cells beyond the arguments read 0";
    // The false count of 400 bytes reaches the native unchanged in params[0], and the call still
    // happens although only one cell was pushed.
    runActionNow("lying");
    EXPECT_EQ(seenArgs[0], 400);
}

// A native that runs the public "again" of its own script: runs nest until the cap.
int maxDepth = 0;
// The current and deepest nesting seen by recurse are globals because the native's signature
// carries only the runtime and the params; maxDepth must be reset before each use.
int depth = 0;
int32_t recurse(ScriptRuntime* record, const int32_t*) {
    ++depth;
    if (depth > maxDepth) maxDepth = depth;
    // Starts a new run of "again" on the same record while the current run is still inside
    // SYSREQ.C; at the cap this inner run fails instead of nesting further.
    const int32_t r = runActionString(record, "again");
    // Undone after the inner run returns, so depth is back at 0 once the outermost native
    // finishes.
    --depth;
    return r + 1;
}

TEST(NativeCalls, NestedRunsAreCapped) {
    testsupport::ScriptBuildOptions o;
    // All nested runs execute on this one record, so the stack is enlarged so that the nesting
    // cap, not stack space, ends the recursion.
    BoundScript s(R"(
        native recurse
        stacksize 65536
        public again
        PROC
        PUSH.C 0
        SYSREQ.C recurse
        STACK 4
        RETN
    )");
    s.setNative(0, &recurse);
    const int32_t stk = s.record()->stk;
    maxDepth = 0;
    // 64 runs nest; the 65th fails (value 0), so each level adds one on the way out.
    EXPECT_EQ(runActionNow("again"), kScriptMaxNesting);
    EXPECT_EQ(maxDepth, kScriptMaxNesting);
    // Every nested run has unwound its pushes, so the outer stack top is back where it started.
    EXPECT_EQ(s.record()->stk, stk);
}

TEST(NativeCalls, InnerRunStartsBelowTheOuterStack) {
    // The outer run leaves a marker on its stack, the inner run overwrites its own stack
    // cells; the marker survives.
    BoundScript s(R"(
        native inner
        data marker 0
        public outer
        PROC
        PUSH.C 1234
        PUSH.C 0
        SYSREQ.C inner
        STACK 4
        POP.pri
        RETN
        public deep
        PROC
        PUSH.R 16
        CONST.pri 1
        RETN
    )");
    // POP.pri in "outer" discards the value this native returns from "deep", so a result of 1234
    // can only come from the marker cell pushed before the argument count.
    s.setNative(0, [](ScriptRuntime* record, const int32_t*) {
        return runActionString(record, "deep");
    });
    EXPECT_EQ(runActionNow("outer"), 1234);
}

// The same text stored packed and unpacked must read back identically through readScriptString.
TEST(ScriptStrings, PackedAndUnpackedReadAlike) {
    BoundScript s(R"(
        packed p "Hello, world"
        string u "Hello, world"
        data notext 0
        public f
        PROC
        RETN
    )");
    char a[kScriptStringBuffer], b[kScriptStringBuffer];
    readScriptString(s.record(), s.assembled().dataAddress("p"), a);
    readScriptString(s.record(), s.assembled().dataAddress("u"), b);
    EXPECT_STREQ(a, "Hello, world");
    EXPECT_STREQ(b, "Hello, world");
    // A cell holding 0 ends the string at once, giving an empty result.
    readScriptString(s.record(), s.assembled().dataAddress("notext"), a);
    EXPECT_STREQ(a, "");
}

TEST(ScriptStrings, AddressRules) {
    BoundScript s(R"(
        data pad 1
        packed last "abcdefgh"
        public f
        PROC
        RETN
    )");
    ScriptRuntime* r = s.record();
    // Starts as "x" so each empty result proves that the read wrote a terminator rather than
    // leaving the buffer untouched.
    char out[kScriptStringBuffer] = "x";
    readScriptString(r, r->hea, out);
    EXPECT_STREQ(out, "") << "the heap top starts the free gap";
    readScriptString(r, r->hea + 40, out);
    EXPECT_STREQ(out, "");
    // A negative address and the stack top stp both lie outside readable memory, and each reads as
    // an empty string rather than failing.
    readScriptString(r, -4, out);
    EXPECT_STREQ(out, "");
    readScriptString(r, r->stp, out);
    EXPECT_STREQ(out, "");
    readScriptString(r, r->hea - 1, out);
    EXPECT_STREQ(out, "") << "no whole cell fits below hea";

    // A packed string whose terminator lies past hea stops at hea.
    const int32_t lastCell = r->hea - 4;
    // Bytes 16 and 17 of the image, low byte first, give the offset at which data address 0 lies,
    // so data[lastCell] is the last cell below hea.
    uint8_t* data = s.image() + (s.image()[16] | s.image()[17] << 8);
    data[lastCell] = 'h';  // the cell held "\0\0\0h" (little-endian "h\0\0\0" reversed)
    data[lastCell + 1] = 'g';
    data[lastCell + 2] = 'f';
    data[lastCell + 3] = 'e';
    readScriptString(r, s.assembled().dataAddress("last"), out);
    // The overwritten cell at hea - 4 now reads as "efgh" after "abcdefgh", and with no zero
    // character before hea the read stops there instead of running into the gap.
    EXPECT_STREQ(out, "abcdefghefgh");
}

// A 300-character text is cut to 159 characters plus the terminator in both layouts when no size
// is passed.
TEST(ScriptStrings, StopsAt159Characters) {
    const std::string text(300, 'w');
    BoundScript s("packed p \"" + text + "\"\nstring u \"" + text +
                  "\"\npublic f\nPROC\nRETN\n");
    char out[kScriptStringBuffer];
    readScriptString(s.record(), s.assembled().dataAddress("p"), out);
    EXPECT_EQ(std::strlen(out), 159u);
    readScriptString(s.record(), s.assembled().dataAddress("u"), out);
    EXPECT_EQ(std::strlen(out), 159u);
    char small[5];
    // An explicit size of 5 limits the copy to 4 characters and the terminator.
    readScriptString(s.record(), s.assembled().dataAddress("p"), small, sizeof small);
    EXPECT_STREQ(small, "wwww");
}

// The pushes leave 'r' at the lowest stack address with the pushed 0 as its terminator, and LCTRL
// 4 puts that stack address in pri. It is passed as setv's first argument, with 8 as the value.
// STACK 56 then drops all 14 cells: 11 for the string plus the value, the address and the byte
// count.
TEST(ScriptStrings, ReadFromTheStack) {
    // A string built on the stack by the script itself is readable while it runs.
    BoundScript s(R"(
        native setv
        public f
        PROC
        PUSH.C 0              ; "ratMission" unpacked, last character first
        PUSH.C 'n'
        PUSH.C 'o'
        PUSH.C 'i'
        PUSH.C 's'
        PUSH.C 's'
        PUSH.C 'i'
        PUSH.C 'M'
        PUSH.C 't'
        PUSH.C 'a'
        PUSH.C 'r'
        LCTRL 4
        PUSH.C 8
        PUSH.pri
        PUSH.C 8
        SYSREQ.C setv
        STACK 56
        RETN
    )");
    // No setNative is made here, so setv is the table's own command and changes the real game
    // variable; the variable is cleared before and after the run so that other tests see 0.
    setGameVar("ratMission", 0);
    runActionNow("f");
    EXPECT_EQ(getGameVar("ratMission"), 8);
    setGameVar("ratMission", 0);
}

// Commands run through a script: the table of name, arguments, expected result.
TEST(StoryCommands, VariablesAndTime) {
    // Each public function pushes its arguments last first, then the byte count, calls one command
    // and returns its value; "world" returns print's value after calling newWorld.
    BoundScript s(R"(
        native getv
        native setv
        native addv
        native getScaledTime
        native getRand
        native print
        native newWorld
        native hidePlayers
        string var "NEB_Quest"
        string unknown "nonesuch"
        string level "cellar1"
        data args 0
        public get
        PROC
        PUSH.C var
        PUSH.C 4
        SYSREQ.C getv
        STACK 8
        RETN
        public set
        PROC
        PUSH.C 11
        PUSH.C var
        PUSH.C 8
        SYSREQ.C setv
        STACK 12
        RETN
        public add
        PROC
        PUSH.C -3
        PUSH.C var
        PUSH.C 8
        SYSREQ.C addv
        STACK 12
        RETN
        public addUnknown
        PROC
        PUSH.C 3
        PUSH.C unknown
        PUSH.C 8
        SYSREQ.C addv
        STACK 12
        RETN
        public scaled
        PROC
        PUSH.C -7
        PUSH.C 4
        SYSREQ.C getScaledTime
        STACK 8
        RETN
        public rand
        PROC
        PUSH.C 0
        SYSREQ.C getRand
        STACK 4
        RETN
        public world
        PROC
        PUSH.C level
        PUSH.C 4
        SYSREQ.C newWorld
        STACK 8
        PUSH.C level
        PUSH.C 4
        SYSREQ.C print
        STACK 8
        RETN
        public hide
        PROC
        PUSH.C 1
        PUSH.C 4
        SYSREQ.C hidePlayers
        STACK 8
        RETN
    )");
    // NEB_Quest starts at 0, so set's 11 and add's -3 give the known values 11 and 8.
    setGameVar("NEB_Quest", 0);
    EXPECT_EQ(runActionNow("set"), 0);
    EXPECT_EQ(getGameVar("NEB_Quest"), 11);
    EXPECT_EQ(runActionNow("get"), 11);
    // addv returns the new value: 11 + (-3) = 8.
    EXPECT_EQ(runActionNow("add"), 8);
    EXPECT_EQ(getGameVar("NEB_Quest"), 8);
    // For a name that is not a game variable, addv still returns 3, but nothing is stored and
    // getGameVar gives 0.
    EXPECT_EQ(runActionNow("addUnknown"), 3);
    EXPECT_EQ(getGameVar("nonesuch"), 0);
    EXPECT_EQ(runActionNow("scaled"), -7);
    // From a seed of 0, one step gives the seed 1013904223, and the command returns that seed
    // shifted right by 16, which is 15470.
    gameSeed = 0;
    EXPECT_EQ(runActionNow("rand"), int32_t(1013904223u >> 16));
    EXPECT_EQ(gameSeed, 1013904223u);
    nextLevelName[0] = 0;
    // newWorld copies the level name into nextLevelName; the 0 returned is the value of print, the
    // last command called.
    EXPECT_EQ(runActionNow("world"), 0);
    EXPECT_STREQ(nextLevelName, "cellar1");
    nextLevelName[0] = 0;
    // hidePlayers with the argument 1 sets the global flag; the flag is cleared afterwards for
    // other tests.
    hidePlayersFlag = 0;
    runActionNow("hide");
    EXPECT_EQ(hidePlayersFlag, 1);
    hidePlayersFlag = 0;
    setGameVar("NEB_Quest", 0);
}

// Calls the command directly with a null runtime: 16777217 comes back as 16777216, while INT32_MAX
// and INT32_MIN come back unchanged.
TEST(StoryCommands, ScaledTimeTable) {
    ScriptNativeHandler scaled = findScriptNative("getScaledTime");
    ASSERT_NE(scaled, nullptr);
    const int32_t cases[][2] = {{-7, -7},           {0, 0},
                                {16777216, 16777216}, {16777217, 16777216},
                                {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
    for (auto& c : cases) {
        const int32_t params[kScriptMaxNativeArgs + 1] = {4, c[0]};
        EXPECT_EQ(scaled(nullptr, params), c[1]) << c[0];
    }
}

TEST(StoryCommands, GameFlowFlags) {
    // All cells are zero, giving a byte count of 0 and no arguments, and each handler is called
    // with a null runtime.
    const int32_t params[kScriptMaxNativeArgs + 1] = {0};
    auto call = [&](const char* name) {
        ScriptNativeHandler handler = findScriptNative(name);
        EXPECT_NE(handler, nullptr) << name;
        // -999 stands for a missing command, so the loop goes on after the failed EXPECT_NE.
        return handler ? handler(nullptr, params) : -999;
    };
    // Including 7 shows that both commands return the global as stored, not reduced to 0 or 1.
    for (int32_t v : {0, 1, 7}) {
        menuPaused = v;
        levelLoadingFlag = v;
        EXPECT_EQ(call("gamePaused"), v);
        EXPECT_EQ(call("levelLoading"), v);
    }
    menuPaused = levelLoadingFlag = 0;

    // leaveGame returns 0, sets playEndCode to 1 and clears daggerPickupAnnounced; playEndCode is
    // reset afterwards.
    playEndCode = 0;
    daggerPickupAnnounced = 1;
    EXPECT_EQ(call("leaveGame"), 0);
    EXPECT_EQ(playEndCode, 1);
    EXPECT_EQ(daggerPickupAnnounced, 0);
    playEndCode = 0;
}

} // namespace
