// Sessth: his boss numbers, the held throne pose, the meter and the combat lock, the armour
// pieces below 100 hit points, the attack combo, a hit during an attack, and his death with
// its falling piece, decal, quest, game variable and loot; a saved corpse comes back whole.
#include "class_test_fixture.h"

#include "anim/anim_clip.h"
#include "creatures/sessth.h"
#include "objects/object_factory.h"
#include "objects/object_block.h"
#include "play/play_state.h"
#include "props/ph_prop.h"
#include "props/item_prop.h"
#include "props/loot.h"
#include "tests/support/testing/saved_objects.h"

#include <cstring>
#include <set>

namespace {

class SessthTest : public CreatureClassTest {
protected:
    // Each test writes the Sessth lump from the class's own asset list before making him.
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("sessth.lmp", creatureLump(Sessth::classAssets(), sessthLumpDesc()));
    }
    Sessth* king(ObjectParams params = nullptr) {
        Sessth* s = make<Sessth>("Sessth", v3(0, 0), params);
        // Every Sessth the tests make starts with active set to 1.
        s->active = 1;
        return s;
    }
};

// Hit points scale with difficulty and player count: 1/1 gives 2500, 0/1 gives 1750, and 3/2 gives
// 21250. Leash, draw radius, the 0x10000 resistance bit and the 60-frame timer stay the same in
// all three cases.
TEST_F(SessthTest, BossNumbersByDifficultyAndPlayers) {
    struct Case {
        int difficulty, players, hp;
    } cases[] = {{1, 1, 2500}, {3, 2, 21250}, {0, 1, 1750}};
    for (const Case& k : cases) {
        difficulty = k.difficulty;
        playerCount = k.players;
        Sessth* s = king();
        EXPECT_EQ(s->hitPoints, k.hp) << k.difficulty << "/" << k.players;
        EXPECT_EQ(s->leash, 3000.0f);
        EXPECT_EQ(s->drawRadius, 35);
        EXPECT_EQ(s->resistanceFlags & 0x10000u, 0x10000u);
        EXPECT_EQ(s->stateTimer, 60);
        // Deleted each round so the next king() is the only Sessth.
        delete s;
    }
    // His idle starts at a random phase.
    std::set<float> phases;
    // Three seeds must give three different idle start times.
    for (uint32_t seed : {1u, 99u, 12345u}) {
        gameSeed = seed;
        Sessth* s = king();
        phases.insert(s->anim.channels[0].time);
        delete s;
    }
    EXPECT_EQ(phases.size(), 3u);
}

// While held with "wait=1", he shows the throne part (bit 9 of partMask), ignores damage, refuses
// new states and sets no combat lock. The boss meter appears only once SLEY_LKBattleInit is 1.
// After trigger(0) clears the mode, the next update drops the pose and part and sets a 120-frame
// lock.
TEST_F(SessthTest, HeldHeShowsTheThronePartIgnoresHitsAndStillShowsTheMeter) {
    static const char* params[] = {"wait=1", nullptr};
    Sessth* s = king(params);
    const int16_t hp = s->hitPoints;
    s->update();
    EXPECT_EQ(s->heldPose, 1);
    EXPECT_EQ(s->variantBits, kSessthHeldPart);
    EXPECT_NE(s->partMask & (uint64_t(1) << 9), 0u);
    s->takeDamage(50, nullptr, 8);
    EXPECT_EQ(s->hitPoints, hp);
    s->setState(AiWander);
    EXPECT_NE(s->aiState, AiWander) << "refused while held";
    combatLockFrames = 0;
    s->update();
    EXPECT_EQ(bossMeterHealth, 0) << "no meter before the battle starts";
    EXPECT_EQ(combatLockFrames, 0) << "no lock while held";
    setGameVar("SLEY_LKBattleInit", 1);
    s->update();
    // The meter name is compared exactly as the class writes it.
    EXPECT_STREQ(bossMeterName, "Sesssth");
    EXPECT_EQ(bossMeterHealth, hp);

    s->trigger(0);
    EXPECT_EQ(s->mode, 0);
    s->update();
    EXPECT_EQ(s->heldPose, 0);
    EXPECT_EQ(s->variantBits, 0u);
    EXPECT_EQ(combatLockFrames, 120);
}

