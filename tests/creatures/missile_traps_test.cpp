// Missile traps and corridor shooters: their factory rows, the parameter reading, the shot
// timing, spread and values, the shooter's magazines and saved state; and the sliding crypt
// cover.
#include "toolkit_fixture.h"

#include "creatures/missile_traps.h"
#include "creatures/missile_weapon.h"
#include "creatures/spell_bolts.h"
#include "level/level_params.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "audio/direct_sound.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "camera/camera.h"
#include "engine/engine_hooks.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/trap_lumps.h"
#include "audio/anim_sounds.h"
#include "render/view.h"
#include "audio/sound_options.h"
#include "props/crypt_pall.h"
#include "props/dressing_props.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "props/world_part.h"

#include <cmath>
#include <set>

namespace {

// Fixture for the level-placed traps, shooters and crypt cover; it builds objects by their factory
// names and counts the projectiles each frame makes.
class TrapTest : public ToolkitTest {
protected:
    // A hero as a standing target: held by a scene, it neither walks nor falls (the test
    // level has no floor) while the traps run.
    Player* target(int index, const Vec3& at) {
        Player* p = hero(index, at);
        // A missing hero is returned as nullptr unchanged; only a real one is switched to the held
        // mode.
        if (p) p->mode = kCreatureModeHeld;
        return p;
    }
    GameObject* make(const char* name, const Vec3& at, int16_t heading = 0,
                     ObjectParams params = nullptr) {
        // Unknown names give nullptr rather than a call through an empty constructor.
        ObjectConstructor c = levelObjectClasses().find(name);
        return c ? c(at, heading, params) : nullptr;
    }
    // Runs frames and gives the tick of every projectile of type T made during each; the
    // projectiles are kept in `made` and deleted at the end of the frame.
    template <class T>
    std::vector<int32_t> shotTicks(int frames, std::vector<T*>* made = nullptr) {
        // Each tick is read before runFrames, so a shot is recorded against the gameTick of the
        // frame that made it: starting from gameTick = 1, a shot made in the 100th frame is
        // recorded as 100.
        std::vector<int32_t> ticks;
        std::set<T*> seen;
        for (int i = 0; i < frames; ++i) {
            const int32_t tick = gameTick;
            runFrames(1);
            for (T* p : objectsOf<T>()) {
                // When projectiles are kept they stay in objectsOf on later frames, and seen stops
                // them being counted again.
                if (!seen.insert(p).second) continue;
                ticks.push_back(tick);
                if (made) {
                    made->push_back(p);
                    // Taking them off the update list freezes their spawn position and velocity
                    // for the assertions.
                    leaveUpdateList(p); // kept still for the checks
                } else {
                    delete p;
                }
            }
            // Deleted projectiles can free addresses that a later allocation reuses, so the seen
            // set is emptied each frame instead of kept.
            if (!made) seen.clear();
        }
        return ticks;
    }
    template <class T>
    void deleteAll() {
        for (T* p : objectsOf<T>()) delete p;
    }
};

TEST_F(TrapTest, TheRowsBuildTheirClassesWithFlagsAndKinds) {
    static const char* const list[] = {"0,30", nullptr};
    // Parameter "0,30" is read as trap kind 0 (fire bolt) and period 30; the heading passed to the
    // constructor is kept.
    auto* trap = dynamic_cast<MissileTrap*>(make("MissileTrap", {0, 0, 0}, 16384, list));
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->flags, uint32_t(kDeadFlags));
    EXPECT_EQ(trap->heading, 16384);
    EXPECT_EQ(trap->schedule, nullptr) << "a trap waits for its signal";

    const struct {
        const char* name;
        int16_t kind;
    } shooters[] = {{"Shooter", 0}, {"fireballShooter", 0}, {"arrowShooter", 1}};
    for (const auto& row : shooters) {
        auto* s = dynamic_cast<Shooter*>(make(row.name, {0, 0, 0}, 1234, nullptr));
        ASSERT_NE(s, nullptr) << row.name;
        EXPECT_EQ(s->kind, row.kind) << row.name;
        EXPECT_EQ(s->period, 100) << row.name;
        EXPECT_EQ(s->flags, uint32_t(kDeadFlags)) << row.name;
        EXPECT_EQ(s->heading, 0) << row.name << ": its heading comes from its update";
        EXPECT_NE(s->schedule, nullptr) << row.name << ": in a part bucket";
    }

