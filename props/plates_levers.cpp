// Pressure plates, levers, use reflectors and the init script launcher.
#include "props/plates_levers.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "objects/name_table.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "player/interaction.h"
#include "render/model_draw.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"

#include "kot/system/bytes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

AssetTableRow leverAssets[] = {assetLumpRow("lever.lmp"),
                               {"lever.vif", {nullptr}},
                               {"lever.tex", {nullptr}},
                               {nullptr, {nullptr}}};

constexpr int kPresenceCapacity = 64; // 63 objects and the end
const Vec3 kOrigin{0.0f, 0.0f, 0.0f};

// "%s" with 1 + (random & 1).
void playOneOfTwo(GameObject* object, const char* format) {
    char name[64];
    std::snprintf(name, sizeof name, format, int(1 + (gameRandom() & 1)));
    playPropCue(object, name);
}

} // namespace

// FloorSwitch

FloorSwitch::FloorSwitch(const Vec3* at, ObjectParams list) : WorldPart(at, nullptr, list) {
    scheduleEvery15th(this);
}

void FloorSwitch::update() {
    Vec3 lo, hi;
    getWorldPartBounds(partIndex, &lo, &hi);
    hi.z += 6.0f;
    GameObject* found[kPresenceCapacity];
    const int n = queryObjectsInBox(&lo, &hi, found, kPresenceCapacity);
    const char* key = findParam(params, "keyObject");
    bool now = false;
    for (int i = 0; i < n && !now; ++i) {
        const GameObject* o = found[i];
        if (o->flags & NotSolid) continue;
        if (!key) {
            now = true;
        } else {
            const char* name = findParam(o->params, "callName");
            now = name && std::strcmp(name, key) == 0; // only the first call name counts
        }
    }
    const auto sink = [this](float to) {
        depth = to;
        const Vec3 offset{0.0f, 0.0f, -depth};
        placeWorldPart(partIndex, &offset, 0);
        setWorldPartHeight(partIndex, std::trunc(float(savedFloorHeight) - depth));
    };
    if (pressed && now) {
        if (depth < 1.0f) {
            sink(depth + 0.25f);
            if (depth >= 1.0f) scheduleEvery15th(this);
        }
    } else if (!pressed && !now) {
        if (depth > 0.0f) {
            sink(depth - 0.25f);
            if (depth <= 0.0f) scheduleEvery15th(this);
        }
    } else {
        if (now) {
            scheduleEveryFrame(this);
            playOneOfTwo(this, "game_floorplt_dprss%d.anm");
        }
        // Released: no sound; the plate rises on its following updates in whichever list.
        pressed = now ? 1 : 0;
        runActions(firedSignal(*this, pressed));
    }
}

int FloorSwitch::saveState(void* record) {
    static_cast<uint8_t*>(record)[0] = uint8_t(pressed);
    return 1;
}

int FloorSwitch::restoreState(const void* record, size_t size) {
    if (size < 1) return 0;
    pressed = static_cast<const uint8_t*>(record)[0] != 0 ? 1 : 0;
    depth = 0; // a plate restored pressed with nobody on it fires off at its first update
    return 1;
}

// Lever

Lever::Lever(const Vec3* at, int16_t facing, ObjectParams list) : GameObject(at, leverAssets, list) {
    flags |= NotSolid | Usable;
    heading = facing;
}

int Lever::interactPrompt(uint16_t* text, int player) {
    float s = 0.0f;
    if (const GameObject* hero = heroObjectOf(player))
        s = sinAngle16(heading) * (hero->position.x - position.x) -
            cosAngle16(heading) * (hero->position.y - position.y);
    writePromptText(text, s * float(direction) > 0 ? "PullLever" : "PushLever");
    return 1;
}

void Lever::interact(int) {
    flags &= ~uint32_t(Usable);
    playOneOfTwo(this, "game_leverpull%d.anm");
    scheduleEveryFrame(this);
}

