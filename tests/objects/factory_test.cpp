// The level object factory: the "class " rule, "Zap", exact names, full pools and the game's
// rows.
#include "object_fixture.h"

#include "creatures/eldrith.h"
#include "objects/object_factory.h"

#include <cstdlib>
#include <set>

namespace {

// Every name the level data may use.
const char* const kLevelClassNames[] = {
    "charAmbient_Light", "charDirectional_Light", "charDirectional_LightD", "Player1",
    "Bartender", "ShopKeep", "Ethon", "Fayed", "Davur", "Raroriv", "Drunk", "Lecher", "Uncle",
    "CaravanGuard", "Hoochie", "Peyton", "Didazuz", "Brogan", "Torrgeir", "Kolgrim", "DeadDwarf",
    "Thief1", "Thief2", "Thief3", "NPCGuard1", "NPCGuard2", "Vavidiv", "Keledon", "Torch",
    "Campfire", "Firepot", "Firepot2", "OilLamp", "Candle", "Candle2", "Candle3", "Lantern",
    "Lamp", "SignalFire", "WaterSpout", "Steam", "MissileTrap", "fireballShooter", "arrowShooter",
    "Shooter", "Ice", "WaterStair", "Blocker", "DoorSwing", "DoorSecret", "VineDoor", "Switch",
    "FloorSwitch", "FallPlatform", "FallPlatformMaze", "RollDoor", "Lever", "WeaponRack",
    "CryptPall", "ForceField", "SaveCrystal", "Watcher", "Counter", "Timer", "PokeReflector",
    "InitScriptLauncher", "Trigger", "TriggerParams", "PushTrigger", "UserParamProp", "Prop",
    "ItemProp", "Gold", "MetalCrateLrg", "MetalCrateSml", "PushPhysicsProp", "OnyxPotA",
    "OnyxPotB", "OnyxPotC", "OnyxPotD", "OnyxPalletEmpty", "OnyxPalletLeaned", "OnyxCrateLarge",
    "OnyxCrateSmall", "OnyxBarrel", "Barrel", "SnowBarrel", "Basket", "IceBarrel", "IceCrate",
    "SnowCrate", "HRBarrel", "PowderKeg", "PowderKegSnow", "PotA1", "PotA2", "PotB1", "PotB2",
    "PotC", "Crate", "HRCratea", "HRCrateb", "Stonejar", "Stonejar2", "UrnBronze", "UrnSilver",
    "UrnGold", "SackSpill", "CemetaryBlock", "CemetaryCorner", "CemetaryGate", "CemetaryWall",
    "BTube", "GTube", "Flag", "OnyxFlag1a", "OnyxFlag2a", "OnyxFlag3a", "OnyxFlag3b", "Bogtree",
    "Tree", "Hardwood", "EverSnw", "EverGrn", "Bush", "HutCloth", "AmbientRat", "Beholder",
    "BlackSteelGolem", "BrassGolem", "BronzeGolem", "BugBear", "Bulette", "Cat", "DisplacerBeast",
    "Dragon", "DrowFemale", "DrowMale", "DrowRider", "Eldrith", "FireElemental", "FrostGiant",
    "Gargoyle", "GasSpore", "GelCube", "GiantRat", "GhostMale", "Gnoll", "Guard", "Karne",
    "Kobold", "KoboldShaman", "Lroderora", "Lizardman", "Minotaur", "Ogre", "OnyxGolem", "Orb",
    "Sessth", "Skeleton", "Slime", "SmallSpider", "Spider", "SteelGolem", "Teleporter", "Thief",
    "TownDwarf", "TownFemale1", "TownFemale2", "TownMale1", "Umberhulk", "Wisp", "Wolf", "Yeti",
    "Zombie", "Chest", "Chest2", "Chest3", "OnyxChest", "IceChestLarge", "WickBasketA",
    "WickBasketB", "NPC", "Container", "CosmeticProp", "CosmeticPropAnim",
};

// A pooled object that only records which maker built it, so a test can tell from `tag` which
// registry row answered a name.
class Made : public GameObject {
public:
    Made(const Vec3* p, int16_t h, ObjectParams params, const char* tag)
        : GameObject(p, nullptr, params), tag(tag) {
        // The base constructor used here takes no heading, so it is set afterwards; the name test
        // then checks that the factory's heading arrives unchanged.
        heading = h;
    }
    const char* tag;
};

// The two rows this fixture registers; each hands the position's address, heading, parameter list
// and its own tag to the pool.
GameObject* makeBeholder(const Vec3& p, int16_t h, ObjectParams params) {
    return createPooledObject<Made>(&p, h, params, "Beholder");
}
GameObject* makeOrb(const Vec3& p, int16_t h, ObjectParams params) {
    return createPooledObject<Made>(&p, h, params, "Orb");
}

// Counts every object that forEachObject visits, with the int passed as its context; comparing
// counts before and after shows a refused name left no object behind.
int objectCount() {
    int n = 0;
    forEachObject([](GameObject*, void* c) { ++*static_cast<int*>(c); }, &n);
    return n;
}

class FactoryTest : public ObjectTest {
protected:
    // Clearing the zap points first makes `zapPointTotal` start at zero in each test. The registry
    // is a member, so each test also starts with just these two rows.
    void SetUp() override {
        ObjectTest::SetUp();
        clearZapPoints();
        registry.add("Beholder", makeBeholder);
        registry.add("Orb", makeOrb);
    }
    ObjectClassRegistry registry;
};

struct NameCase {
    const char* name;
    const char* made;  // tag of the object made, null for none
};

// Names must match a row exactly, case and trailing spaces included; a leading "class " is dropped
// before the lookup.
TEST_F(FactoryTest, NamesFollowTheClassRuleAndMatchExactly) {
    const NameCase cases[] = {
        {"Beholder", "Beholder"},
        {"class Beholder", "Beholder"},
        {"class Orb", "Orb"},
        {"beholder", nullptr},
        {"Beholder ", nullptr},
        {"ab class Orb", nullptr},  // loses "ab cla": "ss Orb" has no row
        {"classOrb", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    // The objects keep their parameter list until the fixture deletes them: it outlives the body.
    static const char* params[] = {"callName=x", nullptr};
    // Each case starts from its own count, because the successful cases before it have already
    // added objects.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const int before = objectCount();
        // Heading 1234 and z = 7 are values no default would give, so the checks below prove that
        // the caller's values reached the object.
        GameObject* o = createObjectByClass(registry, c.name, v3(5, 6, 7), 1234, params);
        // A refused name must return null and leave the count unchanged.
        if (!c.made) {
            EXPECT_EQ(o, nullptr);
            EXPECT_EQ(objectCount(), before);
            continue;
        }
        // ASSERT_NE returns from the whole test body, so a null here ends the loop rather than
        // reading through null.
        ASSERT_NE(o, nullptr);
        auto* m = static_cast<Made*>(o);
        EXPECT_STREQ(m->tag, c.made);
        EXPECT_EQ(m->heading, 1234);
        EXPECT_EQ(m->params, params);  // kept, not copied
        EXPECT_EQ(m->position.z, 7.0f);
    }
    // No case here names "Zap", so nothing may be recorded as a zap point.
    EXPECT_EQ(zapPointTotal, 0);
}

TEST_F(FactoryTest, FullPoolsMakeNothing) {
    // Allocates until the pool refuses, so the next creation finds no room and must return null
    // instead of building a row object.
    while (allocPooledObject(1)) {}
    EXPECT_EQ(createObjectByClass(registry, "Beholder", v3(0, 0), 0, nullptr), nullptr);
}

// "Zap" and "class Zap" (i = 5) are both taken as zaps; neither makes an object, and each records
// its position.
TEST_F(FactoryTest, NineZapsKeepTheLastEightPointsAndMakeNothing) {
    for (int i = 1; i <= 9; ++i) {
        const char* name = i == 5 ? "class Zap" : "Zap";
        EXPECT_EQ(createObjectByClass(registry, name, v3(float(i), 0), 0, nullptr), nullptr);
    }
    EXPECT_EQ(objectCount(), 0);
    // The total counts all nine zaps, but the store holds eight. Points x = 1..8 fill it, and x =
    // 9 lands on the slot that held x = 1.
    EXPECT_EQ(zapPointTotal, 9);
    std::multiset<float> xs;
    // The range-for walks the whole store, so the expected multiset also proves that it has
    // exactly eight entries.
    for (const Vec3& p : zapPoints) xs.insert(p.x);
    EXPECT_EQ(xs, (std::multiset<float>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(zapPoints[0].x, 9.0f);  // the ninth replaced the first
}

TEST_F(FactoryTest, ARowUnderATakenNameIsRefused) {
    // A second `add` under a taken name returns false, and the first maker stays: "Orb" still
    // builds an object tagged "Orb".
    EXPECT_FALSE(registry.add("Orb", makeBeholder));
    GameObject* o = createObjectByClass(registry, "Orb", v3(0, 0), 0, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(static_cast<Made*>(o)->tag, "Orb");
}

TEST_F(FactoryTest, EveryGameRowIsALevelClassNameRegisteredOnce) {
    const std::set<std::string> known(std::begin(kLevelClassNames), std::end(kLevelClassNames));
    // Equal sizes show the name list itself has no duplicates, so the set is a faithful copy of
    // it.
    EXPECT_EQ(known.size(), std::size(kLevelClassNames));
    std::set<std::string> seen;
    // Every row of the game's registry must carry a level name, and no name may appear in two
    // rows.
    for (const ObjectClassRow& row : levelObjectClasses().rows()) {
        EXPECT_TRUE(known.count(row.name)) << row.name;
        EXPECT_TRUE(seen.insert(row.name).second) << row.name << " registered twice";
    }
    // "Zap" has no row: the factory handles it as a point, as the zap test shows.
    EXPECT_FALSE(seen.count("Zap"));
    for (const char* marker :
         {"Player1", "charAmbient_Light", "charDirectional_Light", "charDirectional_LightD"})
        EXPECT_TRUE(seen.count(marker)) << marker;
}

// Asked for before its hook is in, the game's registry says why and stays unbuilt, so the
// first call after start-up installs the hook still gets every class.
[[noreturn]] void askBeforeTheHookThenAfter() {
    // Saves the installed hooks so they can be put back after the registry has been asked for with
    // `registerRows` cleared.
    const ObjectFactoryHooks installed = objectFactoryHooks;
    objectFactoryHooks.registerRows = nullptr;
    const bool emptyBefore = levelObjectClasses().rows().empty();
    objectFactoryHooks = installed;
    // The second call, made after the hooks are restored, must build the registry, so the refused
    // first call must not have left it built but empty.
    const bool builtAfter = levelObjectClasses().find("Orb") != nullptr;
    // std::_Exit ends the child at once with the code, skipping destructors and atexit handlers; 0
    // means both calls behaved.
    std::_Exit(emptyBefore && builtAfter ? 0 : 1);
}

TEST(FactoryDeathTest, TheRegistryRefusesToBeBuiltBeforeItsHookIsInstalled) {
    // With the threadsafe style the child runs the test binary again from the start, so no earlier
    // test has built the registry.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no registry built yet
    // The message must name the missing hook; the parentheses and dots are escaped because this
    // argument is a regular expression.
    EXPECT_EXIT(askBeforeTheHookThenAfter(), testing::ExitedWithCode(0),
                "object classes asked for before their hook is installed "
                "\\(objectFactoryHooks\\.registerRows");
}

} // namespace
