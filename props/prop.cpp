// Props: construction, the tumbling motion with its bounces, rest, sinking and drawing.
#include "props/prop.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_motion.h"
#include "objects/object_tasks.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "world/collision_queries.h"

#include <cmath>

namespace {

// Every prop constructor except the BaseOnly one sets these, the main one through initMotion;
// ParticleProp gets them by calling initMotion itself.
constexpr uint32_t kPropObjectFlags = NotSolid | NotAlive | InPropGrid | Transient; // 0xA05

// Scales gameRandom by 1/65536; initMotion subtracts 0.5 and multiplies by a range, so each
// velocity flag spreads around zero.
float unitRandom() { return static_cast<float>(gameRandom()) / 65536.0f; }

} // namespace

// Builds the rows (c, s, 0), (-s, c, 0), (0, 0, 1) with the position as the fourth row; draw
// rebuilds it only while moving, so a resting prop keeps whatever transform it last had or was
// given.
void Prop::headingTransform(Matrix43& out, int16_t heading, const Vec3& position) {
    const float c = cosAngle16(static_cast<Angle16>(heading + 0x4000));
    const float s = cosAngle16(heading);
    out = Matrix43{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
}

// Keeps, per axis, the smallest min and largest max over the selected parts whose box vifPartBox
// can read, starting from sentinels of plus and minus 100000.
bool Prop::partBoxCentre(const VifHeader& model, uint64_t mask, Vec3* centre, float* halfHeight,
                         int8_t boxMin[3], int8_t boxMax[3]) {
    int lo[3] = {100000, 100000, 100000};
    int hi[3] = {-100000, -100000, -100000};
    bool any = false;
    // Only parts the model has: a mask of all ones must not walk past the records.
    const int parts = vifPartCount(model) < 64 ? vifPartCount(model) : 64;
    for (int i = 0; i < parts; ++i) {
        if (!(mask & (uint64_t(1) << i))) continue;
        VifPartBox box;
        if (!vifPartBox(model, i, &box)) continue;
        any = true;
        for (int a = 0; a < 3; ++a) {
            if (box.min[a] < lo[a]) lo[a] = box.min[a];
            if (box.max[a] > hi[a]) hi[a] = box.max[a];
        }
    }
    if (!any) {
        // No part: centre 0 and no lift, rather than a box of +-100000.
        *centre = Vec3{0, 0, 0};
        *halfHeight = 0;
        for (int a = 0; a < 3; ++a) {
            if (boxMin) boxMin[a] = 0;
            if (boxMax) boxMax[a] = 0;
        }
        return false;
    }
    int mid[3];
    for (int a = 0; a < 3; ++a) {
        // The arithmetic shift floors the midpoint: lo -5 and hi 2 give -3 >> 1 = -2; lo 0 and hi
        // 9 on z give 4, so halfHeight is 4.
        mid[a] = (lo[a] + hi[a]) >> 1;
        // The bounds are narrowed to int8_t only for callers that pass the arrays.
        if (boxMin) boxMin[a] = static_cast<int8_t>(lo[a]);
        if (boxMax) boxMax[a] = static_cast<int8_t>(hi[a]);
    }
    *centre = Vec3{float(mid[0]), float(mid[1]), float(mid[2])};
    *halfHeight = float(mid[2] - lo[2]);
    return true;
}

Prop::Prop(const Vec3* position, BaseOnly) : GameObject(position, nullptr, nullptr) {}

// The transform is built here once because AtRest stops draw from rebuilding it; restoreState
// later overwrites it, and it stays as restored.
Prop::Prop(const Vec3* position, int16_t headingIn) : GameObject(position, nullptr, nullptr) {
    flags |= kPropObjectFlags;
    relinkInGrid(this);
    propFlags = PropFlag::AtRest;
    heading = headingIn;
    radius = 4.0f;
    headingTransform(transform, heading, this->position);
}

Prop::Prop(const Vec3* position, const char* lump, const char* modelEntry,
           const char* textureEntry, uint64_t mask, int16_t flagsIn, const Matrix43* transformIn)
    : GameObject(position, nullptr, nullptr) {
    flags |= kPropObjectFlags;
    relinkInGrid(this);
    radius = 4.0f;
    // AtRest is always added to the caller's flags, so draw keeps transformIn as given; without
    // transformIn the transform keeps its zero default.
    propFlags = static_cast<uint16_t>(flagsIn) | PropFlag::AtRest;
    if (transformIn) transform = *transformIn;
    resolveAssets(lump, modelEntry, textureEntry);
    partMask = mask;
    // restCountdown stays 0 here, so a KeepScheduled prop starts sinking after 61 updates and is
    // deleted on the 241st.
    if (propFlags & PropFlag::KeepScheduled) {
        scheduleEveryFrame(this);
        flags |= NotSaved;
    }
    if (propFlags & PropFlag::Transient) {
        ++transientPropCount;
        flags |= Transient;
    }
}

Prop::Prop(const Vec3* position, const char* lump, const char* modelEntry,
           const char* textureEntry, uint64_t mask, int32_t creationFlags)
    : GameObject(position, nullptr, nullptr) {
    // Must come before partBoxCentre, which reads the model through modelHeader; heading is random
    // and motion starts from zero, so only initMotion's flags set it moving.
    resolveAssets(lump, modelEntry, textureEntry);
    partMask = mask;
    heading = static_cast<int16_t>(gameRandom());
    spin = 0;
    velocityX = velocityY = verticalSpeed = 0;
    partBoxCentre(modelHeader(), partMask, &boxCentre, &halfHeight);
    if (creationFlags & PropCreate::Centred) {
        vecAddInPlace(this->position, boxCentre);
        relinkInGrid(this);
    }
    initMotion(creationFlags);
}

void Prop::resolveAssets(const char* lump, const char* modelEntry, const char* textureEntry) {
    lumpName = lump;
    modelName = modelEntry;
    textureName = textureEntry;
    const VifHeader header = requireModelEntry(lump, modelEntry);
    model = header.data;
    modelSize = header.size;
    texture = (lump && textureEntry) ? requireLumpEntry(lump, textureEntry) : nullptr;
}

void Prop::initMotion(int32_t creation) {
    flags |= kPropObjectFlags;
    relinkInGrid(this);
    radius = 4.0f;
    if (creation & PropCreate::StayScheduled) {
        propFlags |= PropFlag::KeepScheduled;
        flags |= NotSaved;
    }
    // x before y before vertical; a later velocity flag overwrites an earlier one.
    if (creation & PropCreate::Scatter) {
        velocityX = (unitRandom() - 0.5f) * 124.0f;
        velocityY = (unitRandom() - 0.5f) * 124.0f;
    }
    if (creation & PropCreate::Toss) {
        velocityX = (unitRandom() - 0.5f) * 224.0f;
        velocityY = (unitRandom() - 0.5f) * 224.0f;
    }
    if (creation & PropCreate::Burst) {
        velocityX = (unitRandom() - 0.5f) * 324.0f;
        velocityY = (unitRandom() - 0.5f) * 324.0f;
        verticalSpeed = unitRandom() * 480.0f;
    }
    // Hop and Leap run after Burst, so either replaces Burst's vertical speed, and Leap replaces
    // Hop.
    if (creation & PropCreate::Hop) verticalSpeed = 130.0f + unitRandom() * 30.0f;
    if (creation & PropCreate::Leap) verticalSpeed = 260.0f + unitRandom() * 60.0f;
    if (creation & PropCreate::Spin) spin = 2000;
    // Scheduled before the AtRest check so that check can unlink it again; from 180, the prop
    // comes to rest on its 180th update.
    scheduleEveryFrame(this);
    restCountdown = kPropRestFrames;
    // Wood wins when both landing flags are given.
    if (creation & PropCreate::WoodLanding)
        propFlags |= PropFlag::WoodLanding;
    else if (creation & PropCreate::MetalLanding)
        propFlags |= PropFlag::MetalLanding;
    if (creation & PropCreate::AtRest) {
        propFlags |= PropFlag::AtRest;
        restCountdown = 0;
        if (!(propFlags & PropFlag::KeepScheduled)) unlinkAll(&schedule);
    }
}

void Prop::update() {
    if (!(propFlags & PropFlag::AtRest)) {
        // Velocities are per second and the prop is scheduled every frame, so each step moves a
        // sixtieth of them.
        stepAgainstWalls(this, velocityX / 60.0f, velocityY / 60.0f, velocityX, velocityY);
        const float floor = findFloorBelow(&position, radius) + halfHeight;
        // Gravity removes 27 from the vertical speed each update, and the height changes by a
        // sixtieth of that speed.
        verticalSpeed -= 27.0f;
        position.z += verticalSpeed / 60.0f;
        // Only a falling prop is caught at the floor. Landing at -300 bounces up at 120, then at
        // 48 on the next landing; a landing speed of -0.1 or slower stops at 0.
        if (position.z <= floor && verticalSpeed <= 0) {
            position.z = floor;
            velocityX *= 0.98f;
            velocityY *= 0.98f;
            verticalSpeed = verticalSpeed < -0.1f ? -0.4f * verticalSpeed : 0.0f;
        }
        // Spin falls by 10 per update and stops at 0, so spin 2000 lasts 200 updates, longer than
        // the 180 of motion.
        heading = static_cast<int16_t>(heading + spin);
        spin = static_cast<int16_t>(spin - 10);
        if (spin < 0) spin = 0;
    }
    // The countdown keeps running at rest: a KeepScheduled prop starts sinking 0.1 per update at
    // -61 and is deleted at -241, having sunk 181 times, about 18 units.
    restCountdown = static_cast<int16_t>(restCountdown - 1);
    if (restCountdown < 1 && !(propFlags & PropFlag::AtRest)) {
        propFlags |= PropFlag::AtRest;
        // Unscheduling stops update, so only KeepScheduled props go on to sink.
        if (!(propFlags & PropFlag::KeepScheduled)) unlinkAll(&schedule);
    } else if (restCountdown < -60) {
        position.z -= 0.1f;
        // The transform's position row is lowered too, because at rest draw does not rebuild it
        // from position.
        transform.m[3][2] -= 0.1f;
        if (restCountdown < -240) delete this;
    }
}

void Prop::draw() {
    if (!(propFlags & PropFlag::AtRest)) headingTransform(transform, heading, position);
    // A prop offered to a hero in the last two ticks is lit by the scene light's lit colour
    // with its fourth component raised by 32.
    const bool highlighted = lastPromptTick > gameTick - 3;
    // Copying the lit colour and adding 32 changes sceneLight for this model only;
    // restoreSceneLightColours puts the colours back after drawing, so later models are
    // unaffected.
    if (highlighted) {
        for (int i = 0; i < 4; ++i) sceneLight.directional[i] = sceneLight.litDirectional[i];
        sceneLight.directional[3] = static_cast<int16_t>(sceneLight.directional[3] + 32);
    }
    drawModel(model, texture, &position, &transform, nullptr, partMask);
    if (highlighted) restoreSceneLightColours();
}

// Built from the bare GameObject, so initMotion supplies the flags, the schedule and a Toss
// velocity; radius is set after it because initMotion sets 4. It has no model and is Hidden.
ParticleProp::ParticleProp(const Vec3* position) : Prop(position, BaseOnly{}) {
    initMotion(PropCreate::Toss);
    flags |= Hidden;
    radius = 12.0f;
}

// Each update emits a flame particle and an ember four velocity steps further on; the velocity
// gets a 4.8 upward bias, and fabs keeps the start point at or above the prop.
void ParticleProp::update() {
    Vec3 v;
    randomInUnitSphere(v);
    v = Vec3{2.0f * v.x, 2.0f * v.y, (2.0f * v.z) + 4.8f};
    Vec3 q;
    randomInUnitSphere(q);
    const Vec3 p{position.x + (2.0f * q.x), position.y + (2.0f * q.y),
                 position.z + std::fabs(2.0f * q.z)};
    emitParticle(&particlePropFlameEmitter, p, v, 0.0f);
    emitParticle(&arrowEmberEmitter, vecAdd(p, vecScale(v, 4.0f)), v, 0.0f);
    Prop::update();
    // Goes once restCountdown falls below 10, which is 171 updates from 180, before Prop::update
    // would put it to rest.
    if (restCountdown < 10) delete this;
}
