// Pressure plates, levers, use reflectors and the init script launcher.
#include "level_logic_fixture.h"

#include "engine/math/angle16.h"
#include "engine/text_table.h"
#include "objects/object_grid.h"
#include "props/plates_levers.h"
#include "props/world_part.h"
#include "script/script_threads.h"
#include "tests/script/script_fixture.h"

#include "kot/system/bytes.h"

#include <cmath>
#include <limits>

using namespace levellogic;

namespace {

// Origin handed to createPooledObject; objects made with it sit at 0,0 unless their position is
// set and relinked afterwards.
const Vec3 kZero{0, 0, 0};

// Plate fixture: the world has one part at the origin, and the "plate" recorder collects what
// plates made with action=*plate report.
class PlateTest : public LevelLogicTest {
  protected:
    void SetUp() override {
        LevelLogicTest::SetUp();
        // Added before loadWorld so the loaded world contains part 0, whose base height the plate
        // tests read as it sinks and rises.
        world.addPartAt(0, 0);
        ASSERT_TRUE(loadWorld());
        rec = recorder("plate");
    }
    // Frames until the recorder has n signals (at most limit).
    int framesUntilSignals(size_t n, int limit) {
        // Returns how many frames ran before the recorder held n signals, so 0 when they are
        // already there; it stops at limit, so a plate that never reports shows up as limit and
        // fails any tighter bound.
        for (int i = 0; i < limit; ++i) {
            if (rec->signals.size() >= n) return i;
            runFrames(1);
        }
        return limit;
    }
    SignalRecorder* rec = nullptr;
};

TEST_F(PlateTest, AHeroIsNoticedWithinFifteenFramesAndThePlateSinks) {
    auto* plate = makeAs<FloorSwitch>("FloorSwitch", v3(0, 0), params({"action=*plate"}));
    ASSERT_NE(plate, nullptr);
    runFrames(7); // somewhere in its bucket's rotation
    Player* hero = heroAt(0, v3(0, 0));
    // The limit of 30 is twice the bound, so a late signal shows its real frame count, and a
    // missing one shows 30.
    EXPECT_LE(framesUntilSignals(1, 30), 15);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
    EXPECT_EQ(cuesPlayed().size(), 1u);
    // rfind with start 0 is a prefix test, so the cue may carry any suffix after this name.
    EXPECT_EQ(cuesPlayed()[0].rfind("game_floorplt_dprss", 0), 0u);
    runFrames(4);
    EXPECT_EQ(plate->depth, 1.0f) << "one unit in four frames";
    // The world object record and part 0's base height follow the sinking plate as well as its
    // depth field.
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 4), -4);
    EXPECT_EQ(worldPartBaseHeight(0), -1);
    hero->position.x = 300;
    // Without relinking, the grid still holds the hero at the origin and the plate would keep
    // seeing it.
    relinkInGrid(hero);
    EXPECT_LE(framesUntilSignals(2, 30), 15);
    EXPECT_EQ(rec->signals, (std::vector<int>{1, 0}));
    runFrames(60);
    // 60 frames give four rises of a quarter unit at 15-frame intervals, so depth goes 1 → 0.75 →
    // 0.5 → 0.25 → 0.
    EXPECT_EQ(plate->depth, 0.0f) << "it rises a quarter unit every 15th frame";
    EXPECT_EQ(worldPartBaseHeight(0), 0);
}

// Only changes in occupancy report: a leaving while b still stands gives no signal, and the off
// comes only when b leaves too.
TEST_F(PlateTest, TwoHeroesFireOnceOnAndOnceOff) {
    makeAs<FloorSwitch>("FloorSwitch", v3(0, 0), params({"action=*plate"}));
    Player* a = heroAt(0, v3(-4, 0));
    Player* b = heroAt(1, v3(4, 0));
    runFrames(30);
    a->position.x = 400;
    relinkInGrid(a);
    runFrames(30);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
    b->position.x = -400;
    relinkInGrid(b);
    runFrames(30);
    EXPECT_EQ(rec->signals, (std::vector<int>{1, 0}));
}

