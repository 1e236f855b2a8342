// The town's people: the passers-by's seeded looks, wandering clear of guards, chatting on
// touch and bump with the cooldown after it, the dwarf's walk; the guard's patrol points,
// idling and legs.
#include "class_test_fixture.h"

#include "creatures/town_guard.h"
#include "creatures/townsfolk.h"
#include "objects/object_flags.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "tests/render/drawn_model.h"
#include "tests/support/vif_builder.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

class TownsfolkTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        // Works on a copy d of the fixture's desc, so the shared description keeps its own part
        // count and variant lists for whatever else reads it.
        CreatureLumpDesc d = desc;
        d.partCount = 20;
        // Bit i shows part i + 1 (18 bits: the man's groups reach bit 17).
        d.variants.clear();
        // Entry i maps to mask 1 << (i + 1): entry 0 is 2 and entry 17 is 1 << 18, so each variant
        // bit picks exactly one part and two bits never share a part.
        for (int i = 0; i < 18; ++i) d.variants.push_back(VifVariant{uint64_t(1) << (i + 1), 0});
        // The blue man's variants show other parts: a mask taken from the wrong model differs.
        std::vector<VifVariant> blue;
        // The list runs the other way: entry 0 is 1 << 18 and entry 17 is 1 << 1, so the same
        // variant bits give a different mask here than on the default list.
        for (int i = 0; i < 18; ++i) blue.push_back(VifVariant{uint64_t(1) << (18 - i), 0});
        d.modelVariants["man1_blue.vif"] = blue;
        // dwarf_3.vif gets the reversed list too, so a dwarf with look set 2 (model dwarf_3) fails
        // the mask check if its mask came from any other dwarf model.
        d.modelVariants["dwarf_3.vif"] = blue;
        // Row 0 of each class's asset table names its lump; the lump is rebuilt from that table
        // with the 20-part description.
        for (AssetTable* t : {TownFemale1::classAssets(), TownFemale2::classAssets(),
                              TownMale1::classAssets(), TownDwarf::classAssets(), Guard::classAssets()})
            writeLump(t[0].name, creatureLump(t, d));
        // Starts the glow and line lists empty, so the effect line counts checked in
        // AWalkerKeepsClearOfAGuard count only that test's lines.
        clearGlowSpritesAndLines();
    }
    template <class T>
    T* person(const char* name, const Vec3& at, ObjectParams params = nullptr, int16_t heading = 0) {
        // EXPECT_NE only records a failure and the null is still returned, so a caller that goes
        // on to use the pointer should check it, as RowsMakeQuietPeopleInTheSlowBuckets does with
        // ASSERT_NE.
        T* p = make<T>(name, at, params, heading);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    // A gameTick on the creature's AI frame of 8, at or after the current one.
    static void toAiFrame(const Creature* c) {
        while (!c->onAiFrame(8)) ++gameTick;
    }
    // Gives the part mask the named model entry yields for those variant bits, which the tests
    // compare with the mask a creature built for its own look.
    uint64_t maskOn(const char* lump, const char* model, uint32_t bits) {
        return modelDrawPartMask(modelView(requireLumpEntry(lump, model)), bits);
    }
};

