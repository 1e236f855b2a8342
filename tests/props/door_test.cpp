// The doors: DoorSwing's direction, stop angles, sounds, key gate and saved swing; DoorSecret's
// timeline and prompt; VineDoor's sinking; RollDoor's roll, drawing and hostile saved states.
#include "level_logic_fixture.h"

#include "engine/math/angle16.h"
#include "engine/math/noise.h"
#include "engine/text_table.h"
#include "props/doors.h"
#include "props/level_logic.h"
#include "tests/script/script_fixture.h"

#include "kot/system/bytes.h"

#include <cmath>
#include <limits>

using namespace levellogic;

namespace {

// Adds two helpers to the level-logic fixture: reading back the heading a door's world part was
// turned to, and stepping frames until an object leaves its update list.
class DoorTest : public LevelLogicTest {
  protected:
    // The heading the part's objects were placed at, from their rotation pair.
    int16_t placedHeading(int part) {
        // The rotation pair is stored scaled by 32767, so dividing brings cosine and sine back to
        // about -1..1; a pair of (32767, 0) reads as cosine 1, sine 0.
        const float c = objectField(part, WorldObjectRecord::Cos) / 32767.0f;
        const float s = objectField(part, WorldObjectRecord::Sin) / 32767.0f;
        // atan2 gives radians in -pi..pi, and scaling by 65536 / 2pi turns that into 16-bit angle
        // units; sine 32767 and cosine 0 give pi/2, which is 16384.
        return int16_t(std::lround(std::atan2(s, c) / (2 * M_PI) * 65536.0));
    }
    // Runs frames until the object leaves its update list (at most n); the frames run.
    int runUntilIdle(GameObject* o, int n) {
        // The check comes before each frame, so an object that is already idle returns 0 with no
        // frame run; one still scheduled after n frames returns n.
        for (int i = 0; i < n; ++i) {
            if (!isScheduled(o)) return i;
            runFrames(1);
        }
        return n;
    }
};

// The swing direction depends on which side of the pivot the hero stands, and a mirrored part
// flips it.
TEST_F(DoorTest, SwingDirectionFollowsTheHerosSideAndTheMirror) {
    // The pivot of a part at rest (200, 0) is (50, 0): its rest point in quarter units x 0.25;
    // the mirrored one at (600, 0) turns about (150, 0).
    world.addPartAt(200, 0);
    world.addPartAt(600, 0, WorldObjectRecord::Mirrored);
    ASSERT_TRUE(loadWorld());
    struct Case {
        float heroX;
        bool mirrored;
        int direction;
    };
    // Unmirrored pivot at 50: a hero at x 0 is on the low side and gives +1, and a hero at 300
    // gives -1. The mirrored pivot at 150 reverses both cases.
    const Case cases[] = {{0, false, 1}, {300, false, -1}, {0, true, -1}, {300, true, 1}};
    for (const Case& c : cases) {
        // The door claims the part resting at its spawn point, and partIndex shows which one it
        // took.
        auto* door = makeAs<DoorSwing>("DoorSwing", v3(c.mirrored ? 600.0f : 200.0f, 0));
        ASSERT_NE(door, nullptr);
        ASSERT_EQ(door->partIndex, c.mirrored ? 1 : 0);
        Player* hero = heroAt(0, v3(c.heroX, 30));
        // Opening with player 0 sets a fixed speed of 600, drops solidity and usability, and makes
        // the tile map ignore the part.
        door->interact(0);
        EXPECT_EQ(door->direction, c.direction) << c.heroX << " " << c.mirrored;
        EXPECT_EQ(door->speed, 600.0f);
        EXPECT_TRUE(door->flags & NotSolid);
        EXPECT_FALSE(door->flags & Usable);
        EXPECT_TRUE(tileIgnored(door->partIndex));
        // The player record is cleared as well, so it does not keep pointing at the freed hero
        // when the next case places a new one.
        delete hero;
        playerRecords[0].player = nullptr;
        delete door;
    }
}

TEST_F(DoorTest, ASignalWithoutAHeroObjectSwingsOneWayAndSkipsTheReaction) {
    world.addPartAt(200, 0);
    world.addPartAt(200, 200);
    ASSERT_TRUE(loadWorld());
    // The public "locked" returns 0, so the door keyed on it refuses to open.
    BoundScript script("public locked\nPROC\nCONST.pri 0\nRETN\n");
    auto* door = makeAs<DoorSwing>("DoorSwing", v3(200, 0), params({"callName=door"}));
    auto* lockedDoor =
        makeAs<DoorSwing>("DoorSwing", v3(200, 200), params({"callName=locked", "key=locked"}));
    // The timer's two actions reach both doors by their callNames in the same trigger.
    makeAs<Timer>("Timer", v3(0, 0), params({"callName=t", "action=*door", "action=*locked"}))
        ->trigger(1);
    ASSERT_EQ(playerRecords[0].player, nullptr);
    // Two frames give the timer time to deliver its signals.
    runFrames(2);
    EXPECT_EQ(door->direction, -1) << "s = 0 without a hero";
    EXPECT_TRUE(isScheduled(door));
    // With no hero object, the open door logs no hero reaction, yet the locked door still posts
    // its refusal text.
    EXPECT_EQ(heroReactionLog.count, 0);
    EXPECT_EQ(infoTexts, std::vector<std::string>{"DoorLocked 120"});
    // NotSolid was already set when the door was made, outside the tavern, so a refusal leaves
    // that flag as it was.
    EXPECT_TRUE(lockedDoor->flags & NotSolid) << "a locked door stays as it was";
    EXPECT_FALSE(isScheduled(lockedDoor));
}

// doorSwingStop is checked directly for each level name. A door built under that name must then
// swing past its stop, settle near it and leave its update list.
TEST_F(DoorTest, StopAnglesByLevelName) {
    struct Case {
        const char* level;
        int16_t stop;
    };
    const Case cases[] = {{"tower_sewer", 21385}, {"sewer2", 17385}, {"chekeep2", 17385},
                          {"mine3", 17385},        {"keep", 25469}};
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    for (const Case& c : cases) {
        EXPECT_EQ(doorSwingStop(c.level).angle, c.stop) << c.level;
        // The level name is set before the door is made, so the door swings under that level's
        // stop.
        std::strcpy(currentLevelName, c.level);
        auto* door = makeAs<DoorSwing>("DoorSwing", v3(200, 0));
        door->interact(0);
        int16_t widest = 0;
        int frames = 0;
        // The 2000-frame cap stops the loop if a door never settles.
        while (isScheduled(door) && frames < 2000) {
            runFrames(1);
            ++frames;
            // The widest angle is tracked to confirm that the swing reached the stop, overshoot
            // allowed, before settling.
            widest = std::max(widest, int16_t(std::abs(door->angle)));
        }
        EXPECT_LT(frames, 2000) << c.level << ": it settles and leaves the update list";
        EXPECT_GE(widest, c.stop) << c.level;
        EXPECT_NEAR(door->angle, c.stop, 4000) << c.level << ": it rests near its stop";
        // The heading written to the world part is the swing angle signed by the direction.
        EXPECT_EQ(placedHeading(door->partIndex), int16_t(door->direction * door->angle))
            << c.level;
        delete door;
        gameTick += 7;
    }
}

TEST_F(DoorTest, SoundsAndTheLockedRefusal) {
    // Six parts give each of the three cases its own opening door and its own locked door.
    for (int i = 0; i < 6; ++i) world.addPartAt(200.0f * i, 0);
    ASSERT_TRUE(loadWorld());
    BoundScript script("public noKey\nPROC\nCONST.pri 0\nRETN\n");
    struct Case {
        const char* sound; // null: no parameter
        const char* open;
        const char* locked;
    };
    // With no sound parameter the wd cues play, sound=jail picks the jail cues, and with
    // sound=bell neither opening nor refusal plays any cue.
    const Case cases[] = {{nullptr, "door_wd_open.anm", "door_wd_locked.anm"},
                          {"sound=jail", "door_jail_open.anm", "door_jail_locked.anm"},
                          {"sound=bell", nullptr, nullptr}};
    heroAt(0, v3(-100, -100));
    int part = 0;
    for (const Case& c : cases) {
        // Each check ends the effects afterwards, so the next check sees only the cues it started.
        const auto expectOnly = [&](const char* cue) {
            const std::vector<std::string> played = cuesPlayed();
            if (cue) {
                EXPECT_EQ(played, std::vector<std::string>{cue}) << (c.sound ? c.sound : "none");
            } else {
                EXPECT_TRUE(played.empty()) << c.sound;
            }
            endAllEffects();
        };
        auto* open = makeAs<DoorSwing>("DoorSwing", v3(200.0f * part++, 0),
                                       c.sound ? params({c.sound}) : nullptr);
        open->interact(0);
        expectOnly(c.open);
        infoTexts.clear();
        const int reactions = heroReactionLog.count;
        // key=noKey names a public that returns 0, so this door refuses.
        auto* locked = makeAs<DoorSwing>("DoorSwing", v3(200.0f * part++, 0),
                                         c.sound ? params({c.sound, "key=noKey"}) : params({"key=noKey"}));
        locked->interact(0);
        expectOnly(c.locked);
        EXPECT_EQ(infoTexts, std::vector<std::string>{"DoorLocked 120"});
        // Each refusal adds exactly one hero reaction and posts one DoorLocked text.
        EXPECT_EQ(heroReactionLog.count, reactions + 1);
        EXPECT_EQ(heroReactionLog.event, 6);
        EXPECT_TRUE(locked->flags & Usable) << "it stays shut and usable";
        EXPECT_FALSE(isScheduled(locked));
        EXPECT_FALSE(tileIgnored(locked->partIndex));
    }
}

TEST_F(DoorTest, KeyConditions) {
    for (int i = 0; i < 3; ++i) world.addPartAt(200.0f * i, 0);
    ASSERT_TRUE(loadWorld());
    // hasKey returns 1 and noKey returns 0.
    BoundScript script("public hasKey\nPROC\nCONST.pri 1\nRETN\npublic noKey\nPROC\nCONST.pri 0\nRETN\n");
    auto* yes = makeAs<DoorSwing>("DoorSwing", v3(0, 0), params({"key=hasKey"}));
    // No public has this name; the door still opens.
    auto* missing = makeAs<DoorSwing>("DoorSwing", v3(200, 0), params({"key=noSuchPublic"}));
    // DoorSecret goes through the same key gate and refuses like a swing door.
    auto* no = makeAs<DoorSecret>("DoorSecret", v3(400, 0), params({"key=noKey"}));
    yes->interact(0);
    missing->interact(0);
    no->interact(0);
    EXPECT_TRUE(isScheduled(yes));
    EXPECT_TRUE(isScheduled(missing)) << "a key naming a missing public opens";
    EXPECT_FALSE(isScheduled(no));
    EXPECT_EQ(infoTexts, std::vector<std::string>{"DoorLocked 120"});
    // After the key scripts run, no script thread is left current.
    EXPECT_EQ(currentThreadIndex, -1);
}

TEST_F(DoorTest, ASwingSavedMidwaySwingsOn) {
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    heroAt(0, v3(0, 0));
    auto* door = makeAs<DoorSwing>("DoorSwing", v3(200, 0));
    door->interact(0);
    runFrames(5);
    // The 8-byte record holds the angle as a little-endian int16 at 0, the direction in byte 2 and
    // the speed as a float at 4.
    uint8_t record[8];
    ASSERT_EQ(door->saveState(record), 8);
    EXPECT_EQ(int16_t(KOT::loadU16LE(record)), door->angle);
    EXPECT_EQ(int16_t(KOT::loadU16LE(record + 2)), door->direction);
    // The original door is run to rest, and its settled angle is what the restored door must also
    // reach.
    runUntilIdle(door, 2000);
    const int16_t settled = door->angle;
    delete door;

    auto* restored = makeAs<DoorSwing>("DoorSwing", v3(200, 0));
    // A mid-swing record puts the door back on its update list with the open door's flags and tile
    // state.
    ASSERT_EQ(restored->restoreState(record, 8), 8);
    EXPECT_TRUE(isScheduled(restored));
    EXPECT_FALSE(restored->flags & Usable);
    EXPECT_TRUE(restored->flags & NotSolid);
    EXPECT_TRUE(tileIgnored(restored->partIndex));
    runUntilIdle(restored, 2000);
    EXPECT_EQ(restored->angle, settled);
    delete restored;

    // A shut door's record places it shut and leaves it usable.
    auto* shut = makeAs<DoorSwing>("DoorSwing", v3(200, 0));
    uint8_t zero[8] = {};
    ASSERT_EQ(shut->restoreState(zero, 8), 8);
    EXPECT_TRUE(shut->flags & Usable);
    EXPECT_FALSE(isScheduled(shut));
    // Any length under 8 restores nothing and returns 0.
    EXPECT_EQ(shut->restoreState(zero, 7), 0) << "a short record is refused";
}

// Records with extreme angles, any direction byte and non-finite or huge speeds must load, give a
// finite speed and run on.
TEST_F(DoorTest, HostileSwingStatesLoadSafely) {
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int16_t angle;
        uint8_t direction;
        float speed;
        int8_t wantDirection;
    };
    // The direction byte is read as signed: 0x80 and 0xFF are negative and give -1, while 0 and
    // 0x7F give +1.
    const Case cases[] = {{100, 0x80, nan, -1}, {100, 0, inf, 1}, {32767, 0x7F, 1e30f, 1},
                          {-32768, 0xFF, -inf, -1}};
    for (const Case& c : cases) {
        auto* door = makeAs<DoorSwing>("DoorSwing", v3(200, 0));
        uint8_t record[8] = {};
        KOT::storeU16LE(record, uint16_t(c.angle));
        record[2] = c.direction;
        record[3] = 0x55; // only the low byte of the direction is read
        KOT::storeF32LE(record + 4, c.speed);
        ASSERT_EQ(door->restoreState(record, 8), 8);
        EXPECT_EQ(door->direction, c.wantDirection);
        EXPECT_TRUE(std::isfinite(door->speed));
        // Up to 3000 frames run; nothing is asserted about settling, only that the swing runs on
        // from the loaded state.
        runUntilIdle(door, 3000);
        delete door;
    }
}

