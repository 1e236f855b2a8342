// Script commands on the current thread's monster slots, on objects named by call name and on
// their animations. A slot is a weak reference: a command on a slot that is out of range, empty
// or whose object was deleted, outside a thread, or on a name no object bears does nothing and
// gives 0. Commands that need a creature or an animation stack ask the object's type; objects
// without one are left alone.
#include "story/slot_commands.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "creatures/creature.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "objects/game_object.h"
#include "objects/name_table.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_motion.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/chest.h"
#include "props/cosmetic_prop.h"
#include "props/gold.h"
#include "props/save_crystal.h"
#include "props/user_param_prop.h"
#include "render/floor_sprites.h"
#include "script/native_commands.h"
#include "script/script_strings.h"
#include "script/script_threads.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr float kRadiansToAngle16 = 10430.378f;
constexpr float kAnimBlendSeconds = 0.3f;
// playAnimation's channel flags: cover and loop.
constexpr uint16_t kSlotAnimFlags = 3;
// deleteObjects handles at most this many objects of a name.
constexpr int kDeleteObjectsLimit = 25;
// The slot loaders look at most this many objects of a name.
constexpr int kSlotLoadLimit = 255;
// addExpandingPool's decal kind and grow mode (0.05 a frame).
constexpr int32_t kPoolSpriteKind = 10;
constexpr int32_t kPoolGrowMode = 2;
// facePlayer reports "facing" when the turn moved the yaw by less than this.
constexpr int kFacingTolerance = 10;

bool validSlot(int32_t slot) { return slot >= 0 && slot < kScriptThreadSlots; }

// The object in the slot of the current thread, or null.
GameObject* slotObject(int32_t slot) {
    ScriptThread* t = currentScriptThread();
    if (!t || !validSlot(slot)) return nullptr;
    return t->slots[slot].get();
}

Creature* slotCreature(int32_t slot) { return dynamic_cast<Creature*>(slotObject(slot)); }

GameObject* namedObject(ScriptRuntime* record, int32_t address) {
    char name[kScriptStringBuffer];
    readScriptString(record, address, name);
    GameObject* found = nullptr;
    return findObjectsByName(name, &found, 1) > 0 ? found : nullptr;
}

bool namesAnimation(const char* entry) {
    const size_t n = std::strlen(entry);
    return n >= 4 && strcasecmp(entry + n - 4, ".anm") == 0;
}

float yawRadians(int16_t heading) {
    return float(uint16_t(heading)) * (6.2831853f / 65536.0f);
}

// A non-negative animation mode is the channel flags; -1 poses the object at the clip's end.
void playClipOnStack(AnimChannelStack& stack, const uint8_t* clip, int32_t mode) {
    if (mode != -1) {
        pushAnimationBlendIn(stack, clip, kAnimBlendSeconds, uint16_t(mode));
        return;
    }
    // Channels leave: their caches and the stack's pose go first, so that the new pose is
    // evaluated again.
    releaseAnimChannels(stack);
    stack.count = 0;
    AnimChannel& c = stack.channels[0];
    c = AnimChannel{};
    c.clip = clip;
    c.inWeight = 1.0f;
    c.outWeight = 1.0f;
    c.flags = kAnimCover | kAnimHold;
    stack.count = 1;
    stack.flags |= kAnimCover | kAnimHold;
    c.time = float(anmClipLength(clip));
}

// Looks the item up in the lump (made resident first); null when either is missing.
const uint8_t* residentClip(const char* lump, const char* item) {
    if (!lump || !*lump || !*item) return nullptr;
    return requireLumpEntry(lump, item);
}

} // namespace

AnimChannelStack* objectAnimStack(GameObject* object) {
    if (!object) return nullptr;
    if (auto* c = dynamic_cast<Creature*>(object)) return &c->anim;
    if (auto* p = dynamic_cast<CosmeticPropAnim*>(object)) return &p->animation;
    if (auto* p = dynamic_cast<UserParamProp*>(object)) return &p->animation;
    if (auto* p = dynamic_cast<Chest*>(object)) return &p->animation;
    if (auto* p = dynamic_cast<SaveCrystal*>(object)) return &p->animation;
    if (auto* p = dynamic_cast<Gold*>(object)) return &p->animation;
    return nullptr;
}