TEST_F(TownsfolkTest, RowsMakeQuietPeopleInTheSlowBuckets) {
    // Each class is built, checked and deleted before the next one, so only one person exists at a
    // time.
    for (const char* name : {"TownFemale1", "TownFemale2", "TownMale1", "TownDwarf", "Guard"}) {
        Creature* c = person<Creature>(name, v3(0, 0));
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->className(), name);
        EXPECT_EQ(c->hitPoints, 10) << name;
        EXPECT_EQ(c->armour, 1) << name;
        EXPECT_EQ(c->minDamage, 0) << name;
        EXPECT_EQ(c->maxDamage, 1) << name;
        EXPECT_FLOAT_EQ(c->turnRate, 0.8f) << name;
        EXPECT_FLOAT_EQ(c->radius, 20.0f) << name;
        EXPECT_EQ(c->drawRadius, 20) << name;
        EXPECT_EQ(c->aiState, AiIdle) << name;
        EXPECT_FALSE(c->flags & Usable) << name << ": no prompt";
        EXPECT_TRUE(inSlowBucket(c)) << name;
        // The guard differs from the townsfolk only in three ways here: it has no Peaceful flag,
        // asTownFolk gives null for it, and asGuard gives non-null.
        const bool guard = std::string(name) == "Guard";
        EXPECT_EQ((c->flags & Peaceful) != 0, !guard) << name;
        EXPECT_EQ(asTownFolk(c) != nullptr, !guard) << name;
        EXPECT_EQ(asGuard(c) != nullptr, guard) << name;
        EXPECT_GT(c->anim.count, 0) << name << ": its first idle clip";
        delete c;
    }
    // Move speeds differ by class: 30 for TownFemale1 and TownDwarf, 45 for TownFemale2, and 60
    // for TownMale1 and the Guard.
    EXPECT_FLOAT_EQ(person<Creature>("TownFemale1", v3(0, 0))->moveSpeed, 30.0f);
    EXPECT_FLOAT_EQ(person<Creature>("TownFemale2", v3(0, 0))->moveSpeed, 45.0f);
    EXPECT_FLOAT_EQ(person<Creature>("TownMale1", v3(0, 0))->moveSpeed, 60.0f);
    EXPECT_FLOAT_EQ(person<Creature>("TownDwarf", v3(0, 0))->moveSpeed, 30.0f);
    EXPECT_FLOAT_EQ(person<Creature>("Guard", v3(0, 0))->moveSpeed, 60.0f);
}

TEST_F(TownsfolkTest, LooksComeFromTheSeededDraws) {
    // Runs seeds 1, 8, 15 … 393, which is 57 seeds. Each block resets gameSeed and replays the
    // same draws in a local Draws to predict the look.
    for (uint32_t seed = 1; seed < 400; seed += 7) {
        SCOPED_TRACE(seed);
        // Each constructor draws its idle clip's phase first, then its look.
        {
            gameSeed = seed;
            Draws d{seed};
            // The first draw is the idle clip's phase and is thrown away.
            d.next();
            const uint32_t a = d.next(), b = d.next(), c = d.next();
            // Two groups whose bits exclude each other, both read from draw a. Bit 0 wins over bit
            // 1, and bit 2 over bit 3. For example a = 6: bit 1 gives 2 and bit 2 gives 4, so want
            // = 6.
            uint32_t want = (a & 1) ? 1 : (a & 2) ? 2 : 0;
            want |= (a & 4) ? 4 : (a & 8) ? 8 : 0;
            // A third group, taken from bits 4 to 6 of the same draw a, is added only when b is a
            // multiple of 5. The single part 0x80 is added only when c is a multiple of 5.
            if (b % 5 == 0) want |= (a & 0x10) ? 0x10 : (a & 0x20) ? 0x20 : (a & 0x40) ? 0x40 : 0;
            if (c % 5 == 0) want |= 0x80;
            auto* w = person<TownFemale1>("TownFemale1", v3(0, 0));
            EXPECT_EQ(w->variantBits, want);
            // woman1.vif keeps the default variant list.
            EXPECT_EQ(w->partMask, maskOn("twoman1.lmp", "woman1.vif", want));
            delete w;
        }
        {
            gameSeed = seed;
            Draws d{seed};
            d.next();
            // The second draw's bit 0 picks the look set and the third draw mod 5 picks the model
            // variant; this class sets no variant bits.
            const uint32_t set = d.next() & 1, variant = d.next() % 5;
            auto* w = person<TownFemale2>("TownFemale2", v3(0, 0));
            EXPECT_EQ(uint32_t(w->lookSet), set);
            EXPECT_EQ(uint32_t(w->modelVariant), variant);
            EXPECT_EQ(w->variantBits, 0u);
            delete w;
        }
        {
            gameSeed = seed;
            Draws d{seed};
            d.next();
            const uint32_t c = d.next();
            // One draw c decides most of the look. Bit 0 is the look set; bits 1 and 2 pick 1 or
            // 2; bits 3 to 5 pick a base of 0x4, 0x20 or 0x100, and 0x800 when none of them is
            // set. For example c = 0x48 gives base 4, and bit 6 then adds it, so want = 4.
            uint32_t want = (c & 2) ? 1 : (c & 4) ? 2 : 0;
            const uint32_t base = (c & 8) ? 0x4 : (c & 0x10) ? 0x20 : (c & 0x20) ? 0x100 : 0x800;
            // Bit 6 adds the base and bit 7 adds twice the base. With neither set, one more draw
            // decides: when its low two bits are 0, a fourth draw places one bit among 1 << 14 to
            // 1 << 17.
            if (c & 0x40) want |= base;
            else if (c & 0x80) want |= base * 2;
            else if ((d.next() & 3) == 0) want |= 1u << (14 + (d.next() & 3));
            // Four times the base is added only while bits 16 and 17 are clear. Bits 14 and 15 do
            // not block it, and a base of 0x800 gives 0x2000.
            if ((c & 0x100) && !(want & 0x30000)) want |= base * 4;
            auto* m = person<TownMale1>("TownMale1", v3(0, 0));
            EXPECT_EQ(uint32_t(m->lookSet), c & 1);
            EXPECT_EQ(m->variantBits, want);
            // Look set 1 uses man1_blue.vif, whose reversed list makes a mask taken from man1.vif
            // differ.
            EXPECT_EQ(m->partMask, maskOn("tman1.lmp", (c & 1) ? "man1_blue.vif" : "man1.vif", want));
            // The local Draws ends on the same seed only if the constructor took the optional
            // extra draws exactly when the prediction did.
            EXPECT_EQ(gameSeed, d.seed) << "no draw more or less than the look needs";
            delete m;
        }
        {
            gameSeed = seed;
            Draws d{seed};
            d.next();
            // The second draw mod 5 picks the set, and with it the model dwarf_<set+1>.vif. The
            // third draw mod 7 picks the one variant bit.
            const uint32_t set = d.next() % 5, bit = d.next() % 7;
            auto* w = person<TownDwarf>("TownDwarf", v3(0, 0));
            EXPECT_EQ(uint32_t(w->lookSet), set);
            EXPECT_EQ(w->variantBits, 1u << bit);
            const std::string model = "dwarf_" + std::to_string(set + 1) + ".vif";
            EXPECT_EQ(w->partMask, maskOn("dwarf_m.lmp", model.c_str(), 1u << bit));
            delete w;
        }
    }
    // The guard's look takes no part from the seed: its variant bits are always 1 on
    // watchman1.vif.
    auto* g = person<Guard>("Guard", v3(0, 0));
    EXPECT_EQ(g->variantBits, 1u);
    EXPECT_EQ(g->partMask, maskOn("watchmen.lmp", "watchman1.vif", 1));
}

