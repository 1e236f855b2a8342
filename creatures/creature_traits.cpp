/*
 * Looks up a class name's row of per-class rules by exact, case-sensitive name compare over a
 * fixed table; null or unlisted names get one shared fallback row. It also tells whether two
 * objects carry the same class name.
 */
#include "creatures/creature_traits.h"

#include "objects/game_object.h"

#include <cstring>

namespace {

using C = CreatureClass;
using G = GoreKind;

// The lookup scans these 34 rows in order, so the first row with a matching name wins. A corpse
// value of 0 keeps the class's own draw radius.
constexpr CreatureTraits kRows[] = {
    // name               id                  gore        corpse spare  apart  no lead
    {"AmbientRat",        C::AmbientRat,      G::Blood,   0,     false, false, false},
    {"Beholder",          C::Beholder,        G::Blood,   0,     true,  false, false},
    {"BlackSteelGolem",   C::BlackSteelGolem, G::Sparks,  0,     false, false, true},
    {"BrassGolem",        C::BrassGolem,      G::Sparks,  0,     false, false, true},
    {"BronzeGolem",       C::BronzeGolem,     G::Sparks,  0,     false, false, true},
    {"BugBear",           C::BugBear,         G::Blood,   60,    false, false, false},
    {"Dragon",            C::Dragon,          G::None,    0,     false, false, false},
    {"DrowFemale",        C::DrowFemale,      G::Blood,   0,     false, true,  true},
    {"DrowMale",          C::DrowMale,        G::Blood,   0,     false, true,  false},
    {"DrowRider",         C::DrowRider,       G::Blood,   50,    false, false, false},
    {"Eldrith",           C::Eldrith,         G::Blood,   0,     true,  false, true},
    {"FireElemental",     C::FireElemental,   G::None,    0,     false, false, false},
    {"FrostGiant",        C::FrostGiant,      G::Blood,   100,   false, false, false},
    {"Gargoyle",          C::Gargoyle,        G::Smoke,   0,     false, false, false},
    {"GasSpore",          C::GasSpore,        G::Blood,   0,     false, true,  false},
    {"GelCube",           C::GelCube,         G::GelCube, 0,     false, false, true},
    {"GiantRat",          C::GiantRat,        G::Blood,   0,     false, true,  false},
    {"Gnoll",             C::Gnoll,           G::Blood,   70,    false, false, false},
    {"Karne",             C::Karne,           G::Blood,   40,    false, false, false},
    {"Kobold",            C::Kobold,          G::Blood,   0,     false, true,  false},
    {"Lizardman",         C::Lizardman,       G::Blood,   50,    false, false, false},
    {"Lroderora",         C::Lroderora,       G::Blood,   0,     true,  false, true},
    {"Minotaur",          C::Minotaur,        G::Blood,   0,     false, false, false},
    {"Ogre",              C::Ogre,            G::Blood,   0,     false, false, false},
    {"OnyxGolem",         C::OnyxGolem,       G::Smoke,   100,   false, false, true},
    {"Sessth",            C::Sessth,          G::Blood,   60,    true,  false, false},
    {"Skeleton",          C::Skeleton,        G::Dust,    0,     false, false, false},
    {"Slime",             C::Slime,           G::Slime,   0,     false, true,  true},
    {"SmallSpider",       C::SmallSpider,     G::Spider,  0,     false, true,  false},
    {"Spider",            C::Spider,          G::Spider,  0,     false, false, false},
    {"SteelGolem",        C::SteelGolem,      G::Sparks,  0,     false, false, true},
    {"Wisp",              C::Wisp,            G::None,    0,     false, false, false},
    {"Yeti",              C::Yeti,            G::Blood,   0,     false, false, true},
    {"Zombie",            C::Zombie,          G::Zombie,  0,     false, true,  true},
};
// Returned for null and unlisted names; its null name is never compared, since it is not in kRows.
constexpr CreatureTraits kOther = {nullptr, C::Other, G::Blood, 0, false, false, false};

} // namespace

// The reference is to static storage and stays valid for the whole run.
const CreatureTraits& creatureTraitsOf(const char* className) {
    if (!className) return kOther;
    for (const CreatureTraits& row : kRows)
        if (std::strcmp(row.name, className) == 0) return row;
    return kOther;
}

// Compares names, not ids, so two unlisted classes with different names are not the same class,
// though both map to the Other row. A null object or a null name gives false.
bool sameCreatureClass(const GameObject* a, const GameObject* b) {
    if (!a || !b) return false;
    const char* x = a->className();
    const char* y = b->className();
    return x && y && std::strcmp(x, y) == 0;
}
