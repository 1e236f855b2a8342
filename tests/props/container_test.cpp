// Containers: pushing friction, the powder keg's fuse, chains of kegs, breaking with and without
// loot, saved state and the damaged states it refuses.
#include "prop_fixture.h"

#include "audio/sound_effects.h"
#include "render/view.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "props/container.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "tests/support/anm_cue_builder.h"

#include <cstring>
#include <string>

using namespace testsupport;

namespace {

// Writes two lumps: a crate with a three-part debris model, and a keg with a one-part debris
// model. Then it lays a floor and loads the world.
class ContainerTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        computeItemTypeValues();
        initFeatTable();
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        std::strcpy(currentLevelName, "crypt");
        LumpBuilder crates;
        crates.add("cratea.vif", VifBuilder().cubePart(-16, 16).build());
        // Three debris parts, of which TutorBreaks expects two debris props per break.
        crates.add("cratea_explode.vif", VifBuilder()
                                             .cubePart(-4, 4)
                                             .part({{-6, -6, 6}, {6, 6, 14}, 1})
                                             .part({{-3, -3, 14}, {3, 3, 20}, 2})
                                             .build());
        writeLump("cratea.lmp", crates);
        LumpBuilder kegs;
        kegs.add("powderkeg.vif", VifBuilder().cubePart(-10, 10).build());
        kegs.add("powderkeg_explode.vif", VifBuilder().cubePart(-4, 4).build());
        writeLump("powderk.lmp", kegs);
        floor(-1000, -1000, 1000, 1000, 0);
        ASSERT_TRUE(loadWorld());
    }
    void TearDown() override {
        std::strcpy(currentLevelName, "");
        cameraShake = 0; // the explosions' shake would move later views
        PropTest::TearDown();
    }
    // Created with null params, so each object gets only its class row's defaults.
    Container* make(const char* name, const Vec3& at) {
        return static_cast<Container*>(createObjectByClass(name, at, 0, nullptr));
    }
    // Pointer comparison only, so asking about an exploded or removed container is allowed.
    static bool alive(const Container* c) {
        for (Container* o : objectsOf<Container>())
            if (o == c) return true;
        return false;
    }
};

// Each class name gives fixed sizes, a kind bit set and a debris model name. HasTop is set on
// every row. Usable is set exactly when the kind carries the PowderKeg bit, so only kegs can be
// lit.
TEST_F(ContainerTest, NamedRowsCarryTheirSizesAndKinds) {
    struct Row {
        const char* name;
        float radius, height;
        uint32_t kind;
        const char* broken;
    };
    // UrnGold has kind 0 and no debris model.
    const Row rows[] = {
        {"Stonejar2", 17, 37, 0x49, "stonejar2_explode.vif"},
        {"Crate", 16, 20, 0x81, "cratea_explode.vif"},
        {"PowderKeg", 11, 29, 0x5, "powderkeg_explode.vif"},
        {"OnyxPalletLeaned", 20, 20, 0xA9, "onyx_pallet_leaned_explode.vif"},
        {"Basket", 16, 42, 0x301, "lrg_basketa_explode.vif"},
        {"IceCrate", 20, 20, 0x481, "ice_crate_explode.vif"},
        {"UrnGold", 20, 36, 0, nullptr},
    };
    for (const Row& r : rows) {
        Container* c = make(r.name, v3(0, 0, 0));
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->radius, r.radius) << r.name;
        EXPECT_EQ(c->height, r.height) << r.name;
        EXPECT_EQ(c->kind, r.kind) << r.name;
        if (r.broken)
            EXPECT_STREQ(c->brokenModel, r.broken) << r.name;
        else
            EXPECT_EQ(c->brokenModel, nullptr) << r.name;
        EXPECT_TRUE(c->flags & HasTop);
        EXPECT_EQ((c->flags & Usable) != 0, (r.kind & ContainerKind::PowderKeg) != 0) << r.name;
        delete c;
    }
    const char* const named[] = {"OnyxPotA", "OnyxPotB", "OnyxPotC", "OnyxPotD", "OnyxPalletEmpty", "OnyxPalletLeaned", "OnyxCrateLarge", "OnyxCrateSmall", "OnyxBarrel", "Barrel", "SnowBarrel", "Basket", "IceBarrel", "IceCrate", "SnowCrate", "HRBarrel", "PowderKeg", "PowderKegSnow", "PotA1", "PotA2", "PotB1", "PotB2", "PotC", "Crate", "HRCratea", "HRCrateb", "Stonejar", "Stonejar2", "UrnBronze", "UrnSilver", "UrnGold"};
    // The count is checked so an edit to the list is seen. Every name must create an object.
    EXPECT_EQ(sizeof named / sizeof named[0], 31u);
    for (const char* name : named) {
        Container* c = make(name, v3(0, 0, 0));
        ASSERT_NE(c, nullptr) << name;
        delete c;
    }
}