int32_t nativeLoadMonsterSlot(ScriptRuntime* record, const int32_t* params) {
    ScriptThread* t = currentScriptThread();
    if (!t || !validSlot(params[1])) return 0;
    GameObject* object = namedObject(record, params[2]);
    if (!object) return 0;
    fillScriptSlot(*t, params[1], object);
    return 1;
}

int32_t nativeLoadSlotMulti(ScriptRuntime* record, const int32_t* params) {
    ScriptThread* t = currentScriptThread();
    if (!t || !validSlot(params[1])) return 0;
    char name[kScriptStringBuffer];
    readScriptString(record, params[2], name);
    GameObject* found[kSlotLoadLimit];
    const int count = findObjectsByName(name, found, kSlotLoadLimit);
    int stored = 0;
    for (int i = 0; i < count && params[1] + i < kScriptThreadSlots; ++i, ++stored)
        fillScriptSlot(*t, params[1] + i, found[i]);
    return stored;
}

int32_t nativeCountMonsters(ScriptRuntime*, const int32_t*) {
    ScriptThread* t = currentScriptThread();
    if (!t) return 0;
    int32_t n = 0;
    while (n < kScriptThreadSlots && t->filled[n]) ++n;
    return n;
}

int32_t nativeAcquireMonster(ScriptRuntime*, const int32_t*) { return 0; }
int32_t nativeReleaseMonster(ScriptRuntime*, const int32_t*) { return 0; }

int32_t nativeSetMonsterTarget(ScriptRuntime*, const int32_t* params) {
    GameObject* object = slotObject(params[1]);
    if (!object) return 0;
    const Vec3 target{float(params[2]), float(params[3]), float(params[4])};
    const int32_t turn = wholeAngleUnits(std::atan2(target.x - object->position.x,
                                                    target.y - object->position.y) *
                                         kRadiansToAngle16);
    object->heading = int16_t(uint16_t(0x4000 - turn));
    currentScriptThread()->targets[params[1]] = target;
    return 0;
}

int32_t nativeMoveMonsterToTarget(ScriptRuntime*, const int32_t* params) {
    GameObject* object = slotObject(params[1]);
    if (!object) return 0;
    const Vec3& target = currentScriptThread()->targets[params[1]];
    const float yaw = yawRadians(object->heading);
    const float c = std::cos(yaw), s = std::sin(yaw);
    const float speed = float(params[2]);
    const float remaining =
        (target.x - object->position.x) * c + (target.y - object->position.y) * s;
    const float d = speed < remaining ? speed : remaining;
    Vec3 velocity{d * c, d * s, 0.0f};
    moveObject(object, &velocity);
    return speed > remaining ? 1 : 0;
}

int32_t nativePlayAnimation(ScriptRuntime*, const int32_t* params) {
    Creature* c = slotCreature(params[1]);
    if (!c || !c->assets || params[2] < 1) return 0;
    // Row 0 names the lump; the entries are the rows after it, up to the null name. Only a
    // row naming an animation is pushed: a model or texture row is no clip.
    for (int32_t row = 1; c->assets[row].name; ++row) {
        if (row != params[2]) continue;
        const auto* clip = static_cast<const uint8_t*>(c->assets[row].data);
        if (clip && namesAnimation(c->assets[row].name))
            pushAnimationBlendIn(c->anim, clip, kAnimBlendSeconds, kSlotAnimFlags);
        break;
    }
    return 0;
}

int32_t nativeSetMonsterState(ScriptRuntime*, const int32_t* params) {
    if (Creature* c = slotCreature(params[1])) c->setState(params[2]);
    return 0;
}

int32_t nativeGetMonsterState(ScriptRuntime*, const int32_t* params) {
    Creature* c = slotCreature(params[1]);
    return c ? c->aiState : 0;
}

int32_t nativeFacePlayer(ScriptRuntime*, const int32_t* params) {
    Creature* c = slotCreature(params[1]);
    const GameObject* hero = playerRecords[0].player;
    if (!c || !hero) return 0;
    const int16_t before = c->heading;
    const Vec3 point = hero->position;
    c->turnToward(0, &point);
    return std::abs(int32_t(c->heading) - int32_t(before)) < kFacingTolerance ? 1 : 0;
}

