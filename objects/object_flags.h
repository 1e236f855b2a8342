#pragma once
// The flag word of every game object: the one definition of its bits for every subsystem.
// Code reads and writes `GameObject::flags` directly and tests a bit with a non-zero AND.
#include <cstdint>

enum ObjectFlags : uint32_t {
    NotSolid = 0x1,          // movers, free-spot searches, projectiles and sweeps ignore it
    Hidden = 0x2,            // kept in the OutsideList, never drawn by the grid walk
    NotAlive = 0x4,          // no living target (a corpse, a prop, a dead hero)
    HasTop = 0x8,            // a box of its own height that can be stood on
    IsCreature = 0x10,       // set by the Creature constructor
    IsHero = 0x20,           // a player hero
    Usable = 0x40,           // offers an interaction prompt
    HitFlash = 0x80,         // drawn once with the hit flash tint
    PassThrough = 0x100,     // movers touch it but are not pushed out of it
    InPropGrid = 0x200,      // lives in the PropGrid instead of the ActorGrid
    NotSwept = 0x400,        // sweeps through objects ignore it
    Transient = 0x800,       // scenery thinned out when more than 200 exist or space is short
    CutSceneHeld = 0x1000,   // the update pass does not call its update
    AltLightSet = 0x2000,    // drawn under the alternate light set
    // Set by no class; the plain movement step still honours it for a mover.
    NotPushedOut = 0x10000,
    Charred = 0x20000,       // drawn with its light colours scaled by 0.6 (died by fire)
    Peaceful = 0x40000,      // no enemy; area fire does not set it burning
    OwnedMissile = 0x80000,  // its owner reference names the shooter
    ArmourLeather = 0x400000,   // armour materials of a target that is no hero
    ArmourChainmail = 0x800000,
    ArmourPlate = 0x1000000,
    Leftover = 0x2000000,    // a corpse or an item lying in the world: kept when thinning at 1
    NotSaved = 0x4000000,    // never written into saved state
    ArmourBone = 0x8000000,
    DeferredDraw = 0x10000000, // drawn after the other objects from the DeferredDrawList
};

// The common combinations.
inline constexpr uint32_t kMarkerFlags = NotSolid | Hidden;                          // 0x3
inline constexpr uint32_t kDeadFlags = NotSolid | NotAlive;                          // 0x5
inline constexpr uint32_t kLevelPartFlags = NotSolid | Hidden | Usable;              // 0x43
inline constexpr uint32_t kPushTriggerFlags = kLevelPartFlags | NotAlive;            // 0x47
inline constexpr uint32_t kPlacedCorpseFlags = Transient | kDeadFlags;               // 0x805
inline constexpr uint32_t kSceneryPropFlags = InPropGrid | Transient | kDeadFlags;   // 0xA05
inline constexpr uint32_t kTalkerFlags = Peaceful | NotAlive;                        // 0x40004
inline constexpr uint32_t kRestoredCorpseFlags = Leftover | kDeadFlags;              // 0x2000005
inline constexpr uint32_t kWorldItemFlags = Leftover | Usable;                       // 0x2000040
inline constexpr uint32_t kEffectFlags = NotSaved | kDeadFlags;                      // 0x4000005
inline constexpr uint32_t kMissileFlags = NotSaved | OwnedMissile | NotSolid;        // 0x4080001
// Either bit makes an object thinnable by the object block writer.
inline constexpr uint32_t kThinnableFlags = Transient | Leftover;