// Each frame multiplies the push by 0.86. Scheduling ends when its square falls below 0.01: 10 *
// 0.86^30 ≈ 0.108 is still scheduled, and 0.86^31 gives ≈ 0.093, which stops at frame index 30.
TEST_F(ContainerTest, APushedCrateKeepsEightySixPercentAndRestsBelowAHundredth) {
    Container* c = make("Crate", v3(0, 0, 0));
    c->pushVelocity[0] = 10.0f;
    // Puts the crate on the frame schedule so its push velocity is stepped at all.
    scheduleEveryFrame(c);
    float expected = 10.0f;
    for (int frame = 0; frame < 200; ++frame) {
        runFrames(1);
        expected *= 0.86f;
        EXPECT_NEAR(c->pushVelocity[0], expected, 1e-4f);
        if (expected * expected < 0.01f) {
            EXPECT_FALSE(isScheduled(c)) << frame;
            break;
        }
        EXPECT_TRUE(isScheduled(c)) << frame;
    }
    EXPECT_GT(c->position.x, 0.5f); // moved by the push, in units per second
}

// Lighting sets the fuse to kKegFuseFrames and takes away Usable. After 179 frames the keg is in
// state 2 with no shake. Frame 180 moves it to state 1 and shakes the camera, and frame 181
// removes it.
TEST_F(ContainerTest, ALitKegShakesAtOneEightyAndExplodesAtOneEightyOne) {
    Container* keg = make("PowderKeg", v3(0, 0, 0));
    uint16_t prompt[kInteractPromptUnits] = {};
    EXPECT_EQ(keg->interactPrompt(prompt, 0), 1);
    keg->interact(0);
    EXPECT_FALSE(keg->flags & Usable);
    EXPECT_EQ(keg->fuse, kKegFuseFrames);
    // Cleared so any shake from before cannot pass the check at frame 179.
    cameraShake = 0;
    runFrames(179);
    ASSERT_TRUE(alive(keg));
    EXPECT_EQ(keg->state, 2);
    EXPECT_EQ(cameraShake, 0.0f);
    runFrames(1);
    ASSERT_TRUE(alive(keg));
    EXPECT_EQ(keg->state, 1);
    EXPECT_GT(cameraShake, 0.0f);
    runFrames(1);
    EXPECT_FALSE(alive(keg));
}

// The effects started from "fx.lmp" entries, by entry name.
std::vector<std::string> playingCues(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const EffectSlot& s : effectSlots) {
        if (s.stack.count == 0) continue;
        for (const std::string& n : names)
            if (requireLumpEntry("fx.lmp", n.c_str()) == s.stack.channels[0].clip) out.push_back(n);
    }
    return out;
}

// Cues 400 frames long cannot end by themselves within the 181 frames. endAllEffects empties the
// slots before and after, so no earlier test's cue is counted.
TEST_F(ContainerTest, TheFuseCueStartsAtTheFirstUpdateAndStopsAtTheExplosion) {
    const std::vector<std::string> cues = {"expl_keg_lightfuse.anm", "expl_keg1.anm",
                                           "expl_keg2.anm", "expl_keg3.anm"};
    LumpBuilder fx;
    for (const std::string& cue : cues) {
        AnmCueDesc long_;
        long_.length = 400;
        fx.add(cue, buildAnmCue(long_));
    }
    writeLump("fx.lmp", fx);
    endAllEffects();
    Container* keg = make("PowderKeg", v3(0, 0, 0));
    keg->interact(0);
    // Lighting alone plays nothing; the fuse cue and fuseSound start at the keg's first update.
    EXPECT_TRUE(playingCues(cues).empty());
    runFrames(1);
    EXPECT_EQ(playingCues(cues), std::vector<std::string>{"expl_keg_lightfuse.anm"});
    EXPECT_GE(keg->fuseSound, 0);
    runFrames(180);
    EXPECT_FALSE(alive(keg));
    const std::vector<std::string> after = playingCues(cues);
    ASSERT_EQ(after.size(), 1u);
    // At the explosion the fuse cue is stopped, and exactly one explosion cue is playing.
    EXPECT_NE(after[0], "expl_keg_lightfuse.anm");
    endAllEffects();
}

// Damage to a lit keg sets state 1 with fuse 0, so its next update explodes it instead of waiting
// out the fuse.
TEST_F(ContainerTest, AHitLitKegExplodesAtItsNextUpdate) {
    Container* keg = make("PowderKeg", v3(0, 0, 0));
    keg->interact(0);
    runFrames(20);
    keg->takeDamage(0, nullptr, 0);
    EXPECT_EQ(keg->state, 1);
    EXPECT_EQ(keg->fuse, 0);
    runFrames(1);
    EXPECT_FALSE(alive(keg));
}

