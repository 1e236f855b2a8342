#pragma once
// The identity of a creature's class and the per-class rules that the shared creature code
// applies: which blood and gore a wound shows, who is spared the ice shatter, who can be blown
// to pieces, how wide a corpse is drawn, who leads a pursuit of a running hero. The identity
// is the class name (GameObject::className()); "exactly the same class" compares names. Every
// per-class table of the shared rules is kept here, in one place.
#include <cstdint>

class GameObject;

// The class names the shared rules single out; every other class is Other.
enum class CreatureClass : uint8_t {
    Other,
    AmbientRat,
    Beholder,
    BlackSteelGolem,
    BrassGolem,
    BronzeGolem,
    BugBear,
    Dragon,
    DrowFemale,
    DrowMale,
    DrowRider,
    Eldrith,
    FireElemental,
    FrostGiant,
    Gargoyle,
    GasSpore,
    GelCube,
    GiantRat,
    Gnoll,
    Karne,
    Kobold,
    Lizardman,
    Lroderora,
    Minotaur,
    Ogre,
    OnyxGolem,
    Sessth,
    Skeleton,
    Slime,
    SmallSpider,
    Spider,
    SteelGolem,
    Wisp,
    Yeti,
    Zombie,
};

// What a wound sprays (before the cold and spider-type rules apply).
enum class GoreKind : uint8_t {
    Blood,      // blood burst, red pieces
    Spider,     // ichor, yellow pieces (type 1 ice, type 2 smoke: by the spider's type)
    Smoke,      // smoke burst with a flash
    Dust,       // bone dust
    Sparks,     // metal sparks
    Slime,      // green splash, green pieces
    GelCube,    // blue splash
    Zombie,     // ichor, yellow pieces
    None,       // creatures of fire and air bleed nothing
};

struct CreatureTraits {
    const char* name;          // the class name; null for the row of every other class
    CreatureClass id;
    GoreKind gore;
    uint8_t corpseDrawRadius;  // the draw radius of a restored corpse; 0 keeps the class's
    bool spareIceShatter;      // dies normally though frozen
    bool blowsApart;           // area damage with a push can blow it to pieces
    bool neverLeads;           // does not lead its aim at a running hero
};

// The row of the class named, or the row of every other class.
const CreatureTraits& creatureTraitsOf(const char* className);
// Whether two objects are of exactly the same class.
bool sameCreatureClass(const GameObject* a, const GameObject* b);
