// Physics props: the rigid body, hull contacts, settling, landing sounds and picking up.
#include "prop_fixture.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "player/item_prop_hooks.h"
#include "props/item_prop.h"
#include "objects/name_table.h"
#include "player/feats.h"
#include "player/hero_reactions.h"
#include "player/player.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "props/ph_prop.h"
#include "props/rigid_body.h"
#include "props/user_param_prop.h"
#include "render/water.h"
#include "tests/support/fake_world.h"
#include "tests/support/anm_cue_builder.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace testsupport;

namespace {

// Starts from a zeroed instance, so any field the descriptor parser does not set stays zero.
ItemInstance parsed(const char* descriptor) {
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    return item;
}

TEST(RigidBodyTest, QuaternionsTurnIntoRotations) {
    float m[3][3];
    // With z and w both sqrt(0.5) the turn is 2 x acos(sqrt 0.5) = 90 degrees about z; m[1][0] = 1
    // and m[0][1] = -1 show +x going to +y.
    quatToMatrix(Quat{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, m); // a quarter turn about z
    EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(m[1][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2][2], 1.0f, 1e-6f);
    // Not normalised: d = 2 / |q|^2 keeps it a rotation.
    quatToMatrix(Quat{0, 0, 0, 3}, m);
    EXPECT_NEAR(m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6f);
}

TEST(RigidBodyTest, InitGivesTheBoxInertiaAndARandomTurnAboutZ) {
    gameSeed = 7;
    RigidBody b;
    // Mass 2 gives invMass 0.5; each axis takes the two other extents, m (b^2 + c^2) / 12: x uses
    // 4^2 + 6^2 = 52, y uses 2^2 + 6^2 = 40, z uses 2^2 + 4^2 = 20.
    b.init(2.0f, 1.0f, 2.0f, 4.0f, 6.0f);
    EXPECT_EQ(b.invMass, 0.5f);
    EXPECT_NEAR(b.invInertia[0], 12.0f / (52.0f * 2.0f), 1e-6f);
    EXPECT_NEAR(b.invInertia[1], 12.0f / (40.0f * 2.0f), 1e-6f);
    EXPECT_NEAR(b.invInertia[2], 12.0f / (20.0f * 2.0f), 1e-6f);
    EXPECT_EQ(b.orientation.x, 0.0f);
    EXPECT_NEAR(b.rotation[2][2], 1.0f, 1e-6f);
    // A flat box cannot turn about the axis of no extent rather than turning infinitely.
    b.init(1.0f, 1.0f, 0.0f, 0.0f, 5.0f);
    EXPECT_EQ(b.invInertia[2], 0.0f);
}

TEST(RigidBodyTest, AFloorImpulseReversesTheFallWithItsRestitution) {
    RigidBody b;
    gameSeed = 1;
    b.init(1.0f, 1.0f, 8, 8, 8);
    // update derives the rotation and velocities from the state set by init, so applyImpulse sees
    // a current body.
    b.update();
    b.momentum = Vec3{0, 0, -3};
    // Straight under the centre: no turn, the vertical speed flips with 0.4.
    b.applyImpulse(Vec3{0, 0, -4}, Vec3{0, 0, 1}, -0.4f);
    EXPECT_NEAR(b.momentum.z, 1.2f, 1e-5f);
    EXPECT_NEAR(b.angularMomentum.x, 0.0f, 1e-6f);
    // Separating: nothing.
    b.applyImpulse(Vec3{0, 0, -4}, Vec3{0, 0, 1}, -0.4f);
    EXPECT_NEAR(b.momentum.z, 1.2f, 1e-5f);
    // Off centre the impulse also turns the body: the contact point, not the centre, comes
    // back with 0.4 of its speed.
    b.momentum = Vec3{0, 0, -3};
    const Vec3 r{4, 0, -4};
    // For this cube of side 8 and mass 1 the inverse inertia is 12 / 128 = 0.09375 and r x n = (0,
    // -4, 0), which adds 1.5 to the inverse mass of 1; the impulse is (1.2 + 3) / 2.5 = 1.68, and
    // -3 + 1.68 = -1.32.
    b.applyImpulse(Vec3{4, 0, -4}, Vec3{0, 0, 1}, -0.4f);
    EXPECT_NEAR(b.momentum.z, -1.32f, 1e-5f);
    EXPECT_LT(b.angularMomentum.y, 0.0f);
    EXPECT_NEAR(vecCross(b.angularVelocity, r).z + b.invMass * b.momentum.z, 1.2f, 1e-5f);
}

TEST(RigidBodyTest, IntegrationTurnsByTheOldSpinAndScalesTheForces) {
    RigidBody b;
    gameSeed = 3;
    b.init(1.0f, 1.0f, 8, 8, 8);
    b.orientation = Quat{0, 0, 0, 1};
    // Each update recomputes the rotation and angular velocity from what was just set by hand, so
    // the spin set next takes effect only after the second update.
    b.update();
    b.angularMomentum = Vec3{0, 0, 0.5f};
    b.update();
    Vec3 f{0, 0, 1}, t{0, 0, 0};
    // integrate scales the force in place by the step (f.z 1 becomes 2) before adding it to the
    // momentum; the quaternion turns by the angular velocity from the last update and is checked
    // to stay of unit length.
    b.integrate(f, t, 2.0f);
    EXPECT_EQ(f.z, 2.0f);
    EXPECT_EQ(b.momentum.z, 2.0f);
    EXPECT_GT(b.orientation.z, 0.0f); // turned about +z
    EXPECT_NEAR(b.orientation.x * b.orientation.x + b.orientation.y * b.orientation.y +
                    b.orientation.z * b.orientation.z + b.orientation.w * b.orientation.w,
                1.0f, 1e-5f);
}

class PhPropTest : public PropTest {
protected:
    // Every test starts with one player with cleared records, an empty reaction log and the dagger
    // flag down, a rock model with a hull table and a flat one without, the club's equipment
    // model, and a loaded world with a floor.
    void SetUp() override {
        PropTest::SetUp();
        computeItemTypeValues();
        initFeatTable();
        // playerRecords is zeroed as a whole; hero() below then marks its slots empty with -1,
        // which zero does not mean.
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        heroReactionLog = HeroReactionLog{0, -1, -1, {}};
        daggerPickupAnnounced = 0;
        writeModels({{"rock.vif", threeParts().build()},
                     {"flat.vif", threeParts().hull(false).build()}});
        LumpBuilder equipment;
        equipment.add("club1.vif", VifBuilder().cubePart(-6, 6).build());
        writeLump("equipmnt.lmp", equipment);
        floor(0, 0, 400, 400, 0);
        ASSERT_TRUE(loadWorld());
    }
    // Three stacked boxes: the base cube from -6 to 6, a second part from z 6 to 14 and a third
    // from 14 to 20.
    static VifBuilder threeParts() {
        VifBuilder b;
        b.cubePart(-6, 6).part({{-6, -6, 6}, {6, 6, 14}, 1}).part({{-3, -3, 14}, {3, 3, 20}, 2});
        return b;
    }
    // Falls back to the rock model, so a test picks the hull-less one only by naming it.
    PhProp* drop(const Vec3& at, uint64_t mask, int32_t creation, const ItemInstance* item = nullptr,
                 const char* model = "rock.vif") {
        return createPooledObject<PhProp>(&at, "props.lmp", model, "rock.tex", mask, creation, item);
    }
    // Slots are marked empty with -1; the carried weight starts at 0 so maxWeight alone decides
    // what fits.
    PlayerRecord& hero(int heroClass, float maxWeight) {
        PlayerRecord& r = playerRecords[0];
        r.heroClass = r.progressionClass = heroClass;
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.maxWeight = maxWeight;
        r.carriedWeight = 0;
        r.hitPoints = r.maxHitPoints = 20; // a living hero: the dead make no reaction
        return r;
    }
};

TEST_F(PhPropTest, AllOnesMasksStayWithinTheModelsParts) {
    PhProp* p = drop(v3(100, 100, 50), ~uint64_t(0), 0);
    // With every mask bit set the three-part rock yields part 2; mainPartOf gives 0 for bit 0
    // alone and -1 for a mask that selects no part the model has, such as bit 40 or none.
    EXPECT_EQ(p->mainPart, 2);
    EXPECT_EQ(PhProp::mainPartOf(p->modelHeader(), 0x1), 0);
    EXPECT_EQ(PhProp::mainPartOf(p->modelHeader(), uint64_t(1) << 40), -1);
    EXPECT_EQ(PhProp::mainPartOf(p->modelHeader(), 0), -1);
    // A falling prop carries NotSaved; the resting prop that replaces it does not (see the
    // settling test).
    EXPECT_NE(p->flags & NotSaved, 0u);
    runFrames(5); // contacts over three parts only (ASan watches the reads)
}

TEST_F(PhPropTest, WithoutAHullTableThePartBoxCornersStandIn) {
    PhProp* p = drop(v3(100, 100, 50), 0x1, 0, nullptr, "flat.vif");
    Vec3 q;
    // Without a hull table hullPoint answers from the part's box: corner 7 lies at the box's +6
    // sides in x and z, corner 0 at -6 in y, and a part the model lacks (3) fails.
    ASSERT_TRUE(p->hullPoint(0, 7, &q));
    EXPECT_EQ(q.x, 6.0f);
    EXPECT_EQ(q.z, 6.0f);
    ASSERT_TRUE(p->hullPoint(0, 0, &q));
    EXPECT_EQ(q.y, -6.0f);
    EXPECT_FALSE(p->hullPoint(3, 0, &q));
    // It still lands and comes to rest on the floor rather than falling through.
    runFrames(402);
    std::vector<Prop*> rest = objectsOf<Prop>();
    ASSERT_EQ(rest.size(), 1u);
    // After 402 updates the physics prop has been replaced by a plain Prop resting between the
    // floor and its own height.
    EXPECT_EQ(dynamic_cast<PhProp*>(rest[0]), nullptr);
    EXPECT_GT(rest[0]->position.z, -1.0f);
    EXPECT_LT(rest[0]->position.z, 20.0f);
}

TEST_F(PhPropTest, ADroppedPropSettlesIntoARestingPropByUpdate402) {
    PhProp* p = drop(v3(100, 100, 60), 0x7, 0);
    EXPECT_TRUE(isScheduled(p));
    bool bounced = false;
    float lowest = 1e9f;
    // The loop stops early once settling has removed the PhProp, because p then points at a
    // deleted object.
    for (int i = 0; i < 401 && !objectsOf<PhProp>().empty(); ++i) {
        runFrames(1);
        if (!objectsOf<PhProp>().empty()) {
            // p is read only after checking that a PhProp still exists, for the same reason.
            lowest = std::min(lowest, p->body.centre.z);
            bounced = bounced || p->touching;
        }
    }
    if (!objectsOf<PhProp>().empty()) runFrames(1); // the 402nd update settles at the latest
    EXPECT_TRUE(objectsOf<PhProp>().empty());
    EXPECT_TRUE(bounced);
    EXPECT_GT(lowest, -8.0f);
    std::vector<Prop*> rest = objectsOf<Prop>();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_NE(rest[0]->propFlags & PropFlag::AtRest, 0);
    // The resting prop keeps the dropped prop's part mask and model, leaves the schedule and loses
    // NotSaved.
    EXPECT_EQ(rest[0]->partMask, 0x7u);
    EXPECT_STREQ(rest[0]->modelName, "rock.vif");
    EXPECT_FALSE(isScheduled(rest[0]));
    EXPECT_EQ(rest[0]->flags & NotSaved, 0u);
}

TEST_F(PhPropTest, APropSettlesAfterItsCountdownAndByTheLimit) {
    PhProp* p = drop(v3(100, 100, 8), 0x1, 0);
    int updates = 0;
    while (!objectsOf<PhProp>().empty() && updates < 500) {
        runFrames(1);
        ++updates;
    }
    (void)p;
    // The countdown of 180 must run out first; a box rocking on its corners (each frame's
    // gravity taken by one corner after another) is settled by the limit at the latest.
    EXPECT_GE(updates, 181);
    EXPECT_LE(updates, 402);
}

TEST_F(PhPropTest, AnItemSettlesIntoAnItemProp) {
    const ItemInstance club = parsed("club");
    drop(v3(100, 100, 30), 0x1, PropCreate::Toss, &club);
    runFrames(402);
    EXPECT_TRUE(objectsOf<PhProp>().empty());
    std::vector<ItemProp*> items = objectsOf<ItemProp>();
    ASSERT_EQ(items.size(), 1u);
    // An item settles into an ItemProp drawn from the equipment lump with its own model,
    // club1.vif, and all parts shown, whatever the PhProp was made with.
    EXPECT_EQ(items[0]->item.type, club.type);
    EXPECT_STREQ(items[0]->lumpName, "equipmnt.lmp");
    EXPECT_STREQ(items[0]->modelName, "club1.vif");
    EXPECT_EQ(items[0]->partMask, ~uint64_t(0));
    EXPECT_EQ(items[0]->flags & (InPropGrid | Transient), 0u);
    EXPECT_EQ(items[0]->flags & (Leftover | Usable), Leftover | Usable);
}

TEST_F(PhPropTest, CreationFlagsSetRestitutionSpinAndTurning) {
    PhProp* soft = drop(v3(100, 100, 30), 0x1, PhCreate::SoftBounce);
    // SoftBounce gives a restitution of -0.1 against the default -0.4; the minus sign reverses the
    // speed along the normal, as in applyImpulse above.
    EXPECT_EQ(soft->restitution, -0.1f);
    PhProp* hard = drop(v3(100, 100, 30), 0x1, 0);
    EXPECT_EQ(hard->restitution, -0.4f);
    EXPECT_LE(std::fabs(hard->body.angularMomentum.x), 2.0f);
    PhProp* fixed = drop(v3(100, 100, 30), 0x1, PhCreate::NoTurn);
    EXPECT_EQ(fixed->body.invInertia[0], 0.0f);
    ItemInstance noTurn = parsed("club");
    // Modifier bit 30 on an item stops the turn about z (invInertia[2] becomes 0), as NoTurn stops
    // it about x.
    noTurn.modifiers |= uint64_t(1) << 30;
    PhProp* item = drop(v3(100, 100, 30), 0x1, 0, &noTurn);
    EXPECT_EQ(item->body.invInertia[2], 0.0f);
    EXPECT_NE(item->flags & Usable, 0u);
    EXPECT_EQ(item->flags & InPropGrid, 0u);
    // The zero transform of the main constructor reads as half a turn about x.
    EXPECT_NEAR(std::fabs(hard->body.orientation.x), 1.0f, 1e-6f);
    int wide = 0;
    // The test only asks that one of 20 WideSpin drops exceeds the default bound of 2; each prop
    // is deleted at once so the pool does not fill.
    for (int i = 0; i < 20; ++i) {
        PhProp* p = drop(v3(100, 100, 30), 0x1, PhCreate::WideSpin);
        wide += std::fabs(p->body.angularMomentum.x) > 2.0f;
        delete p;
    }
    EXPECT_GT(wide, 0);
}

TEST_F(PhPropTest, LandingSoundsFollowTheMaterial) {
    const ItemInstance club = parsed("club");     // weapons bag, wood
    const ItemInstance dagger = parsed("dagger"); // weapons bag, metal
    struct Case {
        const ItemInstance* item;
        uint64_t modifiers; // replaces the item's bits when non-zero
        int32_t creation;
        const char* sound;
    } cases[] = {
        {nullptr, 0, 0, nullptr},
        {nullptr, 0, PropCreate::WoodLanding | PropCreate::MetalLanding, "game_drop_wd.anm"},
        {nullptr, 0, PropCreate::MetalLanding, "game_drop_mtl.anm"},
        {&club, 0, 0, "game_drop_wdwpn.anm"},
        {&dagger, 0, 0, "game_drop_mtlwpn.anm"},
        {&dagger, ItemMod::GlassSound, 0, nullptr}, // weapons test wood and metal only
    };
    for (const Case& c : cases) {
        ItemInstance item = c.item ? *c.item : ItemInstance{};
        // A zero here keeps the bits parsed from the descriptor.
        if (c.modifiers) item.modifiers = c.modifiers;
        PhProp* p = drop(v3(100, 100, 30), 0x1, c.creation, c.item ? &item : nullptr);
        const char* name = p->landingSoundName();
        EXPECT_STREQ(name ? name : "(none)", c.sound ? c.sound : "(none)");
        delete p;
    }
    // Other items by the first matching bit in the table's column order.
    ItemInstance ring = parsed("ring");
    // Runs only when a ring type exists outside the weapons bag and is not a shield, since weapons
    // consult only wood and metal.
    if (itemTypeOf(&ring) && itemTypeOf(&ring)->bag != BagWeapons && itemTypeOf(&ring)->kind != KindShield) {
        // With both bits set the stone sound wins, showing the table's column order rather than
        // bit value decides.
        ring.modifiers = ItemMod::RingSound | ItemMod::StoneSound;
        PhProp* p = drop(v3(100, 100, 30), 0x1, 0, &ring);
        EXPECT_STREQ(p->landingSoundName(), "game_drop_ston.anm");
        ring.modifiers = ItemMod::GemSound;
        // The prop's item is replaced in place, so the sound is looked up afresh on every call.
        p->item = ring;
        EXPECT_STREQ(p->landingSoundName(), "game_drop_gem.anm");
    }
}

TEST_F(PhPropTest, PickUpSoundsByFirstMatchingBit) {
    struct Case {
        uint64_t bits;
        const char* sound;
    } cases[] = {
        {ItemMod::WoodSound | ItemMod::Metal, "game_pu_wd.anm"},
        {ItemMod::LeatherSound, "game_pu_cloth.anm"},
        {ItemMod::NecklaceSound, "game_equip_ncklace.anm"},
        {0, "game_drop_gem.anm"},
    };
    for (const Case& c : cases) {
        ItemInstance item{};
        item.modifiers = c.bits;
        EXPECT_STREQ(pickUpSoundName(item), c.sound);
    }
}

// The hero class whose feat table has the arcane quiver.
int quiverClass() {
    // Each try writes the class into player 0, so afterwards player 0 holds the class found, or
    // the last one tried when -1 comes back.
    for (int c = 0; c < kHeroClasses; ++c) {
        playerRecords[0].heroClass = playerRecords[0].progressionClass = c;
        if (featRowOf(0, Feat::ArcaneQuiver) >= 0) return c;
    }
    return -1;
}

TEST_F(PhPropTest, AQuiverWeighsHalfWithTheArcaneQuiver) {
    const int cls = quiverClass();
    ASSERT_GE(cls, 0);
    const ItemInstance arrows = parsed("arrows"); // 20 x 0.1875 = 3.75
    ASSERT_EQ(itemTypeOf(&arrows)->kind, KindQuiver);
    hero(cls, 2.0f);
    // 20 arrows at 0.1875 weigh 3.75, over the limit of 2: refused, with one reaction of event 0.
    EXPECT_EQ(pickUpItem(0, &arrows), 0);
    EXPECT_EQ(heroReactionLog.count, 1);
    EXPECT_EQ(heroReactionLog.event, 0);
    raiseFeatLevel(0, Feat::ArcaneQuiver, 1);
    // The feat halves the quiver to 1.875, which fits under 2, and the arrows land in exactly one
    // bag.
    EXPECT_EQ(pickUpItem(0, &arrows), 1);
    EXPECT_EQ(playerRecords[0].bags[BagWeapons].count + playerRecords[0].bags[BagArmor].count +
                  playerRecords[0].bags[BagMagic].count,
              1);
}

TEST_F(PhPropTest, TooHeavyRefusesAndThePropStays) {
    hero(0, 1.0f);
    const ItemInstance club = parsed("club"); // weight 3
    PhProp* p = drop(v3(100, 100, 30), 0x1, 0, &club);
    // The free block counts must not change across a refused pickup, so nothing is allocated for
    // it.
    const int freeBefore = freeBlockCount(0) + freeBlockCount(1);
    p->interact(0);
    EXPECT_EQ(heroReactionLog.count, 1);
    EXPECT_EQ(objectsOf<PhProp>().size(), 1u);
    EXPECT_EQ(freeBlockCount(0) + freeBlockCount(1), freeBefore);
    // Raising the limit above the club's weight 3 lets the same prop be taken; it is removed and
    // the club goes to the weapons bag.
    playerRecords[0].maxWeight = 10.0f;
    p->interact(0);
    EXPECT_TRUE(objectsOf<PhProp>().empty());
    EXPECT_EQ(playerRecords[0].bags[BagWeapons].count, 1);
}

class Notified : public GameObject {
public:
    explicit Notified(const Vec3& p) : GameObject(&p, nullptr, nullptr) {}
    // Counts each trigger from the "gotItemNotify" name.
    void trigger(int on) override { ++count; }
    int count = 0;
};

TEST_F(PhPropTest, OnlyTheFirstDaggerOfAGameNotifiesTheLevel) {
    hero(0, 100.0f);
    Notified* watcher = createPooledObject<Notified>(v3(0, 0));
    ASSERT_TRUE(registerName("gotItemNotify", watcher));
    const ItemInstance dagger = parsed("dagger");
    const ItemInstance club = parsed("club");
    EXPECT_EQ(pickUpItem(0, &dagger), 1);
    EXPECT_EQ(watcher->count, 1);
    // A second dagger stays silent while the flag is up; every club pickup notifies, so two clubs
    // take the count from 1 to 3.
    EXPECT_EQ(pickUpItem(0, &dagger), 1);
    EXPECT_EQ(watcher->count, 1);
    EXPECT_EQ(pickUpItem(0, &club), 1);
    EXPECT_EQ(pickUpItem(0, &club), 1);
    EXPECT_EQ(watcher->count, 3);
    // Leaving the game clears the flag: the next game's first dagger tells again.
    daggerPickupAnnounced = 0;
    EXPECT_EQ(pickUpItem(0, &dagger), 1);
    EXPECT_EQ(watcher->count, 4);
}

// Deletes the object it names when told.
class Deleting : public GameObject {
public:
    explicit Deleting(const Vec3& p) : GameObject(&p, nullptr, nullptr) {}
    void trigger(int) override {
        // The ObjectRef turns null once its object is gone, so a second trigger deletes nothing.
        if (GameObject* v = victim.get()) delete v;
    }
    ObjectRef victim;
};

TEST_F(PhPropTest, AWeaponNoticeThatDeletesThePropStillGivesTheItemOnce) {
    hero(0, 100.0f);
    Deleting* watcher = createPooledObject<Deleting>(v3(0, 0));
    ASSERT_TRUE(registerName("gotItemNotify", watcher));
    const ItemInstance club = parsed("club");
    const Vec3 at = v3(120, 100, 30);
    GameObject* props[] = {drop(v3(100, 100, 30), 0x1, 0, &club),
                           createPooledObject<ItemProp>(&at, club)};
    for (GameObject* p : props) {
        ASSERT_NE(p, nullptr);
        // The watcher deletes the very prop being picked up, during its own interact.
        watcher->victim.set(p);
        p->interact(0);
        EXPECT_EQ(watcher->victim.get(), nullptr) << "deleted by the notice";
    }
    EXPECT_TRUE(objectsOf<PhProp>().empty());
    EXPECT_TRUE(objectsOf<ItemProp>().empty());
    const InventoryBag& bag = playerRecords[0].bags[BagWeapons];
    // Each of the two props, PhProp and ItemProp, still gives one club despite being deleted
    // mid-pickup.
    ASSERT_EQ(bag.count, 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bag.items[i].type, club.type) << i;
}

TEST_F(PhPropTest, ThePromptOffersThePickUpWithTheCount) {
    ItemInstance arrows = parsed("arrows");
    arrows.count = 12;
    PhProp* p = drop(v3(100, 100, 30), 0x1, 0, &arrows);
    uint16_t text[kInteractPromptUnits] = {'>', 0};
    gameTick = 9;
    // The prompt is appended after the '>' already in the buffer, the count follows the name, and
    // the tick of the prompt is kept.
    EXPECT_EQ(p->interactPrompt(text, 0), 1);
    EXPECT_EQ(p->lastPromptTick, 9);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u">NF:PickUp NF:arrows_name x 12") << "the name from its text key";
}

TEST_F(PhPropTest, APieceFliesOffItsBoneTurnedByTheHeading) {
    LumpBuilder parts;
    parts.add("arm.vif", VifBuilder().part({{8, -2, -2}, {12, 2, 2}, 3}).build());
    writeLump("gore.lmp", parts);
    const VifHeader posed = requireModelEntry("gore.lmp", "arm.vif");
    PhProp* p = PhProp::spawnAtBone(v3(100, 100, 40), 0, posed, nullptr, "gore.lmp", "arm.vif",
                                    "arm.tex", 0x1, PropCreate::Toss);
    ASSERT_NE(p, nullptr);
    // Centred on its box (10, 0, 0), then turned by heading 0: rows (0, 1, 0), (-1, 0, 0).
    EXPECT_NEAR(p->position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p->position.y, 110.0f, 1e-4f);
    EXPECT_NEAR(p->position.z, 40.0f, 1e-4f);
    // The body's centre and the prop's position coincide, so the physics starts from the box
    // centre.
    EXPECT_EQ(p->body.centre.y, p->position.y);
    EXPECT_EQ(p->mainPart, 0);
    // A flying piece is both a leftover and not saved.
    EXPECT_EQ(p->flags & (Leftover | NotSaved), Leftover | NotSaved);
}

TEST_F(PhPropTest, APieceFliesOffItsBoneInThePose) {
    initAnimationPools();
    frameCounter = 100;
    LumpBuilder parts;
    parts.add("arm.vif", VifBuilder().part({{8, -2, -2}, {12, 2, 2}, 3}).build());
    writeLump("gore.lmp", parts);
    // Bone 3 stands 20 units up in the posed object's pose.
    testsupport::AnmCueDesc desc;
    desc.bones.resize(4);
    desc.bones[3].position = {0, 0, 1280};
    std::vector<uint8_t> clip = testsupport::buildAnmCue(desc);
    // The cue is fixed up in place before it is pushed onto the stack.
    fixUpAnimation(clip.data(), clip.size());
    AnimChannelStack stack(8);
    pushAnimationInstant(stack, clip.data(), 0);
    const VifHeader posed = requireModelEntry("gore.lmp", "arm.vif");
    PhProp* p = PhProp::spawnAtBone(v3(100, 100, 40), 0, posed, &stack, "gore.lmp", "arm.vif",
                                    "arm.tex", 0x1, PropCreate::Toss);
    ASSERT_NE(p, nullptr);
    // (10, 0, 0) from the origin, moved by the bone, then turned by heading 0.
    EXPECT_NEAR(p->position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p->position.y, 110.0f, 1e-4f);
    // The bone lifts the piece 20, so z is 40 + 20 = 60, while x and y match the unposed case.
    EXPECT_NEAR(p->position.z, 60.0f, 1e-4f);
    // Spawning evaluates the stack's pose and stamps it with the current frame, 100.
    ASSERT_NE(stack.pose, nullptr); // evaluated for the piece and marked used
    EXPECT_EQ(stack.pose->lastUsedFrame, 100);
    frameCounter = 0;
}

TEST_F(PhPropTest, WaterSplashesOnceAndSilencesTheLanding) {
    addWater();
    PhProp* p = drop(v3(100, 100, 40), 0x1, PropCreate::WoodLanding);
    int frames = 0;
    // The loop stops on the first frame the prop has splashed, leaving frames as the count used.
    for (; frames < 40 && !p->splashed; ++frames) runFrames(1);
    ASSERT_EQ(p->splashed, 1);
    const int64_t pushed = waterVelocitySum();
    EXPECT_GT(pushed, 0) << "the splash pushed the water";
    // The remaining frames make up 40 in all; an unchanged water sum shows no second splash pushed
    // the water.
    runFrames(40 - frames);
    EXPECT_EQ(waterVelocitySum(), pushed) << "once";
}

} // namespace