TEST_F(TownsfolkTest, AWalkerKeepsClearOfAGuard) {
    // The walker starts at the origin heading for (400, 0), and the guard stands at (100, 40)
    // beside its way.
    auto* w = person<TownFemale1>("TownFemale1", v3(0, 0));
    auto* g = person<Guard>("Guard", v3(100, 40));
    w->setState(AiWander);
    w->goalPoint = v3(400, 0);
    toAiFrame(w);
    w->update();
    // The offset equals the walker's position minus the guard's: (0 − 100, 0 − 40).
    EXPECT_FLOAT_EQ(w->avoidOffset.x, -100.0f);
    EXPECT_FLOAT_EQ(w->avoidOffset.y, -40.0f);
    // The line runs from the walker to the offset and is red at its start and opaque at its end.
    ASSERT_EQ(effectLineCount, 1) << "one line toward the way away";
    EXPECT_FLOAT_EQ(effectLines[0].x1, -100.0f);
    EXPECT_FLOAT_EQ(effectLines[0].y1, -40.0f);
    EXPECT_EQ(effectLines[0].red0, 0xff);
    EXPECT_EQ(effectLines[0].alpha1, 0xff);
    EXPECT_LT(w->turnVelocity, 0) << "turning from +x toward the guard's far side";

    // Off the AI frame the offset is kept; a guard beyond the box is not seen.
    g->position = v3(100, 400);
    // The guard is moved in the grid as well, so the walker's search finds it at y = 400, outside
    // the box.
    relinkInGrid(g);
    // This tick is off the AI frame, so the search is not run. The old offset is kept and another
    // line is drawn, which makes the count 2.
    ++gameTick;
    w->update();
    EXPECT_EQ(effectLineCount, 2);
    // On the next AI frame the guard is not found, so the offset is cleared and no line is added
    // for a zero offset.
    toAiFrame(w);
    w->update();
    EXPECT_FLOAT_EQ(w->avoidOffset.x, 0.0f);
    EXPECT_EQ(effectLineCount, 2);
}