// A door in "tavern" starts solid with radius 8 and loses solidity when opened. "tavern2" does not
// match, so that door starts non-solid.
TEST_F(DoorTest, TheTavernDoorIsSolidUntilOpened) {
    world.addPartAt(200, 0);
    world.addPartAt(400, 0);
    ASSERT_TRUE(loadWorld());
    std::strcpy(currentLevelName, "tavern");
    auto* door = makeAs<DoorSwing>("DoorSwing", v3(200, 0));
    EXPECT_FALSE(door->flags & NotSolid);
    EXPECT_EQ(door->radius, 8.0f);
    door->interact(0);
    EXPECT_TRUE(door->flags & NotSolid);
    std::strcpy(currentLevelName, "tavern2");
    EXPECT_TRUE(makeAs<DoorSwing>("DoorSwing", v3(400, 0))->flags & NotSolid);
}

// With disable=1 the object is gone within a frame, the live count returns to its old value, and
// the part stays unclaimed at heading 0.
TEST_F(DoorTest, ADisabledDoorGoesAndItsPartStaysShut) {
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    const int32_t before = liveGameObjects;
    make("DoorSwing", v3(200, 0), params({"disable=1"}));
    runFrames(1);
    EXPECT_EQ(liveGameObjects, before);
    EXPECT_FALSE(partClaimed(0));
    EXPECT_EQ(placedHeading(0), 0);
}

