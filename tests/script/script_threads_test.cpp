// Binding the level script, its native stubs, the thread table and the thread commands.
#include "script/game_vars.h"
#include "script/native_table.h"
#include "script/script_threads.h"
#include "tests/script/script_fixture.h"

#include "kot/system/bytes.h"

#include <string>

namespace {

TEST(ScriptBinding, NativesBoundByNameWhateverTheOrder) {
    // Declared in an order unlike the table's; neither "bogus" nor "summonTheMoon" is a
    // command.
    BoundScript s(R"(
        native setv
        native bogus
        native callScript
        native summonTheMoon
        native getRand
        public f
        PROC
        RETN
    )");
    // Stubs follow declaration order. A command's stub resolves to the handler findScriptNative
    // returns for that name, and an unknown name's stub stays 0.
    EXPECT_EQ(resolveHandle(s.nativeStub(0)), reinterpret_cast<void*>(findScriptNative("setv")));
    EXPECT_EQ(s.nativeStub(1), 0u);
    EXPECT_EQ(resolveHandle(s.nativeStub(2)),
              reinterpret_cast<void*>(findScriptNative("callScript")));
    EXPECT_EQ(s.nativeStub(3), 0u);
    // getRand is bound as well; only a non-zero handle is checked.
    EXPECT_NE(s.nativeStub(4), 0u);
    // Binding makes this entry's record the current script.
    EXPECT_EQ(currentScript, s.record());
}

TEST(ScriptBinding, TableHas83UniqueCommandsEachWithItsHandler) {
    int rows = 0;
    // The table ends at the first row with a null name. A later row reusing a name with a
    // different handler would fail the lookup check.
    for (const ScriptNative* r = scriptNativeTable; r->name; ++r, ++rows) {
        EXPECT_NE(r->handler, nullptr) << r->name << " would end a level function";
        EXPECT_EQ(findScriptNative(r->name), r->handler) << r->name << " is listed once";
    }
    // The row count must equal kScriptNativeCount, with callScript first and forceMutexRelease at
    // index 82.
    EXPECT_EQ(rows, kScriptNativeCount);
    EXPECT_STREQ(scriptNativeTable[0].name, "callScript");
    EXPECT_STREQ(scriptNativeTable[82].name, "forceMutexRelease");
}

TEST(ScriptBinding, UnboundNativeEndsTheRunWith10) {
    BoundScript s(R"(
        native summonTheMoon
        public f
        PROC
        PUSH.C 0
        SYSREQ.C summonTheMoon
        RETN
        public g
        PROC
        PUSH.C 0
        SYSREQ.C 5       ; beyond the native table
        RETN
    )");
    // f calls a declared name that is not a command, so its stub is 0. g calls stub 5, while only
    // one stub exists. Both end with 10.
    int32_t result = 0;
    EXPECT_EQ(scriptExec(s.record(), &result, s.assembled().publicIndex("f"), 0, nullptr), 10);
    EXPECT_EQ(scriptExec(s.record(), &result, s.assembled().publicIndex("g"), 0, nullptr), 10);
}

TEST(ScriptBinding, BindingTwiceLowersStpOnce) {
    BoundScript s("native getRand\npublic f\nPROC\nRETN\n");
    const std::vector<uint8_t> once = s.entry();
    // Binding the same entry again leaves every byte as it was, and the script still runs
    // afterwards.
    bindLevelScript(s.record(), s.entry().size());
    EXPECT_EQ(s.entry(), once);
    EXPECT_EQ(runActionNow("f"), 0);
}

TEST(ScriptBinding, NullOrTinyEntryBindsNoScript) {
    BoundScript s("public start\nPROC\nCONST.pri 1\nRETN\n");
    // A live thread and camera ownership are set up first so the null bind can be seen clearing
    // both.
    ASSERT_TRUE(startScriptThread("start"));
    scriptOwnsCamera = 1;
    bindLevelScript(nullptr, 0);
    EXPECT_EQ(currentScript, nullptr);
    EXPECT_EQ(scriptThreadCount, 0);
    EXPECT_EQ(scriptOwnsCamera, 0);
    // With no script bound, runActionNow returns -1.
    EXPECT_EQ(runActionNow("start"), -1);
    // A 95-byte entry is too small, so nothing is bound.
    bindLevelScript(s.record(), 95);
    EXPECT_EQ(currentScript, nullptr);
}

TEST(ScriptBinding, RefusedImageRunsNothing) {
    testsupport::ScriptBuildOptions o;
    o.defsize = 20;
    // defsize 20 makes init refuse, yet the record still becomes the current script.
    BoundScript s("public start\nPROC\nCONST.pri 1\nRETN\n", o);
    EXPECT_EQ(currentScript, s.record());
    EXPECT_EQ(runActionNow("start"), -1) << "a refused image has no public table to search";
    // A thread can still be started, but the demon's first pass removes it.
    ASSERT_TRUE(startScriptThread("start"));
    scriptDemon();
    EXPECT_EQ(scriptThreadCount, 0);
}

// setv is given the name's address and the value 1. They are pushed last argument first, followed
// by their byte count 8, and STACK 12 drops all three cells after the call.
TEST(ScriptBinding, PreStartRunsThroughNatives) {
    BoundScript s(R"(
        native setv
        string name "karneDead"
        public preStart
        PROC
        PUSH.C 1
        PUSH.C name
        PUSH.C 8
        SYSREQ.C setv
        STACK 12
        CONST.pri 3
        RETN
    )");
    // The variable is cleared before and after so other tests see it unchanged.
    setGameVar("karneDead", 0);
    EXPECT_EQ(runActionNow("preStart"), 3);
    EXPECT_EQ(getGameVar("karneDead"), 1);
    setGameVar("karneDead", 0);
}

TEST(ScriptThreads, StateChangedAndTimer) {
    BoundScript s(kStateRecorder);
    ASSERT_TRUE(startScriptThread("start"));
    // A new thread starts with state -1 and changed 1.
    EXPECT_EQ(scriptThreads[0].state, -1);
    EXPECT_EQ(scriptThreads[0].changed, 1);
    // Run k stores what it sees, then returns the k-th of 5, 5, 7, -1. Each run sees the previous
    // return as its state. changed is 0 only when the state matches the run before (5 then 5). The
    // timer counts earlier runs, and the fourth run's -1 removes the thread.
    for (int pass = 0; pass < 4; ++pass) scriptDemon();
    EXPECT_EQ(scriptThreadCount, 0) << "the fourth run returned -1";
    const int32_t states[] = {-1, 5, 5, 7}, changed[] = {1, 1, 0, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.cell("seenState", k), states[k]) << "run " << k + 1;
        EXPECT_EQ(s.cell("seenChanged", k), changed[k]) << "run " << k + 1;
        EXPECT_EQ(s.cell("seenTimer", k), k) << "the k-th run reads k - 1";
    }
}