TEST_F(SessthTest, ArmourBreaksOnlyBelowAHundredAndNeverTwice) {
    Sessth* s = king();
    s->hitPoints = 100;
    // At exactly 100 hit points, 300 zero-damage hits break nothing.
    for (int i = 0; i < 300; ++i) s->takeDamage(0, nullptr, 8);
    EXPECT_EQ(s->variantBits, 0u) << "at 100 nothing breaks";

    s->hitPoints = 99;
    int broken = 0, hits = 0;
    // Stops once all armour bits are set, or after 400 hits.
    for (; hits < 400 && s->variantBits != kSessthArmourBits; ++hits) {
        const uint32_t before = s->variantBits;
        s->takeDamage(0, nullptr, 8);
        const uint32_t added = s->variantBits & ~before;
        EXPECT_EQ(s->variantBits & before, before) << "a piece never comes back";
        if (added) {
            // added & (added − 1) is zero only for a single bit, so one piece per hit.
            EXPECT_EQ(added & (added - 1), 0u) << "one piece a hit";
            ++broken;
        }
    }
    EXPECT_EQ(s->variantBits, kSessthArmourBits);
    // Six pieces in all, and more than 20 hits are needed to break them.
    EXPECT_EQ(broken, 6);
    EXPECT_GT(hits, 20) << "about one hit in five breaks anything";
    // Piece 3 also falls off as a prop.
    int fallen = 0;
    // Piece 3 becomes the one prop whose mask is 0x1000.
    for (PhProp* p : objectsOf<PhProp>())
        if (p->partMask == 0x1000) {
            ++fallen;
            EXPECT_TRUE(p->propFlags & PropFlag::MetalLanding) << "made with flags 0x4001";
        }
    EXPECT_EQ(fallen, 1);
}

// For each of 40 seeds, melee opens with attack1. Repeated melee eventually picks attack2, which
// leaves comboCount at 0, so the next melee is attack1 again.
TEST_F(SessthTest, TheComboOpensWithTheFirstAttackAndAHitDoesNotBreakIt) {
    Sessth* s = king();
    Player* h = hero(0, v3(50, 0));
    s->target.set(h);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        gameSeed = seed;
        s->comboCount = 0;
        s->setState(AiMelee);
        EXPECT_STREQ(topClipName(s), "sess_attack1.anm") << "at the start";
        // Find a second attack, then the next is the first again.
        for (int i = 0; i < 20 && std::strcmp(topClipName(s), "sess_attack2.anm") != 0; ++i) s->setState(AiMelee);
        ASSERT_STREQ(topClipName(s), "sess_attack2.anm");
        EXPECT_EQ(s->comboCount, 0);
        s->setState(AiMelee);
        EXPECT_STREQ(topClipName(s), "sess_attack1.anm") << seed;
    }
    // A hit while the attack clip runs keeps him attacking.
    s->setState(AiMelee);
    ASSERT_TRUE(s->anim.flags & kAttackChannelRuns);
    // With the attack channel running, a hit reaction leaves him in Melee.
    s->setState(AiHitReaction);
    EXPECT_EQ(s->aiState, AiMelee);
    // The first strike is of kind 0x80008 at reach 40.
    strikes.clear();
    s->comboCount = 0;
    s->setState(AiMelee);
    // The first strike lands within 60 frames; its kind is 0x80008 and its length is in [20, 40).
    ASSERT_TRUE(stepUntil(s, [&] { return !strikes.empty(); }, 60));
    EXPECT_EQ(strikes[0].kind, 0x80008u);
    EXPECT_GE(s->attackLength, 20.0f);
    EXPECT_LT(s->attackLength, 40.0f);
}