// The slab is pushed back one quarter unit per frame, starts its slide cue on frame 121, reaches a
// slide of 400 quarter units, clears the doorway and leaves its update list after 300 frames.
TEST_F(DoorTest, SecretDoorTimeline) {
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    auto* door = makeAs<DoorSecret>("DoorSecret", v3(200, 0), params({"callName=slab"}));
    EXPECT_TRUE(door->flags & Usable);
    const int16_t restX = objectField(0, WorldObjectRecord::Position);
    const int16_t restY = objectField(0, WorldObjectRecord::Position + 2);
    door->trigger(1);
    EXPECT_EQ(cuesPlayed(), std::vector<std::string>{"door_stn_open.anm"});
    endAllEffects();
    // startTick marks the start of the timeline, and a second signal must not reset it.
    const int32_t start = door->startTick;
    door->trigger(1); // after it opened a signal does nothing
    EXPECT_EQ(door->startTick, start);
    runFrames(20);
    EXPECT_EQ(door->pushIn, 20);
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position), restX - 20) << "5 units back";
    runFrames(100); // a = 120 next
    EXPECT_TRUE(cuesPlayed().empty());
    runFrames(1);
    EXPECT_EQ(cuesPlayed(), std::vector<std::string>{"door_stnslid_open.anm"});
    runFrames(60); // through a = 180
    // The slide moves the part along y by 400 quarter units.
    EXPECT_EQ(door->slide, 400);
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 2), restY + 400) << "100 units aside";
    EXPECT_FALSE(tileIgnored(0));
    runFrames(1);
    EXPECT_TRUE(tileIgnored(0)) << "the doorway clears at frame 181";
    runFrames(119);
    EXPECT_TRUE(isScheduled(door));
    runFrames(1);
    EXPECT_FALSE(isScheduled(door)) << "off the list after frame 300";
}