void Lever::update() {
    travel += float(direction) * 1.5f / 60.0f; // a throw takes 40 frames
    if (travel >= 1.0f) {
        travel = 1.0f;
    } else if (travel < 0.0f) {
        travel = 0.0f;
    } else {
        return;
    }
    leaveUpdateList(this);
    const bool onOnly = getIntParam("onOnly") != 0, offOnly = getIntParam("offOnly") != 0;
    const bool on = direction == 1 || onOnly;
    // The actions may delete the lever: it turns round only while it lives.
    ObjectRef self(this);
    runActions(on && !offOnly);
    if (self.get() != this) return;
    direction = int8_t(-direction);
    if (!onOnly && !offOnly) flags |= Usable; // it can be thrown back
}

void Lever::draw() {
    bindResources(leverAssets);
    const uint8_t* model = static_cast<const uint8_t*>(assets ? assets[1].data : nullptr);
    if (!model) return;
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    Matrix43 m{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    // The handle tilts from -7000 to +7000 along a smoothstep of its travel.
    const float t = travel;
    rotateMatrix33(m, 0, Angle16(int32_t(7000.0f * (2.0f * (3 * t * t - 2 * t * t * t) - 1.0f))));
    drawModel(model, static_cast<const uint8_t*>(assets[2].data), &position, &m, nullptr,
              ~uint64_t(0));
}

int Lever::saveState(void* record) {
    uint8_t* r = static_cast<uint8_t*>(record);
    KOT::storeF32LE(r, travel);
    KOT::storeU32LE(r + 4, flags);
    r[8] = uint8_t(direction);
    r[9] = schedule ? 1 : 0;
    return 10;
}

int Lever::restoreState(const void* record, size_t size) {
    if (size < 10) return 0;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    const float saved = KOT::loadF32LE(r);
    travel = std::isfinite(saved) ? std::fmin(std::fmax(saved, 0.0f), 1.0f) : 0.0f;
    // The saved word may not make the lever a creature or a hero, nor move it to the other
    // grid: code that trusts those bits would treat it as what it is not.
    flags = (KOT::loadU32LE(r + 4) & ~kLeverKeptFlags) | (flags & kLeverKeptFlags);
    direction = int8_t(r[8]) < 0 ? int8_t(-1) : int8_t(1);
    if (r[9]) scheduleEveryFrame(this);
    return 10;
}

// PokeReflector

PokeReflector::PokeReflector(const Vec3* at, ObjectParams list) : GameObject(at, nullptr, list) {
    flags |= kLevelPartFlags;
}

int PokeReflector::interactPrompt(uint16_t* text, int player) {
    text[0] = 0;
    const char* target = findParam(params, "target");
    GameObject* found[1];
    if (!target || findObjectsByName(target, found, 1) < 1) return 0;
    // Never through a reflector (itself included): the chain could go round for ever.
    if (dynamic_cast<PokeReflector*>(found[0])) return 0;
    return found[0]->interactPrompt(text, player);
}

void PokeReflector::interact(int player) {
    const char* target = findParam(params, "target");
    if (!target) return;
    GameObject* found[kReflectedObjects];
    const int n = findObjectsByName(target, found, kReflectedObjects);
    // A use may delete a later target (or the reflector): hold them by reference and skip the
    // emptied ones.
    ObjectRef targets[kReflectedObjects];
    for (int i = 0; i < n; ++i) targets[i].set(found[i]);
    for (int i = 0; i < n; ++i) {
        GameObject* o = targets[i].get();
        if (o && !dynamic_cast<PokeReflector*>(o)) o->interact(player);
    }
}

// InitScriptLauncher

InitScriptLauncher::InitScriptLauncher(ObjectParams list)
    : GameObject(&kOrigin, nullptr, list) {
    flags |= kMarkerFlags;
    scheduleEveryFrame(this);
}

void InitScriptLauncher::update() {
    startScriptThread("initScript");
    leaveUpdateList(this);
}
