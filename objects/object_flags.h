#pragma once
// The flag word of every game object. Code reads and writes `GameObject::flags` directly and
// tests a bit with a non-zero AND.
#include <cstdint>

enum ObjectFlags : uint32_t {
    NotSolid = 0x1,          // movers, free-spot searches and sweeps ignore it
    Hidden = 0x2,            // kept in the OutsideList, never drawn by the grid walk
    NotAlive = 0x4,          // no living target (a corpse, a prop, a dead hero)
    HasTop = 0x8,            // a box that can be stood on ("stackable")
    IsCreature = 0x10,       // set by the Creature constructor
    IsHero = 0x20,           // a player hero
    Usable = 0x40,           // offers an interaction prompt
    HitFlash = 0x80,         // drawn once with the hit flash tint
    PassThrough = 0x100,     // movers touch it but are not pushed out of it
    InPropGrid = 0x200,      // lives in the PropGrid instead of the ActorGrid
    NotSwept = 0x400,        // sweeps through objects ignore it
    Transient = 0x800,       // scenery thinned out when more than 200 exist
    CutSceneHeld = 0x1000,   // the update pass does not call its update
    AltLightSet = 0x2000,    // drawn under the alternate light set
    NotPushedOut = 0x10000,  // is not pushed out of other objects when it moves
    // 0x20000 and 0x400000 are settled by the creature and level-object code.
    Peaceful = 0x40000,      // no enemy; area fire does not set it burning
    OwnedMissile = 0x80000,  // its owner reference names the shooter
    ArmourChainmail = 0x800000,
    ArmourPlate = 0x1000000,
    Leftover = 0x2000000,    // a corpse or an item lying in the world
    NotSaved = 0x4000000,    // never written into saved state
    ArmourBone = 0x8000000,
    DeferredDraw = 0x10000000, // drawn after the other objects from the DeferredDrawList
};