TEST_F(DoorTest, SecretDoorPromptAndRestore) {
    world.addPartAt(200, 0);
    world.addPartAt(400, 0);
    ASSERT_TRUE(loadWorld());
    auto* door = makeAs<DoorSecret>("DoorSecret", v3(200, 0));
    // Outside "cellar1" the secret door shows no prompt: it returns 0 and leaves a single space.
    // In "cellar1" it returns 1.
    EXPECT_EQ(door->interactPrompt(prompt, 0), 0);
    EXPECT_EQ(textOf(prompt), u" ");
    std::strcpy(currentLevelName, "cellar1");
    EXPECT_EQ(door->interactPrompt(prompt, 0), 1);
    auto* restored = makeAs<DoorSecret>("DoorSecret", v3(400, 0));
    const uint8_t opened = 1;
    // A one-byte record of 1 restores the opened end state: not usable, tile ignored, and the part
    // 1200 quarter units down in z.
    ASSERT_EQ(restored->restoreState(&opened, 1), 1);
    EXPECT_FALSE(restored->flags & Usable);
    EXPECT_TRUE(tileIgnored(1));
    EXPECT_EQ(objectField(1, WorldObjectRecord::Position + 4), -1200) << "300 units below";
    uint8_t saved = 0;
    // The save writes that same single byte back.
    EXPECT_EQ(restored->saveState(&saved), 1);
    EXPECT_EQ(saved, 1);
}