TEST_F(SessthTest, DeathDropsAPieceLaysADecalAndEndsTheQuest) {
    Sessth* s = king();
    Player* h = hero(0, v3(500, 0));
    std::strcpy(playerRecords[0].quests[0].titleKey, "KingQuestTitle");
    playerRecords[0].questCount = 1;
    ASSERT_TRUE(lootLying().empty());
    const uint32_t seed = gameSeed;
    s->hitPoints = 0;
    s->setState(AiDying);
    // The game variable and the quest removal happen at setState(AiDying), before any frame runs.
    EXPECT_EQ(getGameVar("SLEY_KilledKing"), 1);
    EXPECT_EQ(playerRecords[0].questCount, 0);
    // His loot is two drops of 36, 2, 3.6, 1, 6, 1 at his point, from the same draws.
    const std::vector<std::string> loot = lootLying(true);
    EXPECT_GE(loot.size(), 4u) << "each drop throws gold and a potion or arrows";
    // Replaying the same seed with two dropLoot calls of the same numbers at his spot must give an
    // identical list. That shows his loot is exactly those two drops.
    gameSeed = seed;
    for (int i = 0; i < 2; ++i) dropLoot(s->position, s->heading, 36.0f, 2.0f, 3.6f, 1.0f, 6.0f, 1.0f);
    EXPECT_EQ(lootLying(true), loot);
    // 2.0 s into the clip the piece falls.
    step(s, 119);
    EXPECT_EQ(s->variantBits & kSessthDeathPiece, 0u);
    step(s, 3);
    EXPECT_EQ(s->variantBits & kSessthDeathPiece, kSessthDeathPiece);
    int pieces = 0;
    for (PhProp* p : objectsOf<PhProp>())
        if (p->partMask == 0x2000) {
            ++pieces;
            EXPECT_TRUE(p->propFlags & PropFlag::WoodLanding) << "made with flags 0x2001";
        }
    EXPECT_EQ(pieces, 1);
    // 9.0 s: a decal of 20..27 at his feet and no longer solid.
    EXPECT_TRUE(decalSizes().empty());
    // 122 + 430 = 552 frames passes the 9.0 s mark, when the decal appears and he stops being
    // solid.
    step(s, 430);
    ASSERT_EQ(decalSizes().size(), 1u);
    EXPECT_GE(decalSizes()[0], 19.5f);
    EXPECT_LT(decalSizes()[0], 28.0f);
    EXPECT_TRUE(s->flags & NotSolid);
    // Sixty more frames reach the clip's end, where he leaves the update list.
    step(s, 60);
    EXPECT_FALSE(s->schedule) << "out of the update list at the clip's end";
    (void)h;
}

TEST_F(SessthTest, ASavedCorpseReturnsHeldAtTheEndOfItsDeathClip) {
    Sessth* s = king();
    s->hitPoints = 0;
    s->setState(AiDying);
    std::vector<uint8_t> block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    // Reloaded through the level's class table, so Sessth is built by his real factory.
    loadObjectBlock(levelObjectClasses(), block.data(), block.size());
    const auto all = objectsOf<Sessth>();
    ASSERT_EQ(all.size(), 1u);
    Sessth* back = all[0];
    uint8_t record[16];
    EXPECT_EQ(back->saveState(record), 12) << "a corpse's record";
    // A Sessth corpse's draw radius is 60.
    EXPECT_EQ(back->drawRadius, 60);
    EXPECT_EQ(back->aiState, AiDying);
    ASSERT_EQ(back->anim.count, 1);
    EXPECT_STREQ(topClipName(back), "sess_death.anm");
    // The death channel sits at the clip's full length, its last frame.
    EXPECT_EQ(back->anim.channels[0].time, float(anmClipLength(back->anim.channels[0].clip)));
}

} // namespace