TEST_F(TownsfolkTest, TheFourthFailedStepPicksANewGoal) {
    auto* w = person<TownMale1>("TownMale1", v3(0, 0));
    // The first three refused steps only raise stepFailures while the goal stays put. The fourth
    // one clears the counter and picks a new goal.
    w->setState(AiWander);
    w->home = v3(2000, 0);  // out of its wander radius: a new goal is home itself
    w->goalPoint = v3(300, 300);
    for (int i = 1; i <= 4; ++i) {
        w->pathAnswered = 1;  // a refused path search: the step makes no progress
        ++gameTick;
        w->update();
        if (i < 4) {
            EXPECT_EQ(w->stepFailures, i);
            EXPECT_FLOAT_EQ(w->goalPoint.x, 300.0f);
        }
    }
    EXPECT_EQ(w->stepFailures, 0);
    EXPECT_FLOAT_EQ(w->goalPoint.x, 2000.0f);
}

TEST_F(TownsfolkTest, TwoPassersByChatThenRefuseForAWhile) {
    // The timers compared below are counted from tick 100.
    gameTick = 100;
    auto* a = person<TownFemale1>("TownFemale1", v3(0, 0));
    auto* b = person<TownFemale2>("TownFemale2", v3(30, 0));
    a->setState(AiWander);
    b->setState(AiWander);
    // B walks into A: A's touch starts the chat, B joins through its bump.
    Vec3 v{-600, 0, 0};
    // A step of 600 units at −x drives b into a, which stands 30 units away. The touch and the
    // bump both happen during this one move.
    b->moveStep(&v);
    ASSERT_EQ(a->aiState, kTownFolkChat);
    EXPECT_EQ(a->chatPartner.get(), b);
    // A's chat lasts from 180 to 359 ticks.
    EXPECT_GE(a->stateTimer, gameTick + 180);
    EXPECT_LE(a->stateTimer, gameTick + 359);
    ASSERT_EQ(b->aiState, kTownFolkChat);
    EXPECT_EQ(b->chatPartner.get(), a);
    // B's chat ends 60 ticks after A's.
    EXPECT_EQ(b->stateTimer, a->stateTimer + 60);

    const int32_t endA = a->stateTimer, endB = b->stateTimer;
    // The loop ends when both have left the chat, or after 500 ticks. Each leaves on the tick
    // after its timer, and A's timer then becomes a cooldown 720 ticks ahead.
    for (int i = 0; i < 500 && (a->aiState == kTownFolkChat || b->aiState == kTownFolkChat); ++i) {
        ++gameTick;
        if (a->aiState == kTownFolkChat) {
            a->update();
            if (a->aiState != kTownFolkChat) {
                EXPECT_EQ(gameTick, endA + 1);
                EXPECT_EQ(a->stateTimer, gameTick + 720);
            }
        }
        if (b->aiState == kTownFolkChat) {
            b->update();
            if (b->aiState != kTownFolkChat) {
                EXPECT_EQ(gameTick, endB + 1);
            }
        }
    }
    // Off their cooldowns only 720 ticks later: touches and bumps start nothing until then.
    const int32_t free = b->stateTimer;
    // bumped takes a list that ends with a null pointer.
    GameObject* list[] = {b, nullptr};
    a->setState(AiWander);
    b->setState(AiWander);
    // On the very tick A's cooldown ends, touches both ways and a bump still start nothing, so the
    // cooldown includes its last tick.
    gameTick = a->stateTimer;
    a->touch(b);
    b->touch(a);
    a->bumped(list);
    EXPECT_EQ(a->aiState, AiWander);
    EXPECT_EQ(b->aiState, AiWander);
    // One tick past B's later cooldown, A's touch starts a chat again.
    gameTick = free + 1;
    a->touch(b);
    EXPECT_EQ(a->aiState, kTownFolkChat);
}