TEST_F(DoorTest, VinesSinkAndStartAgainWhenSignalled) {
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    // The vines' shaking draws on the noise table, so it is set up first; the test then allows x
    // to jitter within 8 of its rest.
    initNoiseTable();
    auto* vines = makeAs<VineDoor>("VineDoor", v3(200, 0), params({"callName=vines"}));
    EXPECT_EQ(vines->interactPrompt(prompt, 0), 0);
    vines->trigger(0);
    runFrames(300);
    // The depth lags one frame: after 300 frames it is 299 x 2 = 598 quarter units down.
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 4), -4 * 150 + 2) << "shaking down";
    EXPECT_LE(std::abs(objectField(0, WorldObjectRecord::Position) - 200), 8);
    // A second signal mid-sink puts the part back at the top and starts the sink again.
    vines->trigger(1); // mid-way: back to the top
    runFrames(1);
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 4), 0);
    runFrames(600);
    EXPECT_TRUE(isScheduled(vines));
    // At 2 quarter units a frame the sink reaches -1200 after 600 frames. It leaves its list and
    // the tile map ignores the part on the next frame.
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 4), -1200) << "300 units in 600 frames";
    runFrames(1);
    EXPECT_FALSE(isScheduled(vines));
    EXPECT_TRUE(tileIgnored(0));
}

