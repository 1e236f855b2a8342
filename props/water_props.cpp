// Glass tubes and water spouts.
#include "props/water_props.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/water.h"

#include <cstring>

namespace {

// Passed to CosmeticProp as the tube's height and radius.
constexpr float kTubeHeight = 11.0f;
constexpr float kTubeRadius = 18.0f;

// Returns a random point inside the unit sphere, used to jitter particle positions and velocities.
Vec3 unitSpherePoint() {
    Vec3 p;
    randomInUnitSphere(p);
    return p;
}

EmitterDef spoutSplash = {}, spoutStream = {}, spoutSpray = {};
bool spoutEmittersBuilt = false;

// The flag is set before the definitions are built, so every later call returns at once.
void buildSpoutEmitters() {
    if (spoutEmittersBuilt) return;
    spoutEmittersBuilt = true;
    initEmitterDef(&spoutSplash, 100, 110, 100, 113, 30, 40, 30, 20, 82.538f, 156.578f, 2.0f, 2, 0, 2, nullptr);
    initEmitterDef(&spoutStream, 70, 83, 74, 59, 31, 43, 31, 55, 21.0f, 81.0f, -5.8f, 2, 0, 2, nullptr);
    initEmitterDef(&spoutSpray, 90, 102, 93, 59, 31, 40, 30, 55, -10.96f, 60.497f, -5.88f, 2, 1, 1, nullptr);
}

} // namespace

// Before any spout has updated, these point at definitions that are still zero-initialised.
EmitterDef* waterSpoutSplashEmitter() { return &spoutSplash; }
EmitterDef* waterSpoutStreamEmitter() { return &spoutStream; }
EmitterDef* waterSpoutSprayEmitter() { return &spoutSpray; }

WaterTank::WaterTank(const Vec3* at, int16_t facing, const char* lump, const char* modelEntry,
                     const char* textureEntry)
    : CosmeticProp(at, facing, 0, kTubeHeight, kTubeRadius, lump, modelEntry, textureEntry) {
    activeState = 0;
    light.lightSet = 0;
    // Green light for the green tube lump and blue for any other, matching what className writes.
    if (lump && std::strcmp(lump, "gtube.lmp") == 0)
        setPointLightColour(&light, 50, 125, 50, 0);
    else
        setPointLightColour(&light, 100, 100, 200, 0);
    setLightRadius(&light, 240.0f);
    light.worldParam = 0.0f;
    // The light sits 5 units above the prop's position.
    light.position = Vec3{position.x, position.y, position.z + 5.0f};
    // The light goes into the grid only after its colour, radius and position are set; the
    // destructor removes it.
    placeLightInGrid(&light);
    drawRadius = 25;
    scheduleEvery60th();
}

WaterTank::~WaterTank() { removeLight(&light); }

const char* WaterTank::className() const {
    return lumpName && std::strcmp(lumpName, "gtube.lmp") == 0 ? "GTube" : "BTube";
}

void WaterTank::update() {
    // The activation result is stored as 0 or 1 and fed back on the next update.
    activeState = updateActivation(this, activeState != 0, kWaterTankActivationRadius) ? 1 : 0;
    const Vec3 b = unitSpherePoint();
    // For example, a draw of 32768 with height 11 gives 0.5 × 6 × 11 = 33 units above the base;
    // horizontally each bubble lands within 28 units of the axis.
    const float rise = float(gameRandom()) / 65536.0f * 6.0f * height;
    emitParticle(&waterTankEmitter, Vec3{position.x + 28.0f * b.x, position.y + 28.0f * b.y, position.z + rise},
                 Vec3{0, 0, 1}, 0.0f);
}

void WaterTank::draw() {
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    // The flag is set just for this draw; resetModelDrawSettings clears it again.
    modelDrawFlags |= kModelNoDepthWrite;
    // The base mesh alone: every optional part hidden.
    drawModel(model, texture, &position, &transform, nullptr, 0);
    resetModelDrawSettings();
}

WaterSpout::WaterSpout(const Vec3* at, int16_t facing) : GameObject(at, nullptr, nullptr) {
    heading = facing;
    // The flow vector has length 18.4 and points along the heading; heading 0 gives (18.4, 0).
    flowDirection[0] = 18.4f * cosAngle16(facing);
    flowDirection[1] = 18.4f * sinAngle16(facing);
    flags = NotSolid | NotAlive;
    drawRadius = 240;
    // The spout is scheduled every frame, and visibility.scheduled is set so its visibility
    // schedule treats it as scheduled.
    scheduleEveryFrame(this);
    visibility.scheduled = 1;
}

void WaterSpout::update() {
    buildSpoutEmitters();
    // Splashes fall 4 flow lengths (73.6 units) ahead of the spout and 56 below it, where the
    // stream lands, jittered by up to 8.2 units horizontally.
    const float dx = flowDirection[0], dy = flowDirection[1];
    for (int i = 0; i < 2; ++i) {
        const Vec3 r = unitSpherePoint();
        const Vec3 s = unitSpherePoint();
        emitParticle(&spoutSplash,
                     Vec3{position.x + 8.2f * r.x + 4.0f * dx, position.y + 8.2f * r.y + 4.0f * dy, position.z - 56.0f},
                     vecScale(s, 1.48f), 0.0f);
    }
    // Stream particles start within 8.2 units of the spout and move with the flow vector plus a
    // jitter of up to 1.48 on each axis.
    for (int i = 0; i < 2; ++i) {
        const Vec3 r = unitSpherePoint();
        const Vec3 s = unitSpherePoint();
        emitParticle(&spoutStream, vecAdd(position, vecScale(r, 8.2f)),
                     Vec3{1.48f * s.x + dx, 1.48f * s.y + dy, 1.48f * s.z}, 0.0f);
    }
    // Spray is emitted only on even ticks, at half the rate of the splash and stream particles.
    if ((gameTick & 1) == 0) {
        const Vec3 r = unitSpherePoint();
        const Vec3 s = unitSpherePoint();
        emitParticle(&spoutSpray, vecAdd(position, vecScale(r, 8.25f)),
                     Vec3{1.4f * s.x + dx, 1.4f * s.y + dy, 1.4f * s.z}, 0.0f);
    }
    // One ripple is made every 32 ticks, at the same landing point as the splashes.
    if ((gameTick & 31) == 0) {
        const Vec3 under{position.x + 4.0f * dx, position.y + 4.0f * dy, position.z - 56.0f};
        disturbWater(&under, 1043.0f, 24.0f);
    }
    // Reports the update to the visibility schedule; draw reports the matching draw.
    visibility.updated(this);
}

void WaterSpout::draw() { visibility.drawn(this); }
