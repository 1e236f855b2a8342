// Triggers: the rectangle and its players, pairing with the holder, one-shot rules and the
// timeout, arming by signals, saved state, a source deleted by its own actions, and the push
// trigger's lock, prompt, use and icon.
#include "tests/objects/object_fixture.h"

#include "engine/text_table.h"
#include "objects/object_factory.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "props/trigger.h"
#include "script/action_signals.h"
#include "script/game_vars.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Logs each signal as "tag:on@player"; may delete an object when reached.
class Listener : public GameObject {
public:
    Listener(const Vec3& p, ObjectParams params, std::vector<std::string>* log, const char* tag)
        : GameObject(&p, nullptr, params), log_(log), tag_(tag) {}
    // Appends "tag:on@activePlayer" to the shared log. It then deletes the victim once and clears
    // the pointer, so a later signal cannot delete it a second time.
    void trigger(int on) override {
        log_->push_back(std::string(tag_) + ":" + std::to_string(on) + "@" +
                        std::to_string(activePlayer));
        if (victim) delete victim;
        victim = nullptr;
    }
    GameObject* victim = nullptr;

private:
    std::vector<std::string>* log_;
    const char* tag_;
};

// These name the two listeners "door" and "holder", the names that "t=*door" and "action=*holder"
// send to.
const char* const kDoor[] = {"callName=door", nullptr};
const char* const kHolderName[] = {"callName=holder", nullptr};

class TriggerTest : public ObjectTest {
protected:
    // Resets the script globals and the player records to a single player. Both listeners are
    // placed near -5000, well outside any trigger rectangle used below.
    void SetUp() override {
        ObjectTest::SetUp();
        currentScript = nullptr;
        currentThreadIndex = -1;
        activePlayer = 0;
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        createPooledObject<Listener>(v3(-5000, -5000), kDoor, &log, "door");
        holderListener = createPooledObject<Listener>(v3(-5000, -4000), kHolderName, &log, "holder");
    }
    void TearDown() override {
        // Clearing the player pointers and the icon hook, and resetting the game variable, keeps
        // one test's players, hook and lock state out of the next test.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        mapIconHook = nullptr;
        setGameVar("mineDoorOpen", 0);
        ObjectTest::TearDown();
    }
    // Every trigger stands at (1000, 500), so kTrigger gives it the rectangle 1000..1200 by
    // 400..500.
    Trigger* trigger(const char* const* params) {
        return static_cast<Trigger*>(createObjectByClass("Trigger", v3(1000, 500), 0, params));
    }
    // The holder at (1100, 450) lies inside that rectangle. A trigger pairs with it on its first
    // update, as ADeletedHolderLeavesTheTriggerAlone shows.
    TriggerParams* holder(const char* const* params) {
        return static_cast<TriggerParams*>(
            createObjectByClass("TriggerParams", v3(1100, 450), 0, params));
    }
    // Registers the player in playerRecords, which is where the trigger looks for players, and
    // returns it.
    Player* hero(int index, const Vec3& at) {
        Player* p = createPooledObject<Player>(&at, int16_t(0), index);
        playerRecords[index].player = p;
        return p;
    }
    static void moveTo(Player* p, float x, float y) {
        p->position.x = x;
        p->position.y = y;
    }
    // Swapping the log out hands over everything logged so far and leaves the log empty for the
    // next check.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
    Listener* holderListener = nullptr;
};

using Log = std::vector<std::string>;

const char* const kTrigger[] = {"w=200", "h=100", "t=*door", nullptr};
const char* const kHolderActions[] = {"action=*holder", nullptr};

