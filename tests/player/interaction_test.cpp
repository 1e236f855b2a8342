// The use prompt and the weapon switch.
#include "../creatures/creature_fixture.h"

#include "player/hero_world.h"
#include "player/interaction.h"
#include "script/action_signals.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "tests/support/sample_texts.h"
#include "tests/support/uni_builder.h"

#include <string>

namespace {

// A usable object with a set prompt that counts its uses.
class Lever : public GameObject {
public:
    // Adds the Usable flag to whatever flags GameObject sets, so the hero's search for something
    // to use can pick this lever.
    Lever(const Vec3& p, std::u16string text, int usable)
        : GameObject(&p, nullptr, nullptr), text_(std::move(text)), usable_(usable) {
        flags |= Usable;
    }
    // Records the asking player, then copies at most 255 UTF-16 units plus a terminator, so out
    // needs room for 256 units and a 300-unit text is cut to 255; the return value is the usable
    // setting as given.
    int interactPrompt(uint16_t* out, int player) override {
        asked.push_back(player);
        size_t i = 0;
        for (; i < text_.size() && i < 255; ++i) out[i] = uint16_t(text_[i]);
        out[i] = 0;
        return usable_;
    }
    void interact(int player) override { uses.push_back(player); }
    // One entry per call to interact, holding the player index that used the lever.
    std::vector<int> uses;
    std::vector<int> asked;  // the players whose heroes asked for the prompt

private:
    std::u16string text_;
    int usable_;
};

// Read by the levelFlags hook; SetUp clears it so kLevelPeaceful set by one test does not reach
// the next.
uint32_t worldFlags = 0;

class InteractionTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        worldFlags = 0;
        HeroWorldHooks h{};
        h.levelFlags = [] { return worldFlags; };
        // Glyph 0x7E is the '~' that every expected prompt begins with.
        h.buttonGlyph = [](int32_t) { return int32_t(0x7E); };
        // Ten units per character.
        h.textWidth = [](char16_t* t) {
            int32_t n = 0;
            while (t[n]) ++n;
            return n * 10;
        };
        // The hooks in place before are kept and put back in TearDown.
        previous = setHeroWorldHooks(h);
        resetPadBindings();
        std::memset(promptAlpha, 0, sizeof promptAlpha);
        // Each record starts with 10 of 10 hit points and -1 in every equipment slot, weapon set
        // and item type, so no set holds a weapon at the start.
        for (PlayerRecord& r : playerRecords) {
            r = PlayerRecord{};
            r.hitPoints = r.maxHitPoints = 10;
            for (ItemRef& e : r.equipment) e = -1;
            r.weaponSets[0] = r.weaponSets[1] = -1;
            for (InventoryBag& b : r.bags)
                for (ItemInstance& it : b.items) it.type = -1;
        }
    }
    void TearDown() override {
        setHeroWorldHooks(previous);
        CreatureTest::TearDown();
    }
    Player* hero(int index = 0, const Vec3& at = v3(0, 0)) {
        return createPooledObject<Player>(&at, int16_t(0), index);
    }
    Lever* lever(const Vec3& at, const char16_t* text, int usable = 1) {
        return createPooledObject<Lever>(at, std::u16string(text), usable);
    }
    HeroWorldHooks previous{};
};

TEST_F(InteractionTest, TheNearerObjectPromptsAndIsUsed) {
    Player* h = hero();
    Lever* far = lever(v3(40, 0), u"Far");
    Lever* nearer = lever(v3(20, 0), u"Near");
    PadState pad{};
    h->updateInteraction(pad);
    // The lever at 20 wins over the one at 40, and its text follows the glyph with nothing added
    // between.
    EXPECT_EQ(std::u16string(promptText[0]), std::u16string(u"~Near"));
    EXPECT_EQ(promptAlpha[0], 8);
    // Only player 0's action mask is pressed, so the nearer lever is used once by player 0 and
    // activePlayer becomes 0.
    pad.pressed = padActionMasks[0][ActAction];
    h->updateInteraction(pad);
    EXPECT_EQ(nearer->uses, std::vector<int>{0});
    EXPECT_TRUE(far->uses.empty());
    EXPECT_EQ(activePlayer, 0);
    // Twenty-one frames in all at 8 a frame would pass 128 after 16, so the expectation means the
    // fade holds at 128.
    for (int f = 0; f < 20; ++f) h->updateInteraction(PadState{});
    EXPECT_EQ(promptAlpha[0], 128);
}