TEST_F(PlateTest, OnlyTheKeyObjectsFirstCallNamePresses) {
    makeAs<FloorSwitch>("FloorSwitch", v3(0, 0), params({"action=*plate", "keyObject=idol"}));
    heroAt(0, v3(0, 0));
    // This object names idol only as its second callName, so it must not press the plate.
    auto* second = createPooledObject<GameObject>(&kZero, nullptr, params({"callName=rock", "callName=idol"}));
    second->position = v3(0, 0);
    relinkInGrid(second);
    runFrames(30);
    EXPECT_TRUE(rec->signals.empty()) << "heroes and second call names do not count";
    auto* idol = createPooledObject<GameObject>(&kZero, nullptr, params({"callName=idol"}));
    // The idol stays at the origin from kZero; relinking puts it in the grid where the plate
    // looks.
    relinkInGrid(idol);
    runFrames(30);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
}

TEST_F(PlateTest, NotSolidAndPropGridObjectsNeverPress) {
    makeAs<FloorSwitch>("FloorSwitch", v3(0, 0), params({"action=*plate"}));
    auto* ghost = createPooledObject<GameObject>(&kZero, nullptr, nullptr);
    ghost->flags |= NotSolid;
    auto* crate = createPooledObject<GameObject>(&kZero, nullptr, nullptr);
    crate->flags |= InPropGrid;
    relinkInGrid(crate);
    runFrames(30);
    EXPECT_TRUE(rec->signals.empty());
}

TEST_F(PlateTest, OnOnlyOffOnlyAndARestoredPress) {
    struct Case {
        const char* rule;
        std::vector<int> want;
    };
    // With onOnly both the press and the release report 1, with offOnly both report 0, and
    // offOnly=0 gives the usual on then off.
    const Case cases[] = {{"onOnly=1", {1, 1}}, {"offOnly=1", {0, 0}}, {"offOnly=0", {1, 0}}};
    for (const Case& c : cases) {
        rec->signals.clear();
        auto* plate = makeAs<FloorSwitch>("FloorSwitch", v3(0, 0), params({"action=*plate", c.rule}));
        Player* hero = heroAt(0, v3(0, 0));
        runFrames(30);
        delete hero;
        // Clearing the record's player as well as deleting the hero takes it out of what the plate
        // sees, so the next frames count as a release.
        playerRecords[0].player = nullptr;
        runFrames(30);
        EXPECT_EQ(rec->signals, c.want) << c.rule;
        // Each case deletes its plate so the next case starts with a fresh one at the same spot.
        delete plate;
    }
    rec->signals.clear();
    auto* plate = makeAs<FloorSwitch>("FloorSwitch", v3(0, 0), params({"action=*plate"}));
    const uint8_t pressed = 1;
    // One byte holds the pressed state and restoreState reports one byte consumed; the depth is
    // not restored and stays 0.
    ASSERT_EQ(plate->restoreState(&pressed, 1), 1);
    EXPECT_EQ(plate->depth, 0.0f);
    runFrames(15);
    EXPECT_EQ(rec->signals, std::vector<int>{0}) << "pressed with nobody on it fires off";
    // Pre-filled with 9 so the check proves saveState wrote the released state.
    uint8_t saved = 9;
    EXPECT_EQ(plate->saveState(&saved), 1);
    EXPECT_EQ(saved, 0);
}

// Lever fixture: unlike the plate fixture it adds no world part, and its recorder is "lever".
class LeverTest : public LevelLogicTest {
  protected:
    void SetUp() override {
        LevelLogicTest::SetUp();
        ASSERT_TRUE(loadWorld());
        rec = recorder("lever");
    }
    SignalRecorder* rec = nullptr;
};