// x runs from 1000 to 1000 + 200, and y from 500 − 100 = 400 to 500. A negative w=-50 gives
// 950..1000 and h=-20 gives 500..520, so the corners always come out ordered. A player on the
// right edge at z 90000 still fires, so the edge counts as inside and height is ignored.
TEST_F(TriggerTest, TheRectangleSpansTheExtentsAndHeightIsIgnored) {
    Trigger* t = trigger(kTrigger);
    EXPECT_EQ(t->rect[0], 1000.0f);
    EXPECT_EQ(t->rect[1], 400.0f);
    EXPECT_EQ(t->rect[2], 1200.0f);
    EXPECT_EQ(t->rect[3], 500.0f);
    EXPECT_EQ(t->flags, uint32_t(NotSolid | Hidden));
    static const char* const negative[] = {"w=-50", "h=-20", "t=x", nullptr};
    Trigger* n = trigger(negative);
    EXPECT_EQ(n->rect[0], 950.0f);
    EXPECT_EQ(n->rect[1], 500.0f);
    EXPECT_EQ(n->rect[2], 1000.0f);
    EXPECT_EQ(n->rect[3], 520.0f);
    hero(0, v3(1200, 450, 90000));
    t->update();
    EXPECT_EQ(take(), (Log{"door:1@0"}));
}

// Only the first player in and the last player out fire. The holder's signal comes before the
// door's, and each one carries the index of the player who caused it.
TEST_F(TriggerTest, TwoPlayersGiveOnThenNothingThenNothingThenOff) {
    playerCount = 2;
    Trigger* t = trigger(kTrigger);
    holder(kHolderActions);
    Player* a = hero(0, v3(0, 0));
    Player* b = hero(1, v3(0, 0));
    t->update();
    EXPECT_TRUE(take().empty());
    struct Step {
        Player* who;
        float x;
        Log expected;
    };
    const Step steps[] = {
        {b, 1100, {"holder:1@1", "door:1@1"}}, // the second player enters first
        {a, 1100, {}},
        {b, 0, {}},
        {a, 0, {"holder:0@0", "door:0@0"}},
    };
    for (const Step& s : steps) {
        moveTo(s.who, s.x, 450);
        t->update();
        EXPECT_EQ(take(), s.expected) << s.x;
    }
}

// With onOnly and timeout=2, the trigger fires on once, then holds a countdown of 8 and forgets
// who was inside. Eight updates skip. The ninth sees the player as newly inside and fires on
// again.
TEST_F(TriggerTest, AOneShotWithATimeoutSkipsEightChecksAndFiresAtTheNinth) {
    Trigger* t = trigger(kTrigger);
    static const char* const oneShot[] = {"action=*holder", "onOnly=1", "timeout=2", nullptr};
    holder(oneShot);
    hero(0, v3(1100, 450));
    t->update();
    EXPECT_EQ(take(), (Log{"holder:1@0", "door:1@0"}));
    EXPECT_EQ(t->countdown, 8);
    EXPECT_EQ(t->inside, 0);
    for (int i = 0; i < 8; ++i) t->update();
    EXPECT_TRUE(take().empty());
    t->update();
    EXPECT_EQ(take(), (Log{"holder:1@0", "door:1@0"}));
}

// Before pairing, an on sent to the holder changes nothing. With offOnly and onOnly both set, the
// trigger sends off. Without a timeout the countdown goes to -1, which disables the trigger until
// an on to the holder sets it back to 0. An off to the holder makes it negative again.
TEST_F(TriggerTest, OffToTheHolderDisablesAndOnRearms) {
    Trigger* t = trigger(kTrigger);
    static const char* const oneShot[] = {"action=*holder", "offOnly=1", "onOnly=1", nullptr};
    TriggerParams* h = holder(oneShot);
    h->trigger(1); // unpaired: ignored
    EXPECT_EQ(t->countdown, 0);
    hero(0, v3(1100, 450));
    t->update();
    EXPECT_EQ(take(), (Log{"holder:0@0", "door:0@0"})); // offOnly wins
    EXPECT_EQ(t->countdown, -1);                         // no timeout: disabled
    for (int i = 0; i < 5; ++i) t->update();
    EXPECT_TRUE(take().empty());
    h->trigger(1);
    EXPECT_EQ(t->countdown, 0);
    t->update();
    EXPECT_EQ(take(), (Log{"holder:0@0", "door:0@0"}));
    h->trigger(0);
    EXPECT_LT(t->countdown, 0);
}

