// Action strings: variable forms, negation, public calls, deferral, level change, help message.
#include "script/action_string.h"

#include "game/script_game_hooks.h"
#include "play/play_state.h"
#include "player/player_hooks.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/script/script_fixture.h"

#include <cstring>
#include <string>

namespace {

// Variables used here; each test starts them at 0.
class ActionStrings : public ::testing::Test {
protected:
    // Zeros the four variables the tests use and clears both the pending deferral and the next
    // level name. TearDown calls this again, so no test's values reach another test.
    void SetUp() override {
        for (const char* n : {"cellarDoor", "sewerKey", "sewerKey2", "ratMission"}) setGameVar(n, 0);
        deferredAction[0] = 0;
        nextLevelName[0] = 0;
    }
    void TearDown() override { SetUp(); }
};

// The cases run in order, each starting from the value the previous one left. '#' sets the
// variable to 1 and returns -1. '@' returns its value. An odd number of '!' inverts the result, so
// "!#" sets 0 and "!@" turns 1 into 0 and 0 into 1.
TEST_F(ActionStrings, SetAndReadVariables) {
    struct Case {
        const char* action;
        int32_t value;   // of cellarDoor afterwards
        int32_t result;
    };
    const Case cases[] = {
        {"#cellarDoor", 1, -1},  {"!#cellarDoor", 0, -1}, {"!!#cellarDoor", 1, -1},
        {"@cellarDoor", 1, 1},   {"!@cellarDoor", 1, 0},  {"!!!#cellarDoor", 0, -1},
        {"!@cellarDoor", 0, 1},  {"@cellarDoor", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runActionString(nullptr, c.action), c.result) << c.action;
        EXPECT_EQ(getGameVar("cellarDoor"), c.value) << c.action;
    }
    // '@' returns the raw value, 5, while "!@" gives only 0 or 1.
    setGameVar("cellarDoor", 5);
    EXPECT_EQ(runActionString(nullptr, "!@cellarDoor"), 0);
    EXPECT_EQ(runActionString(nullptr, "@cellarDoor"), 5);
}

// Names must match exactly, case included. Reading an unknown name gives 0, negated it gives 1,
// and '#' on it leaves the real variable untouched.
TEST_F(ActionStrings, UnknownVariablesAreNotCreated) {
    EXPECT_EQ(runActionString(nullptr, "#CellarDoor"), -1);
    EXPECT_EQ(getGameVar("cellarDoor"), 0);
    EXPECT_EQ(runActionString(nullptr, "@CellarDoor"), 0);
    EXPECT_EQ(runActionString(nullptr, "!@noSuchThing"), 1);
}

// Each public puts its own constant in pri, so a call's result shows which function ran. In the
// tests, "broken" returns 0 and "halts" returns the 40 it loaded before HALT.
const char* const kPublics = R"(
    public openGate
    PROC
    CONST.pri 10
    RETN
    public notopenGate
    PROC
    CONST.pri 20
    RETN
    public broken
    PROC
    CONST.pri 30
    LOAD.pri -4
    RETN
    public halts
    PROC
    CONST.pri 40
    HALT 9
    public Start
    PROC
    CONST.pri 50
    RETN
    public start
    PROC
    CONST.pri 60
    RETN
)";