TEST_F(LeverTest, ThrowsOfFortyFramesFireOnThenOff) {
    auto* lever = makeAs<Lever>("Lever", v3(0, 0), params({"action=*lever"}));
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->flags & 0x41u, 0x41u);
    // A throw clears Usable until the handle reaches its end and plays the pull cue.
    lever->interact(0);
    EXPECT_FALSE(lever->flags & Usable);
    EXPECT_EQ(cuesPlayed()[0].rfind("game_leverpull", 0), 0u);
    // 1.5 / 60 a frame: forty steps of the float sum end a hair short of 1, so the end is
    // reached on the 41st update.
    runFrames(40);
    EXPECT_TRUE(rec->signals.empty());
    EXPECT_GT(lever->travel, 0.999f);
    runFrames(1);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
    EXPECT_EQ(lever->travel, 1.0f);
    // Once travel reaches 1 the lever leaves every update list and becomes usable again.
    EXPECT_FALSE(isScheduled(lever));
    EXPECT_TRUE(lever->flags & Usable) << "it can be thrown back";
    lever->interact(0);
    // The throw back also needs 41 frames, ends at travel 0 and reports 0.
    runFrames(41);
    EXPECT_EQ(rec->signals, (std::vector<int>{1, 0}));
    EXPECT_EQ(lever->travel, 0.0f);
}

TEST_F(LeverTest, ActionsCallTheLevelScriptsPublicsOffWithTheirNotForm) {
    // "gate" counts the on throws, "notgate" (the action run with "!") the off throws.
    BoundScript script(R"(
        data ons 0
        data offs 0
        public gate
        PROC
        LOAD.pri ons
        ADD.C 1
        STOR.pri ons
        CONST.pri 1
        RETN
        public notgate
        PROC
        LOAD.pri offs
        ADD.C 1
        STOR.pri offs
        CONST.pri 1
        RETN
    )");
    auto* lever = makeAs<Lever>("Lever", v3(0, 0), params({"action=gate", "action=*lever"}));
    lever->interact(0);
    // A throw takes 41 frames, as the first lever test shows.
    runFrames(41);
    EXPECT_EQ(script.cell("ons"), 1);
    EXPECT_EQ(script.cell("offs"), 0);
    lever->interact(0);
    runFrames(41);
    EXPECT_EQ(script.cell("ons"), 1);
    EXPECT_EQ(script.cell("offs"), 1);
    EXPECT_EQ(rec->signals, (std::vector<int>{1, 0})) << "every action, in order";
}

TEST_F(LeverTest, OnOnlyAndOffOnlyAllowOneThrow) {
    struct Case {
        const char* rule;
        int want;
    };
    // With either rule set the lever stays unusable after its single throw; offOnly reports 0 even
    // for that first throw.
    for (const Case& c : {Case{"onOnly=1", 1}, Case{"offOnly=1", 0}}) {
        rec->signals.clear();
        auto* lever = makeAs<Lever>("Lever", v3(0, 0), params({"action=*lever", c.rule}));
        lever->interact(0);
        runFrames(41);
        EXPECT_EQ(rec->signals, std::vector<int>{c.want}) << c.rule;
        EXPECT_FALSE(lever->flags & Usable) << c.rule;
    }
}

TEST_F(LeverTest, PromptSidesSwapAfterAThrow) {
    auto* lever = makeAs<Lever>("Lever", v3(0, 0), nullptr, int16_t(0x4000));
    // Heading 0x4000: s = hx - x.
    heroAt(0, v3(30, 0));
    heroAt(1, v3(-30, 0));
    // Texts come from the text table, so the test does not depend on their wording.
    const std::u16string pull(lookupText("PullLever")), push(lookupText("PushLever"));
    const auto promptOf = [&](int player) {
        // A return of 1 means a prompt was written for that player.
        EXPECT_EQ(lever->interactPrompt(prompt, player), 1);
        return textOf(prompt);
    };
    EXPECT_EQ(promptOf(0), pull);
    EXPECT_EQ(promptOf(1), push);
    lever->interact(0);
    runFrames(41);
    EXPECT_EQ(promptOf(0), push);
    EXPECT_EQ(promptOf(1), pull);
}

