// Chests: content and variants, opening and the actions at the clip's end, the gold pick-up,
// the trap, saved state and the damaged states it refuses.
#include "prop_fixture.h"

#include "render/view.h"
#include "frontend/hud.h"
#include "play/front_end_state.h"
#include "level/level_params.h"
#include "objects/object_factory.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "props/chest.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "script/script_threads.h"
#include "tests/support/anm_cue_builder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Logs each signal; may delete an object when reached.
class Listener : public GameObject {
public:
    // Keeps a pointer to the fixture's counter, so every test reads the number of "on" signals in
    // its own fired field.
    Listener(const Vec3& p, ObjectParams params, int* count)
        : GameObject(&p, nullptr, params), count_(count) {}
    // Only a nonzero signal is counted. The victim is deleted at most once because the pointer is
    // cleared right after, so a later signal finds nothing to delete.
    void trigger(int on) override {
        if (on) ++*count_;
        if (victim) delete victim;
        victim = nullptr;
    }
    // Set by AChestDeletedByItsOwnActionsStops to the chest itself, so the chest's own action
    // deletes it while that chest is still running its clip end.
    GameObject* victim = nullptr;

private:
    int* count_;
};

const char* const kListenerName[] = {"callName=lid", nullptr};

// Each test gets fresh globals for the chest to read: item values, the feat table, one zeroed
// player record, level grade, level flags, difficulty and coin sprites. Each also gets a written
// chest.lmp, a floor and one Listener named "lid", which the "*lid" actions reach.
class ChestTest : public PropTest {
protected:
    // Frames in the open clip written to chest.lmp. Opening is expected to end near this count,
    // and a restored open chest sits at this time.
    static constexpr int kClipLength = 20;
    void SetUp() override {
        PropTest::SetUp();
        computeItemTypeValues();
        initFeatTable();
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        levelGrade = 0;
        levelFlags = 0;
        difficulty = 0;
        for (CoinSprite& coin : coinSprites) coin = CoinSprite{};
        currentScript = nullptr;
        std::strcpy(currentLevelName, "crypt");
        LumpBuilder chest;
        // Parts: 0 the chest, 1 small gold, 2 more gold, 3 much gold, 4 the bomb.
        VifBuilder model;
        // Part 0 is the chest, 20 units a side. Parts 1 to 4 are small boxes above it that the
        // variants show one at a time.
        model.cubePart(-10, 10);
        for (int i = 1; i < 5; ++i) model.part({{-2, -2, 2}, {2, 2, 4}, 0});
        // Mask 0x1E hides parts 1 to 4 by default. Each variant shows its one part, and the last
        // also hides part 0, giving (~0x1E | 0x10) & ~0x1 for content 8.
        model.hiddenMask(0x1E)
            .variant(0x2, 0)        // content 1
            .variant(0x4, 0)        // content 2
            .variant(0x8, 0)        // content 4
            .variant(0x10, 0x1);    // content 8: the bomb, no chest lid part
        chest.add("chest_large.vif", model.build());
        AnmCueDesc open;
        open.length = kClipLength;
        chest.add("chest_large_open.anm", buildAnmCue(open));
        writeLump("chest.lmp", chest);
        floor(-1000, -1000, 1000, 1000, 0);
        ASSERT_TRUE(loadWorld());
        createPooledObject<Listener>(v3(-900, -900), kListenerName, &fired);
    }
    void TearDown() override {
        std::strcpy(currentLevelName, "");
        levelFlags = 0;
        cameraShake = 0;
        PropTest::TearDown();
    }
    // The seed is set before creation because creation draws from it: the first draw decides the
    // trap and the second the gold amount.
    Chest* make(ObjectParams params, uint32_t seed = 99) {
        gameSeed = seed;
        return static_cast<Chest*>(createObjectByClass("Chest", v3(0, 0, 0), 0, params));
    }
    // Compares pointers only and never dereferences c, so it can be asked about a chest that has
    // already been deleted.
    static bool alive(const Chest* c) {
        for (Chest* o : objectsOf<Chest>())
            if (o == c) return true;
        return false;
    }
    // A seed whose first draw (the trap) is at least 2000.
    static uint32_t untrappedSeed(uint32_t from) {
        // Tries seeds upward from `from` with no upper limit, and leaves gameSeed set to the seed
        // it returns.
        for (uint32_t s = from;; ++s) {
            gameSeed = s;
            if (gameRandom() >= 2000) return s;
        }
    }
    int fired = 0;
};