// "!name" calls the public "not" + name, so "!openGate" runs notopenGate and gives 20, and "!!"
// returns to openGate. Lookup is case-sensitive: "start" gives 60, "Start" gives 50, "START" gives
// -1. A missing name, an empty string or a null script all give -1.
TEST_F(ActionStrings, PublicCalls) {
    BoundScript s(kPublics);
    struct Case {
        const char* action;
        int32_t result;
    };
    const Case cases[] = {
        {"openGate", 10}, {"!openGate", 20}, {"!!openGate", 10}, {"notopenGate", 20},
        {"missing", -1},  {"!missing", -1},  {"broken", 0},      {"halts", 40},
        {"start", 60},    {"Start", 50},     {"START", -1},      {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(runActionString(currentScript, c.action), c.result) << c.action;
    EXPECT_EQ(runActionString(nullptr, "openGate"), -1) << "no script";
}

TEST_F(ActionStrings, EveryPublicOfALargeTableIsFound) {
    std::string src;
    std::vector<std::string> names;
    for (int i = 0; i < 37; ++i) {
        // The prefix and number scramble the table order. For example, i=1 gives "Z919_1" (7919 %
        // 1000 = 919) and i=2 gives "a838_2" (15838 % 1000 = 838). The "_i" suffix keeps every
        // name unique.
        std::string n = (i % 2 ? "Z" : "a") + std::to_string(i * 7919 % 1000) + "_" + std::to_string(i);
        names.push_back(n);
        src += "public " + n + "\nPROC\nCONST.pri " + std::to_string(i) + "\nRETN\n";
    }
    src += "public \xC3\xA9t\xC3\xA9\nPROC\nCONST.pri 99\nRETN\n";  // bytes above 0x7F sort last
    BoundScript s(src);
    for (int i = 0; i < 37; ++i) EXPECT_EQ(runActionNow(names[size_t(i)].c_str()), i) << names[size_t(i)];
    EXPECT_EQ(runActionNow("\xC3\xA9t\xC3\xA9"), 99);

    // A one-entry table must still be searched, and it is still case-sensitive.
    BoundScript one("public only\nPROC\nCONST.pri 7\nRETN\n");
    EXPECT_EQ(runActionNow("only"), 7);
    EXPECT_EQ(runActionNow("Only"), -1);
}

// Only the part before the first ':' runs now. The rest is stored in deferredAction and not run.
TEST_F(ActionStrings, Deferral) {
    EXPECT_EQ(runActionString(nullptr, "#cellarDoor:#sewerKey"), -1);
    EXPECT_EQ(getGameVar("cellarDoor"), 1);
    EXPECT_EQ(getGameVar("sewerKey"), 0);
    EXPECT_STREQ(deferredAction, "#sewerKey");

    // A later deferral replaces the pending one.
    runActionString(nullptr, "@cellarDoor:#ratMission");
    EXPECT_STREQ(deferredAction, "#ratMission");
    runDeferredAction();
    EXPECT_EQ(getGameVar("ratMission"), 1);
    EXPECT_EQ(getGameVar("sewerKey"), 0);
    EXPECT_EQ(deferredAction[0], 0);

    // x:y:z runs x and defers y:z; running that runs y and defers z.
    runActionString(nullptr, "#cellarDoor:#sewerKey:#sewerKey2");
    EXPECT_STREQ(deferredAction, "#sewerKey:#sewerKey2");
    runDeferredAction();
    EXPECT_EQ(getGameVar("sewerKey"), 1);
    EXPECT_EQ(getGameVar("sewerKey2"), 0);
    EXPECT_STREQ(deferredAction, "#sewerKey2");
    runDeferredAction();
    EXPECT_EQ(getGameVar("sewerKey2"), 1);
    runDeferredAction();  // nothing pending: nothing happens
}

// probe calls getTimer. Even with thread 0 current (timer 12) when the deferral runs, the thread
// index is -1 afterwards.
TEST_F(ActionStrings, DeferredActionRunsOutsideAnyThread) {
    BoundScript s(R"(
        native getTimer
        public probe
        PROC
        PUSH.C 0
        SYSREQ.C getTimer
        STACK 4
        RETN
    )");
    ASSERT_TRUE(startScriptThread("x"));
    scriptThreads[0].timer = 12;
    currentThreadIndex = 0;
    std::strcpy(deferredAction, "probe");
    runDeferredAction();
    EXPECT_EQ(currentThreadIndex, -1);
}

// "#cellarDoor" is 11 characters, and 196 '!' more make 207, so the ':' falls at index 207, just
// past the part kept.
TEST_F(ActionStrings, LongTextsAreCut) {
    // The command keeps 207 characters: a ':' beyond them is never seen.
    std::string action = "#cellarDoor" + std::string(196, '!') + ":#sewerKey";
    ASSERT_GT(action.find(':'), 206u);
    runActionString(nullptr, action.c_str());
    EXPECT_EQ(deferredAction[0], 0);

    std::string deferral = "#cellarDoor:" + std::string(250, 'x');
    runActionString(nullptr, deferral.c_str());
    EXPECT_EQ(std::strlen(deferredAction), 195u) << "207 - 12 characters reached the deferral";
    // ":" plus 205 'y' is 206 characters, which fits in the command. The deferral, though, holds
    // only 199 of them.
    std::string longDeferral = std::string(":") + std::string(205, 'y');
    runActionString(nullptr, longDeferral.c_str());
    EXPECT_EQ(std::strlen(deferredAction), 199u);
}

// "+name" stores the level to change to and returns -1. An 80-character name leaves the previous
// name in place, while 79 characters are accepted. In a chain, only the first "+" runs now, and
// the rest, including the '=' cut-scene step, is deferred.
TEST_F(ActionStrings, LevelChange) {
    EXPECT_EQ(runActionString(nullptr, "+swamp1"), -1);
    EXPECT_STREQ(nextLevelName, "swamp1");
    runActionString(nullptr, ("+" + std::string(80, 'q')).c_str());
    EXPECT_STREQ(nextLevelName, "swamp1") << "a name over 79 characters is ignored";
    runActionString(nullptr, ("+" + std::string(79, 'q')).c_str());
    EXPECT_EQ(std::strlen(nextLevelName), 79u);
    // The heroes' route through a cut-scene level: change now, defer the rest.
    runActionString(nullptr, "+bthrone:=karne1:+swamp2");
    EXPECT_STREQ(nextLevelName, "bthrone");
    EXPECT_STREQ(deferredAction, "=karne1:+swamp2");
}

// Static members let plain functions serve as hook pointers while the test reads back what they
// were given.
struct HudRecord {
    static inline std::vector<std::pair<std::string, std::string>> shown;
    static inline bool mouse = false;
    static void show(const char* title, const char* body) { shown.push_back({title, body}); }
    static bool keyboardMouse() { return mouse; }
};

class HelpMessages : public ActionStrings {
protected:
    // Keeps the previous front-end hooks so that TearDown can restore them after clearing the
    // script game hooks.
    void SetUp() override {
        ActionStrings::SetUp();
        HudRecord::shown.clear();
        PlayerFrontEndHooks hooks{};
        hooks.showHudMessage = &HudRecord::show;
        hooks.keyboardMouseActive = &HudRecord::keyboardMouse;
        previous_ = setPlayerFrontEndHooks(hooks);
        installScriptGameHooks(); // as the game's start-up: help messages reach the HUD
    }
    void TearDown() override {
        scriptGameHooks = ScriptGameHooks{};
        setPlayerFrontEndHooks(previous_);
        ActionStrings::TearDown();
    }
    PlayerFrontEndHooks previous_{};
};

// The title ends at the first comma, and later commas stay in the body. With mouse input, bodies
// "Tut2", "Tut4" and "Tut6d" gain "-D", while "Tut6" and "tut4" do not. Without mouse input there
// is no suffix, and a leading '!' changes nothing.
TEST_F(HelpMessages, SwapOnlyWithMouseInput) {
    struct Case {
        bool mouse;
        const char* action;
        const char* title;
        const char* body;
    };
    const Case cases[] = {
        {true, "%T,Tut4", "T", "Tut4-D"},       {false, "%T,Tut4", "T", "Tut4"},
        {true, "%Help,Tut2", "Help", "Tut2-D"}, {true, "%Help,Tut6d", "Help", "Tut6d-D"},
        {true, "%Help,Tut6", "Help", "Tut6"},   {true, "%Help,tut4", "Help", "tut4"},
        {true, "%A,B,C", "A", "B,C"},           {true, "!%x,Tut4", "x", "Tut4-D"},
    };
    for (const Case& c : cases) {
        HudRecord::shown.clear();
        HudRecord::mouse = c.mouse;
        EXPECT_EQ(runActionString(nullptr, c.action), -1);
        ASSERT_EQ(HudRecord::shown.size(), 1u) << c.action;
        EXPECT_EQ(HudRecord::shown[0].first, c.title) << c.action;
        EXPECT_EQ(HudRecord::shown[0].second, c.body) << c.action;
    }
    HudRecord::shown.clear();
    EXPECT_EQ(runActionString(nullptr, "%NoComma"), -1);
    EXPECT_TRUE(HudRecord::shown.empty()) << "without a comma nothing shows";
}

// With no such item, the start hook is never called. The counter is static because a capture-less
// lambda is needed to convert to the hook's function pointer.
TEST_F(ActionStrings, CutSceneWithoutItemDoesNothing) {
    static int started = 0;
    CutSceneStartHook previous = setCutSceneStartHook([](const void*, size_t) { ++started; });
    EXPECT_EQ(runActionString(nullptr, "=nosuchscene"), -1);
    EXPECT_EQ(started, 0);
    setCutSceneStartHook(previous);
}

} // namespace