// A neighbour 30 units away is lit by the blast with fuse 7. It survives 7 more frames and is gone
// after the 8th.
TEST_F(ContainerTest, AnExplosionLightsTheNeighbourWithASevenFrameFuse) {
    Container* first = make("PowderKeg", v3(0, 0, 0));
    Container* second = make("PowderKeg", v3(30, 0, 0));
    first->takeDamage(0, nullptr, 0);
    runFrames(1);
    EXPECT_FALSE(alive(first));
    ASSERT_TRUE(alive(second));
    EXPECT_EQ(second->state, 1);
    EXPECT_EQ(second->fuse, 7);
    runFrames(7);
    ASSERT_TRUE(alive(second));
    runFrames(1);
    EXPECT_FALSE(alive(second));
}

// Seeds 1 to 59, scaled by 7919, break one crate each. Gold objects and PhProps with an item count
// as loot, and PhProps without one as debris. Every object is deleted between seeds so counts do
// not carry over.
TEST_F(ContainerTest, TutorBreaksWithoutLootAndDebrisTakesEverySecondPart) {
    for (const char* level : {"tutor", "crypt"}) {
        std::strcpy(currentLevelName, level);
        int loot = 0, debris = 0;
        for (uint32_t seed = 1; seed < 60; ++seed) {
            gameSeed = seed * 7919u;
            Container* c = make("Crate", v3(0, 0, 0));
            c->takeDamage(0, nullptr, 0);
            runFrames(1);
            EXPECT_FALSE(alive(c));
            loot += int(objectsOf<Gold>().size());
            for (PhProp* p : objectsOf<PhProp>()) {
                if (p->hasItem)
                    ++loot;
                else
                    ++debris;
            }
            for (GameObject* o : objectsOf<GameObject>()) delete o;
        }
        // Two debris props per break on both levels. Only loot depends on the level.
        EXPECT_EQ(debris, 59 * 2) << level; // parts 0 and 2 of three
        if (std::strcmp(level, "tutor") == 0)
            EXPECT_EQ(loot, 0);
        else
            EXPECT_GT(loot, 0);
    }
}

// Built directly with radius and height 0, which no class row gives. Breaking it still removes it
// by the next frame.
TEST_F(ContainerTest, AZeroSizedContainerBreaksCleanly) {
    const Vec3 origin = v3(0, 0, 0);
    Container* c = createPooledObject<Container>(&origin, 0,
                                                 "cratea.lmp", "cratea.vif", "cratea.tex",
                                                 "cratea_explode.vif", "cratea.tex", 0.0f, 0.0f,
                                                 ContainerKind::Breakable, nullptr);
    c->takeDamage(0, nullptr, 0);
    runFrames(1);
    EXPECT_FALSE(alive(c));
}

// The state stores radius and height as little-endian int16 at bytes 20 and 22, and the kind at
// byte 24.
TEST_F(ContainerTest, TheStateRoundTripsAndDamagedStatesRemoveTheObject) {
    Container* c = make("Crate", v3(5, 6, 0));
    uint8_t bytes[kContainerStateSize];
    EXPECT_EQ(c->saveState(bytes), kContainerStateSize);
    // No string area open: the names are -1 and the sizes and kind travel as they are.
    EXPECT_EQ(int16_t(bytes[20] | (bytes[21] << 8)), 16);
    EXPECT_EQ(int16_t(bytes[22] | (bytes[23] << 8)), 20);
    EXPECT_EQ(bytes[24], 0x81);
    // A breakable kind without a debris model is damaged, and so is a short state.
    const size_t before = objectsOf<Container>().size();
    // The saved names are -1, so a restored "Container" gets no debris model. With the breakable
    // kind 0x81 that state is refused and the object removed, as is the one-byte-short state,
    // which brings the count back to before.
    Container* bare = make("Container", v3(0, 0, 0));
    bare->restoreState(bytes, sizeof bytes);
    Container* shortState = make("Container", v3(0, 0, 0));
    shortState->restoreState(bytes, sizeof bytes - 1);
    runFrames(1);
    EXPECT_EQ(objectsOf<Container>().size(), before);
    // An urn's state (no debris model, kind 0) is whole.
    bytes[24] = 0;
    Container* urn = make("Container", v3(0, 0, 0));
    EXPECT_EQ(urn->restoreState(bytes, sizeof bytes), kContainerStateSize);
    runFrames(1);
    EXPECT_TRUE(alive(urn));
    EXPECT_EQ(urn->radius, 16.0f);
    EXPECT_EQ(urn->height, 20.0f);
}

} // namespace