TEST_F(LeverTest, DrawTiltsTheHandleAlongASmoothstep) {
    // Heading 0x2000 is an eighth of the 65536-unit turn, so the expected yaw h is π/4.
    auto* lever = makeAs<Lever>("Lever", v3(10, 20, 30), nullptr, int16_t(0x2000));
    struct Case {
        float travel;
        int tilt;
    };
    // Travel maps to tilt in the same 65536-unit angles: 0 → -7000, 0.5 → 0, 1 → 7000, so the
    // handle is level halfway.
    for (const Case& c : {Case{0, -7000}, Case{0.5f, 0}, Case{1, 7000}}) {
        lever->travel = c.travel;
        useIdentityViewProjection();
        drawLog->clear();
        lever->draw();
        ASSERT_EQ(drawLog->skinnedDraws(), 1);
        EXPECT_EQ(drawLog->shadowDraws(), 0);
        const Matrix43 drawn = lastDrawnTransform();
        const float h = float(M_PI / 4), a = float(c.tilt) * float(2 * M_PI / 65536.0);
        const float ch = std::cos(h), sh = std::sin(h), ca = std::cos(a), sa = std::sin(a);
        // Expected rows are the yaw about z, the tilt about the yawed x axis, and the placement
        // (10, 20, 30) as the translation row.
        const float want[4][3] = {{ch, sh, 0}, {-sh * ca, ch * ca, sa}, {sh * sa, -ch * sa, ca}, {10, 20, 30}};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(drawn.m[i][j], want[i][j], 2e-3f) << c.travel << i << j;
    }
}

TEST_F(LeverTest, SavedStatesKeepWhatTheLeverIs) {
    auto* lever = makeAs<Lever>("Lever", v3(0, 0), params({"action=*lever"}));
    lever->interact(0);
    runFrames(10);
    // Record layout as the test writes it: travel as little-endian float at 0, flags as
    // little-endian u32 at 4, direction at 8, scheduled at 9.
    uint8_t record[10];
    ASSERT_EQ(lever->saveState(record), 10);
    // Ten frames into a throw, the direction byte is 1 and the lever is still scheduled.
    EXPECT_EQ(record[9], 1);
    EXPECT_EQ(int8_t(record[8]), 1);
    delete lever;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint32_t flags;
        float travel;
        uint8_t direction;
        uint8_t scheduled;
    };
    // Cases use out-of-range input: all flag bits, a NaN travel, a travel of 7 and a direction of
    // 0x80.
    const Case cases[] = {{0x230, 0.25f, 1, 1}, {0xFFFFFFFF, nan, 0, 0}, {0x80240, 7.0f, 0x80, 1}};
    for (const Case& c : cases) {
        auto* restored = makeAs<Lever>("Lever", v3(0, 0), params({"action=*lever"}));
        // Captured before restoring: the bits in kLeverKeptFlags must come from the fresh lever,
        // the rest from the record.
        const uint32_t kept = restored->flags & kLeverKeptFlags;
        KOT::storeF32LE(record, c.travel);
        KOT::storeU32LE(record + 4, c.flags);
        record[8] = c.direction;
        record[9] = c.scheduled;
        ASSERT_EQ(restored->restoreState(record, 10), 10);
        EXPECT_EQ(restored->flags & kLeverKeptFlags, kept) << std::hex << c.flags;
        EXPECT_EQ(restored->flags & ~kLeverKeptFlags, c.flags & ~kLeverKeptFlags);
        // Any restored travel, NaN included, must land in [0, 1].
        EXPECT_GE(restored->travel, 0.0f);
        EXPECT_LE(restored->travel, 1.0f);
        EXPECT_EQ(isScheduled(restored), c.scheduled != 0);
        // Sixty frames and a draw after restoring must run without fault whatever the record held.
        runFrames(60);
        restored->draw();
        delete restored;
    }
}