TEST(ScriptThreads, EndedThreadLetsTheNextRunOnlyNextPass) {
    BoundScript s(R"(
        data a 0
        data b 0
        data c 0
        public A
        PROC
        INC a
        CONST.pri 1
        RETN
        public B
        PROC
        INC b
        CONST.pri -1
        RETN
        public C
        PROC
        INC c
        LOAD.pri c
        RETN
    )");
    ASSERT_TRUE(startScriptThread("A"));
    ASSERT_TRUE(startScriptThread("B"));
    ASSERT_TRUE(startScriptThread("C"));
    // In one pass A runs and returns 1, and B runs and returns -1, which ends it. C then moves
    // into B's slot 1, which the pass has already visited.
    scriptDemon();
    EXPECT_EQ(s.cell("a"), 1);
    EXPECT_EQ(s.cell("b"), 1);
    EXPECT_EQ(s.cell("c"), 0) << "C moved into B's place after it had been passed";
    ASSERT_EQ(scriptThreadCount, 2);
    EXPECT_STREQ(scriptThreads[1].name, "C");
    EXPECT_EQ(scriptThreads[1].state, -1);
    EXPECT_EQ(scriptThreads[1].timer, 0);
    // A's timer counts its one run, while C has not run yet.
    EXPECT_EQ(scriptThreads[0].timer, 1);
    EXPECT_EQ(currentThreadIndex, 1) << "the last thread index run";
    scriptDemon();
    EXPECT_EQ(s.cell("a"), 2);
    EXPECT_EQ(s.cell("c"), 1);
    // C's first run returns 1, which becomes its state, and its timer reaches 1.
    EXPECT_EQ(scriptThreads[1].state, 1);
    EXPECT_EQ(scriptThreads[1].timer, 1);
}

TEST(ScriptThreads, MissingPublicEndsTheThreadOnItsFirstRun) {
    BoundScript s("public other\nPROC\nRETN\n");
    // No public named start exists, so the thread's first run ends it.
    ASSERT_TRUE(startScriptThread("start"));
    scriptDemon();
    EXPECT_EQ(scriptThreadCount, 0);
}