TEST_F(TriggerTest, ARestoredTriggerPairsAgainAndSkipsItsCountdown) {
    Trigger* t = trigger(kTrigger);
    holder(kHolderActions);
    // Bytes 0..3 hold the countdown (5) in little-endian order. Byte 4 holds the inside flag, and
    // any non-zero value reads back as 1.
    const uint8_t state[kTriggerStateSize] = {5, 0, 0, 0, 7}; // inside reads as 1
    EXPECT_EQ(t->restoreState(state, sizeof state), kTriggerStateSize);
    EXPECT_EQ(t->countdown, 5);
    EXPECT_EQ(t->inside, 1);
    for (int i = 0; i < 5; ++i) t->update();
    EXPECT_TRUE(t->params.get() != nullptr);
    EXPECT_TRUE(take().empty());
    // After the five skipped updates this is the first real check. The restored inside of 1 meets
    // an empty rectangle, so the trigger sends off.
    t->update(); // nobody inside any more: off
    EXPECT_EQ(take(), (Log{"holder:0@0", "door:0@0"}));
    uint8_t saved[kTriggerStateSize];
    t->countdown = -3;
    EXPECT_EQ(t->saveState(saved), kTriggerStateSize);
    // A countdown of −3 is saved as its low byte 0xFD, and the inside flag of 0 as 0.
    EXPECT_EQ(saved[0], 0xFD);
    EXPECT_EQ(saved[4], 0);
    // A short state is not applied and the trigger goes.
    Trigger* damaged = trigger(kTrigger);
    // A four-byte state is too short. It is not applied, so the countdown stays 0, and the next
    // runObjects removes the trigger.
    damaged->restoreState(state, 4);
    EXPECT_EQ(damaged->countdown, 0);
    runObjects();
    for (Trigger* left : objectsOf<Trigger>()) EXPECT_NE(left, damaged);
}

TEST_F(TriggerTest, WithoutATextOnlyTheHolderFires) {
    // An empty "t=" and no t parameter at all both leave text null, so only the holder's actions
    // fire.
    for (const char* text : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        const char* const params[] = {"w=200", "h=100", text ? "t=" : nullptr, nullptr};
        Trigger* t = trigger(params);
        EXPECT_EQ(t->text, nullptr);
        TriggerParams* h = holder(kHolderActions);
        Player* p = hero(0, v3(1100, 450));
        t->update();
        EXPECT_EQ(take(), (Log{"holder:1@0"}));
        delete t;
        delete h;
        delete p;
        playerRecords[0].player = nullptr;
    }
}

// The holder listener deletes the trigger while the holder's actions run. The door is never
// signalled afterwards and no Trigger remains.
TEST_F(TriggerTest, ATriggerDeletedByItsHoldersActionsStops) {
    Trigger* t = trigger(kTrigger);
    holder(kHolderActions);
    holderListener->victim = t;
    hero(0, v3(1100, 450));
    t->update(); // ASan: nothing of the trigger is touched after its holder's actions
    EXPECT_EQ(take(), (Log{"holder:1@0"}));
    EXPECT_TRUE(objectsOf<Trigger>().empty());
}

// Deleting the paired holder clears the trigger's params pointer, and the trigger then fires its
// own text on its own.
TEST_F(TriggerTest, ADeletedHolderLeavesTheTriggerAlone) {
    Trigger* t = trigger(kTrigger);
    TriggerParams* h = holder(kHolderActions);
    t->update();
    ASSERT_EQ(t->params.get(), h);
    delete h;
    EXPECT_EQ(t->params.get(), nullptr);
    hero(0, v3(1100, 450));
    t->update();
    EXPECT_EQ(take(), (Log{"door:1@0"}));
}