class ReflectorTest : public LevelLogicTest {
  protected:
    void SetUp() override {
        LevelLogicTest::SetUp();
        // The part at x 300 gives the switch placed there a world to sit on.
        world.addPartAt(300, 0);
        ASSERT_TRUE(loadWorld());
    }
};

TEST_F(ReflectorTest, PromptAndUseOfTheTarget) {
    auto* none = makeAs<PokeReflector>("PokeReflector", v3(0, 0), params({"target=nobody"}));
    // Set beforehand so the check proves a failed prompt leaves an empty string.
    prompt[0] = 'x';
    EXPECT_EQ(none->interactPrompt(prompt, 0), 0);
    EXPECT_EQ(prompt[0], 0);
    EXPECT_EQ(none->flags & 0x43u, 0x43u);
    auto* sw = makeAs<Switch>("Switch", v3(300, 0), params({"callName=sw"}));
    auto* reflector = makeAs<PokeReflector>("PokeReflector", v3(0, 0), params({"target=sw"}));
    EXPECT_EQ(reflector->interactPrompt(prompt, 0), 1);
    // The prompt shown is the target switch's own prompt.
    EXPECT_EQ(textOf(prompt), std::u16string(lookupText("FlipSwitch")));
    reflector->interact(1);
    EXPECT_FALSE(sw->flags & Usable) << "the switch was used";
}

TEST_F(ReflectorTest, TwentyTargetsTheFirstSixteenAreUsed) {
    std::vector<SignalRecorder*> targets;
    // Twenty recorders share the call name "many".
    for (int i = 0; i < 20; ++i) targets.push_back(recorder("many"));
    auto* reflector = makeAs<PokeReflector>("PokeReflector", v3(0, 0), params({"target=many"}));
    reflector->interact(1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(targets[size_t(i)]->uses, i < 16 ? std::vector<int>{1} : std::vector<int>{}) << i;
}

TEST_F(ReflectorTest, AReflectorNeverForwardsToAReflector) {
    auto* self = makeAs<PokeReflector>("PokeReflector", v3(0, 0),
                                       params({"callName=loop", "target=loop"}));
    // A reflector that names itself, or another reflector, offers no prompt, and interact returns
    // without recursing.
    EXPECT_EQ(self->interactPrompt(prompt, 0), 0);
    self->interact(0); // would recurse for ever
    auto* a = makeAs<PokeReflector>("PokeReflector", v3(0, 0), params({"callName=a", "target=b"}));
    makeAs<PokeReflector>("PokeReflector", v3(0, 0), params({"callName=b", "target=a"}));
    EXPECT_EQ(a->interactPrompt(prompt, 0), 0);
    a->interact(0);
}

TEST_F(ReflectorTest, TheLauncherStartsInitScriptOnce) {
    // The thread counts its runs and ends.
    BoundScript script(R"(
        data runs 0
        public initScript
        PROC
        LOAD.pri runs
        ADD.C 1
        STOR.pri runs
        CONST.pri -1
        RETN
    )");
    // The thread is named initScript whatever the parameter says.
    auto* launcher = make("InitScriptLauncher", v3(10, 10), params({"initScript=ignored"}));
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->flags & 0x3u, 0x3u);
    // The launcher does not keep its placement: x reads 0 although it was made at 10.
    EXPECT_EQ(launcher->position.x, 0.0f);
    runFrames(3);
    ASSERT_EQ(scriptThreadCount, 1);
    EXPECT_STREQ(scriptThreads[0].name, "initScript");
    // After starting its thread the launcher leaves the update lists, so it starts it only once.
    EXPECT_FALSE(isScheduled(launcher));
    scriptDemon();
    scriptDemon();
    // The first scriptDemon call runs the thread, which returns -1 and ends; the second finds no
    // thread, so runs stays 1.
    EXPECT_EQ(script.cell("runs"), 1);
    EXPECT_EQ(scriptThreadCount, 0);
}

} // namespace