TEST_F(TownsfolkTest, TouchingAGuardOrAHeroStartsNoChat) {
    gameTick = 50;
    auto* w = person<TownDwarf>("TownDwarf", v3(0, 0));
    auto* g = person<Guard>("Guard", v3(30, 0));
    Player* h = hero(0, v3(-30, 0));
    w->setState(AiIdle);
    // Casting both to GameObject* gives the braced list a single element type.
    for (GameObject* other : {static_cast<GameObject*>(g), static_cast<GameObject*>(h)}) {
        // Both the touch and the bump are tried, from the guard and from the hero.
        w->touch(other);
        GameObject* list[] = {other, nullptr};
        w->bumped(list);
    }
    EXPECT_EQ(w->aiState, AiIdle);
    EXPECT_EQ(w->chatPartner.get(), nullptr);
}

TEST_F(TownsfolkTest, TheDwarfStopsNearItsGoalOrAtItsDeadline) {
    gameTick = 10;
    auto* d = person<TownDwarf>("TownDwarf", v3(0, 0));
    d->setState(AiWander);
    // Entering the wander state at tick 10 sets a deadline 300 ticks on, at 310.
    EXPECT_EQ(d->stateTimer, 310);
    // Three radii of 20 make 60, so a goal 58 away counts as reached on the next update.
    d->goalPoint = v3(58, 0, 0);  // within three radii
    ++gameTick;
    d->update();
    EXPECT_EQ(d->aiState, AiIdle);

    d->setState(AiWander);
    const int32_t deadline = d->stateTimer;
    d->goalPoint = v3(900, 0, 0);
    // Every update up to and including the deadline tick keeps it wandering. The update one tick
    // later sends it idle, even though the goal at 900 is still far off.
    while (gameTick <= deadline) {
        d->update();
        ASSERT_EQ(d->aiState, AiWander) << gameTick;
        ++gameTick;
    }
    d->update();
    EXPECT_EQ(d->aiState, AiIdle);
    EXPECT_GT(d->position.x, 100.0f) << "it walked toward its goal meanwhile";
}

TEST_F(TownsfolkTest, GuardPatrolPointsLieBesideThePostOnItsFloor) {
    // At heading 0 the patrol points lie 200 to either side along y: left at 50 + 200 = 250 and
    // right at 50 − 200 = −150.
    auto* g = person<Guard>("Guard", v3(100, 50), nullptr, 0);
    EXPECT_EQ(g->postHeading, 0);
    EXPECT_FLOAT_EQ(g->patrolLeft.x, 100.0f);
    EXPECT_FLOAT_EQ(g->patrolLeft.y, 250.0f);
    EXPECT_FLOAT_EQ(g->patrolRight.y, -150.0f);

    // A ledge 13 units up on one side of the post and a step 13 down on the other: both
    // sides are the post itself; 12 down is walked to.
    world->clearFloors();
    // The strips along y are: below −50 at height −13, from −50 to 200 at height 0, and above 200
    // at height 13. From y = 100, the left point (y 300) is 13 up and the right point (y −100) is
    // 13 down.
    world->addFloor(FakeFloor{-1024, -1024, 1024, -50, -13});
    world->addFloor(FakeFloor{-1024, -50, 1024, 200, 0});
    world->addFloor(FakeFloor{-1024, 200, 1024, 1024, 13});
    auto* h = person<Guard>("Guard", v3(0, 100), nullptr, 0);
    // A 13-unit change either way is refused, so both points fall back to the post's y of 100.
    EXPECT_FLOAT_EQ(h->patrolLeft.y, 100.0f);
    EXPECT_FLOAT_EQ(h->patrolRight.y, 100.0f);
    world->clearFloors();
    world->addFloor(FakeFloor{-1024, -1024, 1024, -50, -12});
    world->addFloor(FakeFloor{-1024, -50, 1024, 1024, 0});
    auto* k = person<Guard>("Guard", v3(0, 100), nullptr, 0);
    // A 12-unit drop is accepted, so the right point keeps y = −100.
    EXPECT_FLOAT_EQ(k->patrolRight.y, -100.0f);
    // Turned a quarter: left lies along -x.
    auto* q = person<Guard>("Guard", v3(0, -300), nullptr, 0x4000);
    EXPECT_NEAR(q->patrolLeft.x, -200.0f, 0.01f);
    EXPECT_NEAR(q->patrolRight.x, 200.0f, 0.01f);
}