// The use prompt is the use button's glyph and the object's text, joined as they are: the
// sample's prompt texts bring the blank that parts the button from the words.
TEST_F(InteractionTest, TheSamplePromptsReadButtonBlankWords) {
    Player* h = hero();
    const char* keys[] = {"TalkTo",    "OpenChest", "PickUpGold", "PickUp",           "SaveGame", "OpenDoor",
                          "PullLever", "PushLever", "FlipSwitch", "SearchWeaponRack", "Ignite"};
    // Each lever is placed 2 units nearer than the one before, from 40 down to 20 over the eleven
    // keys.
    float distance = 40;
    for (const char* key : keys) {
        const std::u16string words = testsupport::utf8ToUtf16(testsupport::sampleText(key, ""));
        lever(v3(distance, 0), words.c_str()); // nearer than the one before: its prompt shows
        distance -= 2;
        h->updateInteraction(PadState{});
        const std::u16string prompt = promptText[0];
        ASSERT_GE(prompt.size(), 3u) << key;
        EXPECT_EQ(prompt[0], u'~') << key;
        EXPECT_EQ(prompt[1], u' ') << key << ": the button runs into the words";
        EXPECT_NE(prompt[2], u' ') << key;
    }
}

TEST_F(InteractionTest, EachHeroAsksWithItsOwnPlayer) {
    playerCount = 2;
    Player* first = hero(0, v3(0, 0));
    Player* second = hero(1, v3(500, 0));
    Lever* a = lever(v3(20, 0), u"A");
    Lever* b = lever(v3(520, 0), u"B");
    // Heroes 500 apart each have only their own lever in reach; the second updates first, so the
    // result does not hang on update order.
    second->updateInteraction(PadState{});
    first->updateInteraction(PadState{});
    EXPECT_EQ(a->asked, std::vector<int>{0});
    EXPECT_EQ(b->asked, std::vector<int>{1});
}

TEST_F(InteractionTest, SingleSpaceUsesWithoutPromptAndLongTextsEndInDots) {
    Player* h = hero();
    // A single-space text: pressing action uses it at once, but no prompt is written and the fade
    // stays at 0.
    Lever* quiet = lever(v3(10, 0), u" ");
    PadState pad{};
    pad.pressed = padActionMasks[0][ActAction];
    h->updateInteraction(pad);
    EXPECT_EQ(quiet->uses.size(), 1u);
    EXPECT_EQ(promptText[0][0], 0);
    EXPECT_EQ(promptAlpha[0], 0);
    // Deleted before the long lever is added, so only the long one is in reach.
    delete quiet;
    // 60 characters: 610 wide with the glyph, cut to 55 units ending in "...".
    std::u16string longText(60, u'x');
    lever(v3(10, 0), longText.c_str());
    h->updateInteraction(PadState{});
    const std::u16string shown(promptText[0]);
    // 52 units of glyph and text, then the three dots.
    EXPECT_EQ(shown.size(), 55u);
    EXPECT_EQ(shown.substr(52), u"...");
}

TEST_F(InteractionTest, APromptLongerThanTheBufferIsCutNotOverrun) {
    Player* h = hero();
    playerCount = 2;
    std::u16string huge(300, u'y'); // the object fills its whole 256-unit text
    lever(v3(10, 0), huge.c_str());
    // Lever passes only 255 of the 300 units, and the prompt still ends at the same 55-unit cut as
    // a 60-character text.
    h->updateInteraction(PadState{});
    const std::u16string shown(promptText[0]);
    EXPECT_EQ(shown.size(), 55u);
    EXPECT_EQ(shown.substr(52), u"...");
}

TEST_F(InteractionTest, WeaponSwitchWaitsForTheReadyStateAndSearchesOn) {
    Player* h = hero();
    PlayerRecord& r = playerRecords[0];
    PadState pad{};
    pad.pressed = padActionMasks[0][ActWeapon2];
    h->heroState = HeroSwing;
    // In the swing state the press is only remembered: pending becomes 1 and the set stays 0.
    h->updateWeaponSwitch(pad);
    EXPECT_EQ(r.weaponSwitchPending, 1);
    EXPECT_EQ(r.currentWeaponSet, 0);
    h->heroState = HeroReady;
    // The pending switch is carried out with an empty pad once the hero is ready.
    h->updateWeaponSwitch(PadState{});
    EXPECT_EQ(r.weaponSwitchPending, 0);
    // Neither set holds a weapon: the index still changes.
    EXPECT_EQ(r.currentWeaponSet, 1);
    // Peaceful: nothing.
    worldFlags = kLevelPeaceful;
    h->updateWeaponSwitch(pad);
    EXPECT_EQ(r.currentWeaponSet, 1);
    // Spell bar: held spell-up requests a scroll once the previous one is done.
    PadState held{};
    held.held = padActionMasks[0][ActSpellUp];
    h->updateWeaponSwitch(held);
    EXPECT_EQ(r.spellBarScroll, 1);
    r.spellBarScroll = 0;
    // With magic held as well, spell-up asks for no scroll; worldFlags is still peaceful here.
    held.held |= padActionMasks[0][ActMagic];
    h->updateWeaponSwitch(held);
    EXPECT_EQ(r.spellBarScroll, 0);
}

} // namespace