    // The crypt cover also drops the given heading and starts unscheduled, usable and solid.
    auto* pall = dynamic_cast<CryptPall*>(make("CryptPall", {0, 0, 0}, 9000, nullptr));
    ASSERT_NE(pall, nullptr);
    EXPECT_EQ(pall->heading, 0);
    EXPECT_EQ(pall->radius, 48.0f);
    EXPECT_EQ(pall->height, 12.0f);
    EXPECT_EQ(pall->flags & (Usable | HasTop | NotSolid), uint32_t(Usable | HasTop));
    EXPECT_EQ(pall->schedule, nullptr);
}

// readTrapNumbers returns how many numbers it parsed and zeroes whatever it did not parse (both
// outputs start at 99 here); values out of the int16 range clamp to 32767 or -32768, and leading
// spaces are skipped.
TEST_F(TrapTest, TrapNumbersAreReadCheckedAndClampedToInt16) {
    const struct {
        const char* text;
        int read;
        int16_t first, second;
    } cases[] = {
        {"0,30", 2, 0, 30},    {"1,30", 2, 1, 30},       {"abc", 0, 0, 0},
        {"7", 1, 7, 0},        {"-3,-4", 2, -3, -4},     {" 2, 5", 2, 2, 5},
        {"1,", 1, 1, 0},       {"99999999999,5", 2, 32767, 5},
        {"-99999999999999999999999,1", 2, -32768, 1}, {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        int16_t a = 99, b = 99;
        EXPECT_EQ(readTrapNumbers(c.text, &a, &b), c.read) << c.text;
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
    int16_t a = 1, b = 1;
    // A null text reads nothing and still zeroes the outputs.
    EXPECT_EQ(readTrapNumbers(nullptr, &a, &b), 0);
    EXPECT_EQ(a, 0);
}

// The trap at heading 16384 fires along +y at 240. The first 40 frames (ticks 1 to 40) include
// tick 30 but are before the signal, so there are no shots; the next 70 frames cover ticks 41 to
// 110, of which only 60 and 90 are multiples of 30.
TEST_F(TrapTest, AFireBoltTrapShootsOnTicksDivisibleByItsPeriodWhileOn) {
    static const char* const list[] = {"0,30", nullptr};
    GameObject* trap = make("MissileTrap", {100, 50, 20}, 16384, list);
    gameTick = 1;
    EXPECT_TRUE(shotTicks<Sparks>(40).empty()) << "silent before its signal";
    trap->trigger(1);
    std::vector<Sparks*> bolts;
    EXPECT_EQ(shotTicks<Sparks>(70, &bolts), (std::vector<int32_t>{60, 90}));
    ASSERT_EQ(bolts.size(), 2u);
    EXPECT_NEAR(bolts[0]->velocity.x, 0.0f, 0.01f);
    EXPECT_NEAR(bolts[0]->velocity.y, 240.0f, 0.01f);
    EXPECT_EQ(bolts[0]->velocity.z, 0.0f);
    EXPECT_EQ(bolts[0]->impactDamage, 25);
    EXPECT_EQ(bolts[0]->minimumDamage, 0);
    // The bolts of a trap have no shooter object set.
    EXPECT_EQ(bolts[0]->shooter.get(), nullptr);
    deleteAll<Sparks>();
    trap->trigger(0);
    EXPECT_TRUE(shotTicks<Sparks>(60).empty()) << "off again";
}

// Kind 1 fires arrows; 300 frames from tick 1 cover ticks 1 to 300, whose multiples of 30 are 30,
// 60, ..., 300, giving 10 arrows.
TEST_F(TrapTest, AnArrowTrapSpreadsItsArrowsAndSwishesEach) {
    static const char* const list[] = {"1,30", nullptr};
    const int16_t h = 16384;
    GameObject* trap = make("MissileTrap", {0, 0, 40}, h, list);
    gameTick = 1;
    trap->trigger(1);
    std::vector<MissileWeapon*> arrows;
    EXPECT_EQ(shotTicks<MissileWeapon>(300, &arrows).size(), 10u);
    for (MissileWeapon* m : arrows) {
        // An arrow's own heading is a quarter turn (0x4000) off its shot direction, so adding
        // 0x4000 back recovers the shot direction, which must fall within -500..+499 of the trap's
        // heading; the vertical speed spreads over -30..29.
        const int shot = int16_t(m->heading + 0x4000);
        EXPECT_GE(shot, h - 500);
        EXPECT_LE(shot, h + 499);
        EXPECT_GE(m->velocity.z, -30.0f);
        EXPECT_LE(m->velocity.z, 29.0f);
        EXPECT_EQ(m->minDamage, 2);
        EXPECT_EQ(m->maxDamage, 8);
        EXPECT_EQ(m->hitAttack, 100);
        EXPECT_EQ(m->hitBonus, 0);
        EXPECT_EQ(m->weaponFlags, 0);
        EXPECT_EQ(m->hitFlags, 4);
        EXPECT_EQ(m->missileType, MissilePlain);
        EXPECT_EQ(m->position.z, 40.0f);
    }
    const auto swishes = playing({"swsh_arrow1.anm", "swsh_arrow2.anm", "swsh_arrow3.anm", "swsh_arrow4.anm"});
    EXPECT_GE(swishes.size(), 1u);
    // At least one swish clip plays, and every one found plays from the trap itself.
    for (const auto& s : swishes) EXPECT_EQ(s.second, trap);
    deleteAll<MissileWeapon>();
}

TEST_F(TrapTest, TrapsWithUnusableNumbersStaySilent) {
    // The objects keep their lists: they live as long as the test.
    static const char* const lists[][2] = {{"2,30", nullptr}, {"0,0", nullptr}, {"abc", nullptr},
                                           {"99999999999,5", nullptr}, {"1,-5", nullptr}};
    std::vector<ObjectParams> all = {nullptr};
    for (const auto& l : lists) all.push_back(l);
    for (ObjectParams list : all) {
        GameObject* trap = make("MissileTrap", {0, 0, 0}, 0, list);
        ASSERT_NE(trap, nullptr);
        trap->trigger(1);
    }
    gameTick = 0;
    EXPECT_TRUE(shotTicks<Sparks>(70).empty());
    EXPECT_TRUE(objectsOf<MissileWeapon>().empty());
}

// Both heroes are along +x from the shooter, so each volley at ticks 100 and 200 makes one bolt
// per hero.
TEST_F(TrapTest, AFireBoltShooterShootsEveryHundredTicksOncePerHeroInItsCorridors) {
    auto* s = dynamic_cast<Shooter*>(make("Shooter", {0, 0, 0}));
    target(0, {300, 0, 0});
    target(1, {500, 40, 0});
    gameTick = 1;
    std::vector<Sparks*> bolts;
    EXPECT_EQ(shotTicks<Sparks>(250, &bolts), (std::vector<int32_t>{100, 100, 200, 200}));
    for (Sparks* b : bolts) {
        EXPECT_NEAR(b->velocity.x, 240.0f, 0.01f);
        EXPECT_NEAR(b->velocity.y, 0.0f, 0.01f);
        EXPECT_EQ(b->impactDamage, 25);
    }
    EXPECT_EQ(s->heading, 16384) << "it ends with the last direction's heading";
    EXPECT_EQ(s->nearHero, 1);
    deleteAll<Sparks>();
}

TEST_F(TrapTest, AWallAtTheMuzzleStopsTheShotAndOneFartherOnOnlyTheBolt) {
    // A floor at 0 over [0, 960) x [0, 960) with a wall 200 high over x w .. w + 20 across it.
    auto wallAt = [](int w) {
        testsupport::WorldBuilder b;
        testsupport::WorldTile t = testsupport::flatTile(0, 0, 960, 960, 0);
        for (int r = 0; r < t.rows; ++r)
            for (int c = w / 4; c < (w + 20) / 4; ++c) t.at(c, r) = testsupport::heightSample(200);
        b.addTile(t);
        return b;
    };
    const struct {
        int wall; // units ahead of the shooter
        float hero;
        bool shot;
    } cases[] = {{30, 300, false}, {300, 500, true}};
    for (const auto& c : cases) {
        loadWorld(wallAt(100 + c.wall));
        make("Shooter", {100, 480, 20});
        target(0, {100 + c.hero, 480, 0});
        gameTick = 1;
        std::vector<Sparks*> bolts;
        shotTicks<Sparks>(100, &bolts);
        ASSERT_EQ(bolts.size(), c.shot ? 1u : 0u) << c.wall;
        if (c.shot) {
            // Set free again: the bolt ends at the wall, short of the hero.
            scheduleEveryFrame(bolts[0]);
            float last = 0;
            for (int i = 0; i < 120 && !objectsOf<Sparks>().empty(); ++i) {
                last = objectsOf<Sparks>()[0]->position.x;
                runFrames(1);
            }
            EXPECT_TRUE(objectsOf<Sparks>().empty()) << "the wall stopped the bolt";
            EXPECT_GT(last, 100.0f + c.wall - 20.0f);
            EXPECT_LT(last, 100.0f + c.wall + 20.0f);
        }
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

TEST_F(TrapTest, EachCorridorHasItsOwnHeading) {
    const struct {
        Vec3 hero;
        float vx, vy;
    } cases[] = {{{300, 0, 0}, 240, 0}, {{0, -300, 0}, 0, -240}, {{-300, 0, 0}, -240, 0},
                 {{0, 300, 0}, 0, 240}};
    for (const auto& c : cases) {
        make("Shooter", {0, 0, 0});
        target(0, c.hero);
        gameTick = 1;
        std::vector<Sparks*> bolts;
        shotTicks<Sparks>(100, &bolts);
        ASSERT_EQ(bolts.size(), 1u);
        EXPECT_NEAR(bolts[0]->velocity.x, c.vx, 0.01f);
        EXPECT_NEAR(bolts[0]->velocity.y, c.vy, 0.01f);
        EXPECT_NEAR(bolts[0]->position.x, c.vx / 240.0f * 34.0f, 0.5f);
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

// One magazine is five arrows 8 ticks apart, starting at each multiple of 100 (100 to 132, then
// 200 to 232); these arrows spawn 22 units ahead, closer than the 34 of a bolt.
TEST_F(TrapTest, AnArrowShooterGivesFiveArrowsPerMagazineAndRefillsAtTheNextHundred) {
    make("arrowShooter", {0, 0, 0});
    target(0, {300, 0, 0});
    gameTick = 1;
    std::vector<MissileWeapon*> arrows;
    EXPECT_EQ(shotTicks<MissileWeapon>(240, &arrows),
              (std::vector<int32_t>{100, 108, 116, 124, 132, 200, 208, 216, 224, 232}));
    for (MissileWeapon* m : arrows) {
        EXPECT_EQ(m->minDamage, 1);
        EXPECT_EQ(m->maxDamage, 6);
        EXPECT_EQ(m->hitAttack, 10);
        EXPECT_NEAR(m->position.x, 22.0f, 0.5f);
    }
    deleteAll<MissileWeapon>();
}

TEST_F(TrapTest, TheHardLevelFlagStrengthensTheShootersMissiles) {
    // With this level flag set, 100 frames from tick 1 reach tick 100 and give one shot from each
    // shooter: the bolt's impact damage goes from 25 to 60, and arrow damage from 1..6 to 10..34.
    levelFlags = 0x200000;
    make("Shooter", {0, 0, 0});
    make("arrowShooter", {0, 0, 0});
    target(0, {300, 0, 0});
    gameTick = 1;
    std::vector<Sparks*> bolts;
    std::vector<MissileWeapon*> arrows;
    runFrames(100);
    bolts = objectsOf<Sparks>();
    arrows = objectsOf<MissileWeapon>();
    ASSERT_EQ(bolts.size(), 1u);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(bolts[0]->impactDamage, 60);
    EXPECT_EQ(arrows[0]->minDamage, 10);
    EXPECT_EQ(arrows[0]->maxDamage, 34);
    deleteAll<Sparks>();
    deleteAll<MissileWeapon>();
}

TEST_F(TrapTest, AShooterSavesItsKindAndRestoresEmpty) {
    auto* s = dynamic_cast<Shooter*>(make("arrowShooter", {0, 0, 0}));
    s->magazines[0] = 17;
    uint8_t record[8] = {};
    // The record is two bytes: the kind, then a second byte that is 0 even though a magazine holds
    // 17, and a restore leaves every magazine empty.
    ASSERT_EQ(s->saveState(record), 2);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], 0);
    auto* restored = dynamic_cast<Shooter*>(make("Shooter", {0, 0, 0}));
    // A one-byte record returns 0 and changes nothing; the shooter stays kind 0.
    EXPECT_EQ(restored->restoreState(record, 1), 0) << "a short record is refused";
    EXPECT_EQ(restored->kind, 0);
    EXPECT_EQ(restored->restoreState(record, 2), 2);
    EXPECT_EQ(restored->kind, 1);
    for (int8_t m : restored->magazines) EXPECT_EQ(m, 0);

    // An unknown kind shoots nothing.
    const uint8_t unknown[2] = {7, 0};
    restored->restoreState(unknown, 2);
    target(0, {300, 0, 0});
    gameTick = 1;
    for (Shooter* other : objectsOf<Shooter>())
        if (other != restored) delete other;
    EXPECT_TRUE(shotTicks<Sparks>(210).empty());
    EXPECT_TRUE(objectsOf<MissileWeapon>().empty());
}

TEST_F(TrapTest, ACryptCoverSlidesOnceAlongYWithOneCue) {
    // The first signal's value does not matter. Measured from t: after 61 frames the cover is 42
    // units along +y (y = 62); after 121 frames it is at 104 (84 units) and still scheduled; one
    // frame later it has not moved and has left the update list.
    auto* pall = dynamic_cast<CryptPall*>(make("CryptPall", {10, 20, 0}));
    gameTick = 500;
    pall->trigger(0); // on or off alike
    const int32_t t = gameTick;
    runFrames(61); // its last update at t + 60
    EXPECT_NEAR(pall->position.y, 20.0f + 42.0f, 0.01f);
    pall->trigger(1);
    runFrames(60);
    EXPECT_EQ(gameTick, t + 121);
    EXPECT_NEAR(pall->position.y, 104.0f, 0.01f);
    EXPECT_NE(pall->schedule, nullptr);
    runFrames(1);
    EXPECT_NEAR(pall->position.y, 104.0f, 0.01f);
    EXPECT_EQ(pall->schedule, nullptr) << "it leaves the update list once open";
    // Only one opening cue plays across the whole slide.
    EXPECT_EQ(playing({"door_stnslid_open.anm"}).size(), 1u);

    uint8_t record[4] = {};
    // The record is four bytes; the first one is the opened flag.
    ASSERT_EQ(pall->saveState(record), 4);
    EXPECT_EQ(record[0], 1);
    auto* again = dynamic_cast<CryptPall*>(make("CryptPall", {10, 104, 0}));
    // A three-byte record is refused and leaves the cover closed; the four-byte one restores it
    // open, after which a signal neither schedules it nor moves it from where it was built.
    EXPECT_EQ(again->restoreState(record, 3), 0) << "a short record is refused";
    EXPECT_EQ(again->opened, 0);
    ASSERT_EQ(again->restoreState(record, 4), 4);
    again->trigger(1);
    EXPECT_EQ(again->schedule, nullptr) << "restored open, it ignores signals";
    runFrames(10);
    EXPECT_EQ(again->position.y, 104.0f);
}

} // namespace

namespace {

class DressingTest : public TrapTest {
protected:
    // The view focus and both emitter counters are reset so that each test counts particles from
    // zero with the focus on the origin.
    void SetUp() override {
        TrapTest::SetUp();
        viewFocusPoint = Vec3{0, 0, 0};
        forceFieldEmitter.liveCount = 0;
        waterStairEmitter.liveCount = 0;
    }
    ForceField* field(ObjectParams params = nullptr, const Vec3& at = {0, 0, 0}) {
        return dynamic_cast<ForceField*>(make("ForceField", at, 16384, params));
    }
};

// A field built with no parameters starts off; switching it on clears NotSolid and creates one hum
// source that belongs to the field, flagged not saved and as a marker.
TEST_F(DressingTest, AForceFieldBlocksAndHumsOnlyWhileOn) {
    ForceField* f = field();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->flags, 0x5u);
    EXPECT_EQ(f->radius, 48.0f);
    EXPECT_EQ(f->drawRadius, 36);
    EXPECT_EQ(f->heading, 16384);
    EXPECT_TRUE(objectsOf<PointSourceSound>().empty()) << "off: passable and silent";

    f->trigger(1);
    EXPECT_EQ(f->flags & NotSolid, 0u);
    ASSERT_EQ(objectsOf<PointSourceSound>().size(), 1u);
    PointSourceSound* hum = objectsOf<PointSourceSound>()[0];
    EXPECT_EQ(f->sound(), hum);
    EXPECT_EQ(hum->flags & (NotSaved | kMarkerFlags), uint32_t(NotSaved | kMarkerFlags));
    EXPECT_EQ(hum->item, requireLumpEntry("forcedr.lmp", "door_forcefield.anm"));
    runFrames(10);
    // While it is never drawn, an on field stays off the update list and emits nothing.
    EXPECT_EQ(forceFieldEmitter.liveCount, 0) << "never drawn: no sparks";
    EXPECT_EQ(f->schedule, nullptr);

    f->trigger(0);
    EXPECT_NE(f->flags & NotSolid, 0u) << "passable at once";
    EXPECT_TRUE(objectsOf<PointSourceSound>().empty());
    // Every switch-on replaces the source, so signalling on twice still leaves one source.
    f->trigger(1);
    EXPECT_EQ(objectsOf<PointSourceSound>().size(), 1u) << "a new source";
    f->trigger(1);
    EXPECT_EQ(objectsOf<PointSourceSound>().size(), 1u) << "replaced, not added";
    delete f;
    EXPECT_TRUE(objectsOf<PointSourceSound>().empty()) << "the field takes its source along";
}

// A draw puts the field on the update list, and each update adds 2 sparks: one frame gives 2,
// thirty more give 62, and the 32nd update gives 64 and takes it off the list, 31 updates after
// the draw.
TEST_F(DressingTest, AForceFieldSparksWhileDrawnAndStopsAfterThirtyOneUndrawnUpdates) {
    ForceField* f = field();
    f->trigger(1);
    f->draw();
    EXPECT_NE(f->schedule, nullptr);
    runFrames(1);
    EXPECT_EQ(forceFieldEmitter.liveCount, 2);
    runFrames(30);
    EXPECT_EQ(forceFieldEmitter.liveCount, 62);
    EXPECT_NE(f->schedule, nullptr);
    runFrames(1);
    EXPECT_EQ(forceFieldEmitter.liveCount, 64);
    EXPECT_EQ(f->schedule, nullptr) << "31 updates after its last draw";
    EXPECT_EQ(f->active, 0);
    runFrames(120);
    EXPECT_EQ(forceFieldEmitter.liveCount, 64);

    // Drawn once far from the view focus point: after its first update every 60th frame.
    viewFocusPoint = Vec3{2000, 0, 0};
    forceFieldEmitter.liveCount = 0;
    f->draw();
    runFrames(1);
    EXPECT_EQ(forceFieldEmitter.liveCount, 2);
    EXPECT_EQ(f->active, 0);
    runFrames(120);
    EXPECT_EQ(forceFieldEmitter.liveCount, 2 + 2 * 2);
}

TEST_F(DressingTest, AForceFieldsStateIsItsOnByte) {
    // startOn=1 switches the field on at construction, hum source included; the state saved is
    // that single byte.
    static const char* const startOn[] = {"startOn=1", nullptr};
    ForceField* f = field(startOn);
    EXPECT_EQ(f->on, 1);
    EXPECT_EQ(objectsOf<PointSourceSound>().size(), 1u);
    uint8_t record[1] = {};
    ASSERT_EQ(f->saveState(record), 1);
    EXPECT_EQ(record[0], 1);
    ForceField* g = field(nullptr, {500, 0, 0});
    // An empty record is refused; 0x80 counts as on, making g solid and giving it its own source,
    // so there are now two sources.
    EXPECT_EQ(g->restoreState(record, 0), 0) << "a short record is refused";
    EXPECT_EQ(g->on, 0);
    const uint8_t odd[1] = {0x80};
    ASSERT_EQ(g->restoreState(odd, 1), 1);
    EXPECT_EQ(g->on, 1) << "any non-zero byte is on";
    EXPECT_EQ(g->flags & NotSolid, 0u);
    EXPECT_EQ(objectsOf<PointSourceSound>().size(), 2u);
}

// The water stair is scheduled at construction with one water source. Each update near the focus
// spawns 157 particles before any signal and 257 after one, whatever the value; with the focus
// exactly 720 away it spawns none.
TEST_F(DressingTest, AWaterStairPoursMoreOnceSignalledAnyWay) {
    auto* w = dynamic_cast<WaterStair*>(make("WaterStair", {100, 0, 0}, 999, nullptr));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->radius, 240.0f);
    EXPECT_EQ(w->flags & kMarkerFlags, uint32_t(kMarkerFlags));
    EXPECT_NE(w->schedule, nullptr) << "in a slow bucket";
    EXPECT_EQ(objectsOf<PointSourceSound>().size(), 1u) << "its water source";
    w->update();
    EXPECT_EQ(waterStairEmitter.liveCount, 157);
    w->trigger(0);
    w->update();
    EXPECT_EQ(waterStairEmitter.liveCount, 157 + 257);
    viewFocusPoint = Vec3{100, 720, 0};
    w->update();
    EXPECT_EQ(waterStairEmitter.liveCount, 157 + 257) << "not within 720";
}

} // namespace

namespace {

// Point sources through the sound layer on OpenAL's loopback device.
class PointSourceSoundTest : public DressingTest {
protected:
    // Runs the sound layer on a loopback device with all group volumes at 1, writes globsnd.lmp
    // and forcedr.lmp from the test builders, and hooks clip events so that cues play samples.
    void SetUp() override {
        DressingTest::SetUp();
        audio = std::make_unique<testsupport::LoopbackAudio>();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        testsupport::LumpBuilder lump;
        testsupport::addGlobalSounds(lump);
        writeLump("globsnd.lmp", lump);
        ASSERT_NE(requireLump("globsnd.lmp"), nullptr);
        testsupport::LumpBuilder hum;
        testsupport::addForceFieldEntries(hum);
        writeLump("forcedr.lmp", hum);
        installAnimationClipHooks(); // a cue's events play its samples
    }
    void TearDown() override {
        // Objects are destroyed before the sound system shuts down.
        destroyAllObjects();
        shutdownSoundSystem();
        resetEngineHooks();
        audio.reset();
        DressingTest::TearDown();
    }
    // Out-of-range voice numbers count as silent; otherwise the OpenAL state of the voice's buffer
    // is checked.
    static bool voicePlaying(int v) {
        if (v < 0 || v >= kSoundVoiceCount) return false;
        DirectSoundBuffer* b = soundBufferOf(soundVoices[v].buffer);
        return b && b->sourceState() == AL_PLAYING;
    }

    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

// The source has no voice (-1) until an update finds the focus within 960; at exactly 960 it stops
// and gives up its voice, so handle goes back to -1.
TEST_F(PointSourceSoundTest, ASampleSourcePlaysWithin960AndLeavesAReusedVoiceAlone) {
    ASSERT_TRUE(audio->open());
    const uint8_t* wave = findSoundSample("burningloop.vag");
    ASSERT_NE(wave, nullptr);
    const Vec3 at{0, 0, 0};
    auto* s = createPooledObject<PointSourceSound>(&at, nullptr, wave, 1.0f);
    EXPECT_EQ(s->handle, -1);
    viewFocusPoint = Vec3{500, 0, 0};
    s->update();
    const int first = s->handle;
    ASSERT_GE(first, 0);
    EXPECT_TRUE(voicePlaying(first));

    viewFocusPoint = Vec3{960, 0, 0}; // not strictly within
    s->update();
    EXPECT_FALSE(voicePlaying(first));
    EXPECT_EQ(s->handle, -1) << "a stopped sound's voice is no longer its own";

    // Another sound takes the freed voice; the source comes near again.
    const int other = playSound2D(wave, 1.0f, 1.0f);
    ASSERT_EQ(other, first);
    viewFocusPoint = Vec3{959, 0, 0};
    s->update();
    EXPECT_TRUE(voicePlaying(other)) << "the other sound plays on";
    ASSERT_GE(s->handle, 0);
    EXPECT_NE(s->handle, other);
    EXPECT_TRUE(voicePlaying(s->handle)) << "restarted on its return";

    // Going out of range and then deleting the source leaves the other sound on the shared voice
    // playing.
    viewFocusPoint = Vec3{5000, 0, 0};
    s->update();
    delete s;
    EXPECT_TRUE(voicePlaying(other)) << "nor does its end stop it";
}

TEST_F(PointSourceSoundTest, AForceFieldsHumSoundsWithin960AndRestartsOnEachReturn) {
    ASSERT_TRUE(audio->open());
    effectsVolume = 1.0f;
    cameraEye = Vec3{0, 0, 100};
    cameraMatrix = Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    static const char* const startOn[] = {"startOn=1", nullptr};
    ForceField* f = field(startOn);
    ASSERT_NE(f->sound(), nullptr);
    ASSERT_NE(f->sound()->item, nullptr) << "the hum of forcedr.lmp";
    // perFrame is the number of output samples in one 60 Hz game frame; it sets the window the mix
    // is split into.
    const size_t perFrame = size_t(audio->rate() / 60);
    // Runs frames with the view focus at a distance from the field; gives the level and the
    // pitch of the loudest of the last twelve frames' mix (the repeating cue leaves a short
    // gap between its tones).
    auto listen = [&](float distance, int frames) {
        viewFocusPoint = Vec3{distance, 0, 0};
        for (int i = 0; i < frames; ++i) {
            runFrames(1);
            updateSound();
            audio->renderGameFrame();
        }
        std::pair<double, double> loudest{0.0, 0.0};
        for (size_t k = audio->frames() / perFrame - 12; k < audio->frames() / perFrame; ++k) {
            const double rms = testsupport::channelRms(audio->samples(), k * perFrame, perFrame, 0);
            if (rms > loudest.first)
                loudest = {rms, testsupport::channelFrequency(audio->samples(), k * perFrame, perFrame, 0, audio->rate())};
        }
        return loudest;
    };
    // Seventy frames are used so that a source in a slow bucket gets at least one update; RMS
    // above 300 counts as sounding and below 30 as silent, and the pitch must be within 10 Hz of
    // the hum.
    const auto near = listen(500, 70); // a slow-bucket source notices within 60 frames
    EXPECT_GT(near.first, 300.0) << "it hums within 960";
    EXPECT_NEAR(near.second, testsupport::kForceFieldHumHertz, 10.0);
    EXPECT_LT(listen(960, 70).first, 30.0) << "silent at 960";
    const auto again = listen(959, 70);
    EXPECT_GT(again.first, 300.0) << "it hums again on its return";
    EXPECT_NEAR(again.second, testsupport::kForceFieldHumHertz, 10.0);
    EXPECT_LT(listen(5000, 70).first, 30.0);
    EXPECT_EQ(forceFieldEmitter.liveCount, 0) << "never drawn: the hum without sparks";
}

} // namespace