TEST_F(TownsfolkTest, GuardIdlesThenWalksALegOrStaysForAnother) {
    gameTick = 1000;
    auto* g = person<Guard>("Guard", v3(0, 0), nullptr, 0);
    // At tick 1000 the idle spell ends somewhere from 1300 to 1599.
    g->setState(AiIdle);
    EXPECT_GE(g->stateTimer, 1300);
    EXPECT_LE(g->stateTimer, 1599);
    // Legs drawn from the seed: the same leg again stays idle for another 300..599.
    int stays = 0, walks = 0;
    for (uint32_t seed = 1; seed < 60; ++seed) {
        // Set directly rather than through setState, so no draws are used before
        // setState(AiWander). The first draw at that point is then the leg.
        g->aiState = AiIdle;
        g->patrolLeg = 2;
        gameSeed = seed;
        Draws d{seed};
        const uint32_t leg = d.next() % 3;
        g->setState(AiWander);
        // Drawing the leg it already holds (2) keeps it idle and uses one more draw for another
        // 300 to 599 ticks. Leg 0 heads home, leg 1 to patrolLeft, and leg 2 to patrolRight.
        if (leg == 2) {
            ++stays;
            EXPECT_EQ(g->aiState, AiIdle);
            EXPECT_EQ(g->stateTimer, gameTick + 300 + int32_t(d.next() % 300));
        } else {
            ++walks;
            EXPECT_EQ(g->aiState, AiWander);
            EXPECT_EQ(g->patrolLeg, int32_t(leg));
            const Vec3& goal = leg == 0 ? g->home : leg == 1 ? g->patrolLeft : g->patrolRight;
            EXPECT_FLOAT_EQ(g->goalPoint.y, goal.y);
        }
    }
    EXPECT_GT(stays, 0);
    EXPECT_GT(walks, 0);
}

TEST_F(TownsfolkTest, AWaitingGuardStandsFacingItsPost) {
    static const char* params[] = {"wait=1", nullptr};
    gameTick = 1;
    // The heading at creation, 0x2000, is the post heading it must return to.
    auto* g = person<Guard>("Guard", v3(0, 0), params, 0x2000);
    g->heading = 0x6000;  // turned away meanwhile
    for (int i = 0; i < 2000; ++i) {
        g->update();
        ++gameTick;
    }
    EXPECT_EQ(g->aiState, AiIdle);
    // The int16_t cast wraps the difference into a signed angle, so being slightly to either side
    // of 0x2000 stays near 0.
    EXPECT_NEAR(double(int16_t(g->heading - 0x2000)), 0.0, 300.0);
    EXPECT_FLOAT_EQ(g->position.x, 0.0f);
}

TEST_F(TownsfolkTest, GuardAfterItsFourthFailedStepPicksANewLegEachTime) {
    gameTick = 5;
    auto* g = person<Guard>("Guard", v3(0, 0), nullptr, 0);
    g->setState(AiWander);
    g->patrolLeg = 1;
    g->goalPoint = v3(0, 200);
    // Forces wander and a refused search, then reports whether the update used a draw, which means
    // a new leg was picked.
    auto failedStep = [&] {
        g->aiState = AiWander;
        g->pathAnswered = 1;
        const uint32_t before = gameSeed;
        ++gameTick;
        g->update();
        return gameSeed != before;  // a new leg draws
    };
    int picked = 0;
    for (int i = 1; i <= 3; ++i) picked += failedStep();
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(g->stepFailures, 3);
    // From the fourth failure on, every failure draws a new leg and stepFailures keeps growing,
    // unlike the townsperson in TheFourthFailedStepPicksANewGoal, whose counter goes back to 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(failedStep()) << "a new leg at once, step " << i + 4;
        EXPECT_GT(g->stepFailures, 3) << "never cleared";
    }
}

} // namespace