TEST(ScriptThreads, TableLimits) {
    BoundScript s("public f\nPROC\nRETN\n");
    // kScriptThreadCapacity threads fill the table.
    for (int i = 0; i < kScriptThreadCapacity; ++i) ASSERT_TRUE(startScriptThread("f"));
    EXPECT_FALSE(startScriptThread("f")) << "a 33rd thread is refused";
    EXPECT_EQ(scriptThreadCount, kScriptThreadCapacity);
    // Rebinding the same entry empties the table.
    bindLevelScript(s.record(), s.entry().size());
    EXPECT_EQ(scriptThreadCount, 0);
    // A 79-character name fits; an 80-character one is refused and adds no thread.
    EXPECT_TRUE(startScriptThread(std::string(79, 'x').c_str()));
    EXPECT_FALSE(startScriptThread(std::string(80, 'x').c_str()));
    EXPECT_EQ(scriptThreadCount, 1);
}

// Thread commands run outside a thread: reads give 0, setTimer writes nothing.
TEST(ScriptThreads, CommandsOutsideAThread) {
    BoundScript s(R"(
        native getTimer
        native setTimer
        native getScriptState
        native checkNewState
        data seen0 9
        data seen1 9
        data seen2 9
        public probe
        PROC
        PUSH.C 55
        PUSH.C 4
        SYSREQ.C setTimer
        STACK 8
        PUSH.C 0
        SYSREQ.C getTimer
        STACK 4
        STOR.pri seen0
        PUSH.C 0
        SYSREQ.C getScriptState
        STACK 4
        STOR.pri seen1
        PUSH.C 0
        SYSREQ.C checkNewState
        STACK 4
        STOR.pri seen2
        CONST.pri 0
        RETN
    )");
    // A thread named other exists with timer 3, but probe runs outside any thread through
    // runActionNow.
    ASSERT_TRUE(startScriptThread("other"));
    scriptThreads[0].timer = 3;
    EXPECT_EQ(runActionNow("probe"), 0);
    // The thread index stays -1 when no thread is running.
    EXPECT_EQ(currentThreadIndex, -1);
    EXPECT_EQ(s.cell("seen0"), 0);
    EXPECT_EQ(s.cell("seen1"), 0);
    EXPECT_EQ(s.cell("seen2"), 0);
    EXPECT_EQ(scriptThreads[0].timer, 3) << "no thread's timer was written";
}

TEST(ScriptThreads, CallScriptStartsThreadOrRunsAtOnce) {
    BoundScript s(R"(
        native callScript
        native getTimer
        string later "worker"
        string now "answer"
        public start
        PROC
        PUSH.C 1
        PUSH.C later
        PUSH.C 8
        SYSREQ.C callScript      ; starts "worker" as a thread
        STACK 12
        PUSH.C 0
        PUSH.C now
        PUSH.C 8
        SYSREQ.C callScript      ; runs "answer" now
        STACK 12
        RETN
        public answer
        PROC
        CONST.pri 42
        RETN
        public worker
        PROC
        CONST.pri -1
        RETN
    )");
    // callScript with 1 appends worker as a thread, and with 0 runs answer at once. The 42 answer
    // leaves in pri is start's return, so it becomes start's state. Worker, at index 1, runs later
    // in the same pass, returns -1 and is removed.
    ASSERT_TRUE(startScriptThread("start"));
    scriptDemon();
    ASSERT_EQ(scriptThreadCount, 1) << "worker ran in the same pass and ended";
    EXPECT_EQ(scriptThreads[0].state, 42);
    EXPECT_EQ(currentThreadIndex, 1) << "the worker ran at index 1";
}

TEST(ScriptThreads, CallScriptAtOnceLeavesNoThreadIndex) {
    BoundScript s(R"(
        native callScript
        native setTimer
        string now "answer"
        public start
        PROC
        PUSH.C 0
        PUSH.C now
        PUSH.C 8
        SYSREQ.C callScript
        STACK 12
        PUSH.C 77
        PUSH.C 4
        SYSREQ.C setTimer        ; no thread now: writes nothing
        STACK 8
        CONST.pri 5
        RETN
        public answer
        PROC
        CONST.pri 1
        RETN
    )");
    // The immediate call leaves the thread index at -1 for the rest of start, so setTimer writes
    // no thread.
    ASSERT_TRUE(startScriptThread("start"));
    scriptDemon();
    EXPECT_EQ(currentThreadIndex, -1);
    // start's timer holds 1 from the demon's own count, not the 77.
    EXPECT_EQ(scriptThreads[0].timer, 1) << "only the demon counted the run";
}

} // namespace