int32_t nativeDeleteMonster(ScriptRuntime*, const int32_t* params) {
    // The slot stays filled; its reference empties with the object.
    if (GameObject* object = slotObject(params[1])) delete object;
    return 0;
}

int32_t nativeHideMonster(ScriptRuntime*, const int32_t* params) {
    if (GameObject* object = slotObject(params[1])) object->detachFromGrid();
    return 0;
}

int32_t nativeShowMonster(ScriptRuntime*, const int32_t* params) {
    if (GameObject* object = slotObject(params[1])) relinkInGrid(object);
    return 0;
}

int32_t nativeHideObject(ScriptRuntime* record, const int32_t* params) {
    if (GameObject* object = namedObject(record, params[1])) object->detachFromGrid();
    return 0;
}

int32_t nativeShowObject(ScriptRuntime* record, const int32_t* params) {
    if (GameObject* object = namedObject(record, params[1])) relinkInGrid(object);
    return 0;
}

int32_t nativeSetNoCollide(ScriptRuntime* record, const int32_t* params) {
    GameObject* object = namedObject(record, params[1]);
    if (!object) return 0;
    if (params[2] != 0)
        object->flags |= NotSolid;
    else
        object->flags &= ~uint32_t(NotSolid);
    return 0;
}

int32_t nativeDeleteObjects(ScriptRuntime* record, const int32_t* params) {
    char name[kScriptStringBuffer];
    readScriptString(record, params[1], name);
    // One at a time: a deleted object leaves the name table, and a destructor that takes
    // others of the name with it leaves no stale pointer behind.
    for (int i = 0; i < kDeleteObjectsLimit; ++i) {
        GameObject* object = nullptr;
        if (findObjectsByName(name, &object, 1) < 1 || !object) break;
        delete object;
    }
    return 0;
}

int32_t nativeCheckMonstersLeft(ScriptRuntime*, const int32_t*) {
    int32_t left = 0;
    forEachObject(
        [](GameObject* object, void* context) {
            const uint32_t f = object->flags;
            if ((f & IsCreature) && !(f & IsHero) && !(f & NotAlive))
                *static_cast<int32_t*>(context) = 1;
        },
        &left);
    return left;
}

int32_t nativeAddExpandingPool(ScriptRuntime* record, const int32_t* params) {
    if (GameObject* object = namedObject(record, params[1]))
        addFloorSprite(object->position, Angle16(0), float(params[3]), kPoolSpriteKind,
                       kPoolGrowMode);
    return 0;
}

int32_t nativeStartPropAnim(ScriptRuntime* record, const int32_t* params) {
    GameObject* object = namedObject(record, params[1]);
    AnimChannelStack* stack = objectAnimStack(object);
    if (!stack) return 0;
    char item[kScriptStringBuffer];
    readScriptString(record, params[2], item);
    const uint8_t* clip = residentClip(findParam(object->params, "lump"), item);
    if (clip) playClipOnStack(*stack, clip, params[3]);
    return 0;
}

int32_t nativeStopPropAnim(ScriptRuntime* record, const int32_t* params) {
    if (AnimChannelStack* stack = objectAnimStack(namedObject(record, params[1]))) {
        releaseAnimChannels(*stack);
        stack->count = 0;
    }
    return 0;
}

int32_t nativePropAnimAtEnd(ScriptRuntime* record, const int32_t* params) {
    AnimChannelStack* stack = objectAnimStack(namedObject(record, params[1]));
    return stack && (stack->flags & kAnimHeldAtEnd) ? 1 : 0;
}

int32_t nativeStartNPCAnim(ScriptRuntime* record, const int32_t* params) {
    auto* c = dynamic_cast<Creature*>(namedObject(record, params[1]));
    if (!c) return 0;
    char lump[kScriptStringBuffer], item[kScriptStringBuffer];
    readScriptString(record, params[2], lump);
    readScriptString(record, params[3], item);
    const uint8_t* clip = residentClip(lump, item);
    if (clip) playClipOnStack(c->anim, clip, params[4]);
    return 0;
}

int32_t nativeNPCAnimAtEnd(ScriptRuntime* record, const int32_t* params) {
    auto* c = dynamic_cast<Creature*>(namedObject(record, params[1]));
    return c && (c->anim.flags & kAnimHeldAtEnd) ? 1 : 0;
}