const char* const kNoGold[] = {"gold=0", "action=*lid", nullptr};

// Case of no gold and no items: opening throws nothing out and leaves the chest unusable. At the
// clip's end it fires the action once and leaves the schedule, and the prompt call still returns 1
// but with an empty text.
TEST_F(ChestTest, NoGoldAndNoItemsFiresAtTheClipsEndAndIsNoLongerOffered) {
    Chest* c = make(kNoGold, untrappedSeed(1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gold, 0);
    EXPECT_EQ(c->trapped, 0);
    EXPECT_EQ(c->partMask, ~0x1Eu); // content 0: the default hidden parts stay hidden
    uint16_t prompt[kInteractPromptUnits] = {};
    EXPECT_EQ(c->interactPrompt(prompt, 0), 1);
    EXPECT_NE(prompt[0], 0);
    c->interact(0);
    EXPECT_EQ(c->opened, 1);
    EXPECT_FALSE(c->flags & Usable);
    EXPECT_TRUE(objectsOf<PhProp>().empty());
    int frames = 0;
    // Capped at 100 frames so a chest that never reaches state 2 fails the test instead of hanging
    // it.
    while (c->opened == 1 && frames < 100) {
        runFrames(1);
        ++frames;
    }
    EXPECT_EQ(c->opened, 2);
    EXPECT_NEAR(frames, kClipLength, 2);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(isScheduled(c));
    EXPECT_EQ(c->interactPrompt(prompt, 0), 1);
    EXPECT_EQ(prompt[0], 0);
}

// Replays the seed: draw one is the trap, draw two the gold. With gold=2 the expected factor is 6.
// For example, draw % 10 == 3 gives trunc(goldPileFactor() * 13 * 6).
TEST_F(ChestTest, TheGoldFactorDoublesAndTriplesByTheLevel) {
    static const char* const two[] = {"gold=2", nullptr};
    levelFlags = 0x200000;
    const uint32_t seed = untrappedSeed(5);
    gameSeed = seed;
    gameRandom();
    const uint32_t draw = gameRandom();
    Chest* c = make(two, seed);
    EXPECT_EQ(c->gold, chestGold(6.0f, draw));
    EXPECT_EQ(c->gold, int16_t(std::trunc(goldPileFactor() * float(draw % 10 + 10) * 6.0f)));
    // A huge or negative factor is held to the int16 range.
    EXPECT_EQ(chestGold(1.0e9f, 3), 32767);
    EXPECT_EQ(chestGold(-4.0f, 3), 0);
}

// After the first use a chest with gold stays usable and still offers a prompt. The second use
// empties it, leaves only part 0 shown and pays the player record directly.
TEST_F(ChestTest, TheSecondUseTakesTheGold) {
    static const char* const some[] = {"gold=1", nullptr};
    Chest* c = make(some, untrappedSeed(11));
    ASSERT_GT(c->gold, 0);
    c->interact(0);
    uint16_t prompt[kInteractPromptUnits] = {};
    EXPECT_EQ(c->interactPrompt(prompt, 0), 1);
    EXPECT_NE(prompt[0], 0);
    EXPECT_TRUE(c->flags & Usable);
    const int32_t gold = c->gold;
    c->interact(0);
    EXPECT_EQ(c->gold, 0);
    EXPECT_EQ(c->partMask, 1u);
    EXPECT_EQ(playerRecords[0].gold, gold) << "no view to fly through: paid at once";
}

// Two items and two potions make four thrown PhProps, even with no gold.
TEST_F(ChestTest, ItemsAndPotionsAreThrownOutWhenOpened) {
    static const char* const items[] = {"gold=0", "item=club", "item=arrows", "potions=2", nullptr};
    Chest* c = make(items, untrappedSeed(21));
    c->interact(0);
    EXPECT_EQ(objectsOf<PhProp>().size(), 4u);
}

// Seed 99 is a trapped draw here. The trap zeroes the gold asked for, and the chest is deleted
// before its lid action can fire.
TEST_F(ChestTest, ATrappedChestShowsTheBombHoldsNoGoldAndExplodesAfterNinetyTicks) {
    static const char* const bomb[] = {"gold=5", "bomb=1", "action=*lid", nullptr};
    Chest* c = make(bomb);
    EXPECT_EQ(c->trapped, 1);
    EXPECT_EQ(c->gold, 0);
    EXPECT_EQ(c->partMask, (~0x1Eu | 0x10u) & ~0x1u); // variant 8: the bomb shown, the chest part hidden
    c->interact(0);
    const int32_t opened = gameTick;
    while (alive(c) && gameTick - opened < 200) runFrames(1);
    EXPECT_FALSE(alive(c));
    // The explosion comes from the update at opened + 91, and the loop's last frame still advances
    // gameTick, so 92 ticks have passed when alive() first fails.
    EXPECT_EQ(gameTick - opened, 92); // the update at tick opened + 91 explodes; the clock moves on
    EXPECT_EQ(fired, 0);
}

// Byte 8 of the state is the opened value. A chest restored as opening jumps to the clip's last
// frame and is left unscheduled and unusable, so only the first chest's clip end fires the
// listener.
TEST_F(ChestTest, ASavedOpenChestRestoresOnTheLastFrameAndIsNotScheduled) {
    Chest* c = make(kNoGold, untrappedSeed(31));
    c->interact(0);
    runFrames(3); // still opening
    uint8_t state[kChestStateSize];
    EXPECT_EQ(c->saveState(state), kChestStateSize);
    EXPECT_EQ(state[8], 1);
    Chest* back = make(nullptr, untrappedSeed(41));
    EXPECT_EQ(back->restoreState(state, sizeof state), kChestStateSize);
    EXPECT_EQ(back->opened, 1);
    ASSERT_EQ(back->animation.count, 1);
    EXPECT_EQ(back->animation.channels[0].time, float(kClipLength));
    EXPECT_FALSE(isScheduled(back));
    EXPECT_FALSE(back->flags & Usable);
    const int before = fired;
    runFrames(40);
    EXPECT_EQ(fired, before + 1); // only the first chest's own clip end
}

// Byte 7 is the chest kind, and only 0 to 6 are accepted. A bad kind or a state one byte short
// both lead to the object's removal by the next frame, while the source chest stays.
TEST_F(ChestTest, DamagedStatesAreRefused) {
    Chest* c = make(kNoGold, untrappedSeed(51));
    uint8_t state[kChestStateSize];
    c->saveState(state);
    state[7] = 7; // kind past the seven tables
    Chest* badKind = make(nullptr, untrappedSeed(61));
    badKind->restoreState(state, sizeof state);
    state[7] = 0;
    Chest* shortState = make(nullptr, untrappedSeed(71));
    shortState->restoreState(state, sizeof state - 1);
    runFrames(1);
    EXPECT_FALSE(alive(badKind));
    EXPECT_FALSE(alive(shortState));
    EXPECT_TRUE(alive(c));
}

// The listener deletes the chest from inside the chest's own action. The frames run past the
// clip's end to show nothing touches the chest afterwards.
TEST_F(ChestTest, AChestDeletedByItsOwnActionsStops) {
    static const char* const lid[] = {"gold=0", "action=*lid", nullptr};
    Chest* c = make(lid, untrappedSeed(81));
    for (Listener* l : objectsOf<Listener>()) l->victim = c;
    c->interact(0);
    runFrames(kClipLength + 3); // ASan: the chest is not touched after its actions
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(fired, 1);
}

// Class names map in order to kinds 0 to 6, all with the same radius and height. Each is deleted
// right away so the next starts alone.
TEST_F(ChestTest, SevenNamesMakeTheSevenKinds) {
    const char* const names[] = {"Chest", "Chest2", "Chest3", "OnyxChest", "IceChestLarge",
                                 "WickBasketA", "WickBasketB"};
    for (int kind = 0; kind < 7; ++kind) {
        Chest* c = static_cast<Chest*>(createObjectByClass(names[kind], v3(0, 0, 0), 0, nullptr));
        ASSERT_NE(c, nullptr) << names[kind];
        EXPECT_EQ(c->chestKind, kind) << names[kind];
        EXPECT_EQ(c->radius, 22.0f);
        EXPECT_EQ(c->height, 25.0f);
        delete c;
    }
}

} // namespace