namespace {

// The drawn model: each class draws the model its look chose (models fixed up on a device
// whose commands the test reads).
class TownsfolkDrawTest : public TownsfolkTest {
protected:
    // Runs after the base SetUp and writes the same lumps again, this time giving every .vif row a
    // skinned box model so that drawing binds real vertex buffers.
    void SetUp() override {
        TownsfolkTest::SetUp();
        log = std::make_unique<rendertest::ModelDrawLog>();
        CreatureLumpDesc d = desc;
        for (AssetTable* t : {TownFemale1::classAssets(), TownFemale2::classAssets(), TownMale1::classAssets(),
                              TownDwarf::classAssets(), Guard::classAssets()}) {
            // The rows start after row 0, which holds the lump name, and stop at the first row
            // with a null name.
            for (const AssetTableRow* row = t + 1; row->name; ++row)
                if (std::string(row->name).ends_with(".vif")) d.extra[row->name] = skinnedBoxModel().build();
            writeLump(t[0].name, creatureLump(t, d));
        }
    }
    // The lumps are freed while the log's device still exists, and the device runs before the log
    // is dropped, so buffers freed with the lumps are handled by that device.
    void TearDown() override {
        log->clear();
        destroyAllObjects();
        freeLumpsDownTo(INT32_MAX);
        log->device.run();
        log.reset();
        TownsfolkTest::TearDown();
    }
    // Draws the entry directly with an identity transform and every part, and returns the last
    // vertex buffer bound, or null when none was bound.
    const void* bufferOf(const char* lump, const char* model) {
        log->clear();
        const Matrix43 at = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        drawModel(entry(lump, model), nullptr, nullptr, &at, nullptr, ~uint64_t(0));
        const auto bound = log->boundVertexBuffers();
        return bound.empty() ? nullptr : bound.back();
    }
    // Returns the last buffer bound by the creature's own draw, for comparison with bufferOf.
    const void* drawn(Creature* c) {
        log->clear();
        c->draw();
        const auto bound = log->boundVertexBuffers();
        return bound.empty() ? nullptr : bound.back();
    }
    std::unique_ptr<rendertest::ModelDrawLog> log;
};

TEST_F(TownsfolkDrawTest, EachDrawsTheModelItsLookChose) {
    // Seeds 3, 8 … 38. The expected names follow each creature's look: woman2.vif for variant 0
    // and otherwise woman2_texture<variant+1>.vif, dwarf_<set+1>.vif, and man1_blue.vif when the
    // man's look set is nonzero.
    for (uint32_t seed = 3; seed < 40; seed += 5) {
        gameSeed = seed;
        auto* f1 = person<TownFemale1>("TownFemale1", v3(0, 0));
        auto* f2 = person<TownFemale2>("TownFemale2", v3(50, 0));
        auto* m = person<TownMale1>("TownMale1", v3(100, 0));
        auto* d = person<TownDwarf>("TownDwarf", v3(150, 0));
        auto* g = person<Guard>("Guard", v3(200, 0));
        const std::string woman2 = f2->modelVariant == 0 ? "woman2.vif"
                                   : "woman2_texture" + std::to_string(f2->modelVariant + 1) + ".vif";
        const std::string dwarf = "dwarf_" + std::to_string(d->lookSet + 1) + ".vif";
        const void* expected[] = {bufferOf("twoman1.lmp", "woman1.vif"), bufferOf("twoman2.lmp", woman2.c_str()),
                                  bufferOf("tman1.lmp", m->lookSet ? "man1_blue.vif" : "man1.vif"),
                                  bufferOf("dwarf_m.lmp", dwarf.c_str()), bufferOf("watchmen.lmp", "watchman1.vif")};
        Creature* people[] = {f1, f2, m, d, g};
        for (int i = 0; i < 5; ++i) {
            ASSERT_NE(expected[i], nullptr);
            EXPECT_EQ(drawn(people[i]), expected[i]) << people[i]->className() << " seed " << seed;
        }
        // Clears this seed's five people, so the next seed creates its creatures afresh.
        destroyAllObjects();
    }
}

} // namespace