// The key variable is read again at each prompt. At 0 the prompt returns 0 with the lock message;
// at 1 it returns 1 with the normal message. interact(1) signals as player 1.
TEST_F(TriggerTest, ThePushTriggersLockReadsItsKeysEveryTime) {
    static const char* const params[] = {"key=@mineDoorOpen", "lockMessage=Ignite", "message=PickUp",
                                  "action=*door", nullptr};
    GameObject* push = createObjectByClass("PushTrigger", v3(0, 0), 0, params);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->flags & kPushTriggerFlags, kPushTriggerFlags);
    // Copies the zero-terminated prompt buffer into a u16string so it can be compared.
    const auto text = [](const uint16_t* t) { return std::u16string(t, t + std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(t))); };
    uint16_t prompt[kInteractPromptUnits] = {};
    setGameVar("mineDoorOpen", 0);
    EXPECT_EQ(push->interactPrompt(prompt, 0), 0);
    EXPECT_EQ(text(prompt), std::u16string(lookupText("Ignite")));
    setGameVar("mineDoorOpen", 1);
    EXPECT_EQ(push->interactPrompt(prompt, 0), 1);
    EXPECT_EQ(text(prompt), std::u16string(lookupText("PickUp")));
    push->interact(1);
    EXPECT_EQ(take(), (Log{"door:1@1"}));
    // With offOnly the push trigger sends off. "hasPhysics=1" leaves it solid.
    static const char* const offOnly[] = {"action=*door", "offOnly=1", "hasPhysics=1", nullptr};
    GameObject* off = createObjectByClass("PushTrigger", v3(0, 0), 0, offOnly);
    EXPECT_FALSE(off->flags & NotSolid);
    off->interact(0);
    EXPECT_EQ(take(), (Log{"door:0@0"}));
}

// Holds the icon hook's arguments for each call, with a null offset stored as "".
struct IconCall {
    std::string name;
    int turns;
    std::string offset;
};
std::vector<IconCall> iconCalls;

// Each push trigger reports its icon while it is being created, then is deleted at once. "up" and
// "down" keep 0 turns while "door" gets 1, and the offset text is passed through unchanged.
TEST_F(TriggerTest, UpAndDownIconsKeepTheirOrientation) {
    iconCalls.clear();
    mapIconHook = [](const Vec3*, int32_t turns, const char* name, const char* offset,
                     const char*, const char*, const char*) {
        iconCalls.push_back(IconCall{name, turns, offset ? offset : ""});
    };
    for (const char* icon : {"icon=up", "icon=down", "icon=door"}) {
        const char* const params[] = {icon, "iconOffset=4,5", nullptr};
        delete createObjectByClass("PushTrigger", v3(0, 0), 0, params);
    }
    ASSERT_EQ(iconCalls.size(), 3u);
    EXPECT_EQ(iconCalls[0].turns, 0);
    EXPECT_EQ(iconCalls[1].turns, 0);
    EXPECT_EQ(iconCalls[2].turns, 1);
    EXPECT_EQ(iconCalls[2].offset, "4,5");
}

// Both triggers are visited, the one without text recorded as "(none)". The list is sorted because
// the test does not fix the order of the visit.
TEST_F(TriggerTest, TheZonesListEveryTriggerWithItsText) {
    static const char* const noSave[] = {"w=10", "h=10", "t=noSaveZone", nullptr};
    trigger(noSave);
    static const char* const bare[] = {"w=10", "h=10", nullptr};
    trigger(bare);
    std::vector<std::string> seen;
    forEachTriggerZone(
        [](const TriggerZone& z, void* c) {
            static_cast<std::vector<std::string>*>(c)->push_back(z.text ? z.text : "(none)");
        },
        &seen);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"(none)", "noSaveZone"}));
}

} // namespace