TEST_F(DoorTest, RollDoorRollsAwayAndVanishes) {
    world.addPartAt(200, 0);
    ASSERT_TRUE(loadWorld());
    // The last argument is the door's heading, 0x4000, a quarter turn in 16-bit units.
    auto* door = makeAs<RollDoor>("RollDoor", v3(200, 0), nullptr, int16_t(0x4000));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->flags & Hidden);
    EXPECT_EQ(door->drawRadius, 72);
    EXPECT_EQ(door->drawHeight, 84);
    // The roll door returns 1 and shows the "OpenDoor" text from the text table.
    EXPECT_EQ(door->interactPrompt(prompt, 0), 1);
    EXPECT_EQ(textOf(prompt), std::u16string(lookupText("OpenDoor")));
    // A signal clears Usable at once; the open cue starts on the first frame that follows.
    door->trigger(0);
    EXPECT_FALSE(door->flags & Usable);
    runFrames(1);
    EXPECT_EQ(cuesPlayed(), std::vector<std::string>{"door_stn_open.anm"});
    runFrames(120);
    // The doorway clears on the 122nd frame.
    EXPECT_FALSE(tileIgnored(0));
    runFrames(1);
    EXPECT_TRUE(tileIgnored(0));
    runFrames(29); // 151 rolling frames
    EXPECT_FALSE(door->flags & Hidden);
    EXPECT_NEAR(door->position.x, 200 + 113.25f, 0.05f) << "heading 0x4000 rolls along +x";
    EXPECT_NEAR(door->position.y, 0, 0.01f);
    // Under an identity view-projection, the drawn transform is the door's world placement.
    useIdentityViewProjection();
    drawLog->clear();
    door->draw();
    ASSERT_EQ(drawLog->skinnedDraws(), 1);
    const Matrix43 drawn = lastDrawnTransform();
    // roll is in 16-bit angle units; 65536 of them make 2pi radians.
    const float r = float(door->roll) * float(2 * M_PI / 65536.0);
    const float h = float(M_PI / 2);
    // With h = pi/2, cos h is 0 and sin h is 1, so the rows become (0, -1, 0), (cos r, 0, sin r)
    // and (-sin r, 0, cos r): a heading turn combined with the roll.
    const float want[3][3] = {{-std::cos(h), -std::sin(h), 0},
                              {std::sin(h) * std::cos(r), -std::cos(h) * std::cos(r), std::sin(r)},
                              {-std::sin(h) * std::sin(r), std::cos(h) * std::sin(r), std::cos(r)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(drawn.m[i][j], want[i][j], 2e-3f) << i << j;
    // Row 3 carries the translation.
    EXPECT_EQ(drawn.m[3][0], door->position.x);
    // One frame after the 151st the door is hidden and off its update list.
    runFrames(1);
    EXPECT_TRUE(door->flags & Hidden) << "rolled away: no longer drawn";
    EXPECT_FALSE(isScheduled(door));
}

// The 16-byte record holds an opened flag, a part index, a speed and a counter, each 4 bytes
// little-endian. Bad part indices must not claim parts wrongly, and bad numbers must stay finite.
TEST_F(DoorTest, RollDoorSavedStatesHostileOnesIncluded) {
    world.addPartAt(200, 0);
    world.addPartAt(400, 0);
    ASSERT_TRUE(loadWorld());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t opened, part;
        float speed;
        int32_t counter;
        int wantPart;
        bool firstClaimed;
    };
    const Case cases[] = {
        {1, 9999, nan, 10, 0, true},       // unknown index: the claimed part stays
        {1, -5, 0.5f, 10, -1, false},      // negative: none, the claim given back
        {1, 1, 0.5f, 200, 1, false},       // another part of the table is taken
        {0, 0, 1e30f, INT32_MAX, 0, true}, // shut, with numbers that must not overflow
        {1, 0, 0.1f, -7, 0, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh door that has claimed part 0.
        auto* door = makeAs<RollDoor>("RollDoor", v3(200, 0));
        ASSERT_EQ(door->partIndex, 0);
        uint8_t record[16];
        KOT::storeU32LE(record, uint32_t(c.opened));
        KOT::storeU32LE(record + 4, uint32_t(c.part));
        KOT::storeF32LE(record + 8, c.speed);
        KOT::storeU32LE(record + 12, uint32_t(c.counter));
        ASSERT_EQ(door->restoreState(record, 16), 16);
        EXPECT_EQ(door->partIndex, c.wantPart) << c.part;
        EXPECT_EQ(partClaimed(0), c.firstClaimed) << c.part;
        EXPECT_TRUE(std::isfinite(door->speed));
        EXPECT_EQ(isScheduled(door), c.opened != 0);
        // 200 frames and a draw run the door on its restored values before the state is saved
        // again.
        runFrames(200);
        door->draw();
        uint8_t out[16];
        ASSERT_EQ(door->saveState(out), 16);
        // The saved part index matches the one the restore settled on.
        EXPECT_EQ(int32_t(KOT::loadU32LE(out + 4)), c.wantPart);
        delete door;
        // Both parts are released so that the next case starts with nothing claimed.
        releaseWorldPart(0);
        releaseWorldPart(1);
    }
}

} // namespace
