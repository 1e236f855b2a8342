// Physics props: the rigid body set-up, the hull contacts with the floor, the wall slide,
// the landing and splash sounds, and settling into a resting prop or item prop.
#include "props/ph_prop.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "props/item_prop.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_motion.h"
#include "objects/object_tasks.h"
#include "player/equipment_models.h"
#include "player/item_values.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "anim/anim_pose.h"
#include "render/water.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstdio>

namespace {

// Bit 30 of an item's modifiers; initPhysics turns it into PhCreate::NoTurn for a carried item.
constexpr uint64_t kNoTurnModifier = uint64_t(1) << 30;

// Bit must lie in 0..63, since a shift of 64 or more is undefined for a 64-bit word.
bool hasBit(uint64_t word, int bit) { return (word >> bit) & 1; }

// A gameRandom value divided by 65536; initPhysics maps it through 2u - 1 to a signed spin
// component.
float unitRandom() { return static_cast<float>(gameRandom()) / 65536.0f; }

} // namespace

// The clip is looked up by name on every call, so callers may build entry names freely.
void playFxOnObject(const char* entryName, GameObject* object, float volume) {
    const uint8_t* clip = requireLumpEntry("fx.lmp", entryName);
    if (clip) playEffectOnObject(clip, object, volume);
}

// Scans from the highest index down, so the first hit is the highest selected part: mask 0b0110 on
// a five-part model misses 4 and 3 and returns 2; a mask with no bit below the part count returns
// -1.
int PhProp::mainPartOf(const VifHeader& model, uint64_t mask) {
    // Only parts the model has: a mask of -1 must not name part 31 of a three-part model.
    const int parts = vifPartCount(model) < 32 ? vifPartCount(model) : 32;
    for (int i = parts - 1; i >= 0; --i)
        if (mask & (uint64_t(1) << i)) return i;
    return -1;
}

PhProp::PhProp(const Vec3* position, const char* lump, const char* modelEntry,
               const char* textureEntry, uint64_t mask, int32_t creation,
               const ItemInstance* carried)
    : Prop(position, lump, modelEntry, textureEntry, mask, creation) {
    // A carried item also takes Usable, so the same prop offers the pick-up prompt while it
    // tumbles.
    flags |= NotSaved;
    if (carried) {
        item = *carried;
        hasItem = 1;
        // Joins the ActorGrid at its next relink, where heroes look for usable objects.
        flags &= ~uint32_t(InPropGrid);
        flags |= Usable | NotSaved;
    }
    // Zero so that every hull contact counts from the first step.
    contactSkip = 0;
    initPhysics(creation);
    // The swish plays only for a carried item thrown out by Scatter, Toss or Burst; the entry is
    // game_swish_chest1 to 3.
    if (carried && (creation & (PropCreate::Scatter | PropCreate::Toss | PropCreate::Burst))) {
        char name[40];
        std::snprintf(name, sizeof name, "game_swish_chest%d.anm", int(gameRandom() % 3) + 1);
        playFxOnObject(name, this, 1.0f);
    }
}

PhProp::PhProp(AtBone, const Vec3& origin, int16_t turn, const VifHeader& posedModel,
               AnimChannelStack* posedAnimation, const char* lump, const char* modelEntry,
               const char* textureEntry, uint64_t mask, int32_t creation)
    : Prop(&origin, lump, modelEntry, textureEntry, mask, creation | PropCreate::Centred) {
    flags |= NotSaved;
    mainPart = mainPartOf(modelHeader(), partMask);
    // The bone of the main part (byte 6 of its part record in the posed model) in the posed
    // object's pose; the identity when the part, the bone or a pose is missing.
    Matrix43 bone = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    VifPartBox box;
    // Without a main part or its box the identity bone stays, and only the heading turns the
    // offset.
    if (mainPart >= 0 && vifPartBox(posedModel, mainPart, &box)) {
        const PoseBuffer* pose = getObjectPose(posedAnimation);
        if (box.bone < pose->boneCount) bone = pose->bones[box.bone];
    }
    Matrix43 byHeading;
    headingTransform(byHeading, turn, Vec3{0, 0, 0});
    Matrix43 m;
    mulMatrix43(m, bone, byHeading);
    const Vec3 d = vecSub(position, origin);
    // The offset of the position from the origin goes through m's 3x3 rows plus its translation
    // row, then is added back to the origin.
    position = Vec3{origin.x + ((d.x * m.m[0][0]) + (d.y * m.m[1][0]) + (d.z * m.m[2][0]) + m.m[3][0]),
                    origin.y + ((d.x * m.m[0][1]) + (d.y * m.m[1][1]) + (d.z * m.m[2][1]) + m.m[3][1]),
                    origin.z + ((d.x * m.m[0][2]) + (d.y * m.m[1][2]) + (d.z * m.m[2][2]) + m.m[3][2])};
    // Relinked because the position moved; initPhysics comes after it so that body.centre starts
    // at the placed position.
    relinkInGrid(this);
    initPhysics(creation);
    flags |= Leftover;
}

PhProp* PhProp::spawnAtBone(const Vec3& origin, int16_t turn, const VifHeader& posedModel,
                            AnimChannelStack* posedAnimation, const char* lump,
                            const char* modelEntry, const char* textureEntry, uint64_t mask,
                            int32_t creation) {
    // Null when no pool block is free; the prop is then built in place in that block.
    void* block = allocPooledObject(int(sizeof(PhProp)));
    if (!block) return nullptr;
    return new (block) PhProp(AtBone{}, origin, turn, posedModel, posedAnimation, lump,
                              modelEntry, textureEntry, mask, creation);
}

void PhProp::initPhysics(int32_t creation) {
    if (hasItem && (item.modifiers & kNoTurnModifier)) creation |= PhCreate::NoTurn;
    Vec3 centreIgnored;
    float liftIgnored;
    int8_t lo[3], hi[3];
    partBoxCentre(modelHeader(), partMask, &centreIgnored, &liftIgnored, lo, hi);
    // The body's extents are the part box spans: lo -4 and hi 6 on an axis give 10.
    body.init(1.0f, 1.0f, float(hi[0] - lo[0]), float(hi[1] - lo[1]), float(hi[2] - lo[2]));
    body.centre = position;
    body.momentum = Vec3{velocityX / 60.0f, velocityY / 60.0f, verticalSpeed / 60.0f};
    // Each spin component is uniform in plus or minus a: with a = 2 and u1 = 0.75, 2 x (1.5 - 1)
    // gives 1.0.
    const float a = (creation & (PropCreate::Burst | PhCreate::WideSpin)) ? 10.0f : 2.0f;
    const float u1 = unitRandom();
    const float u2 = unitRandom();
    const float u3 = unitRandom();
    body.angularMomentum = Vec3{a * ((2.0f * u1) - 1.0f), a * ((2.0f * u2) - 1.0f),
                                a * ((2.0f * u3) - 1.0f)};
    // Recomputed here so both constructors leave mainPart set.
    mainPart = mainPartOf(modelHeader(), partMask);
    // The main constructor leaves the transform zero: that reads as half a turn about x.
    const float rows[9] = {transform.m[0][0], transform.m[0][1], transform.m[0][2],
                           transform.m[1][0], transform.m[1][1], transform.m[1][2],
                           transform.m[2][0], transform.m[2][1], transform.m[2][2]};
    quatFromMatrix33(body.orientation, rows);
    quatNormalize(body.orientation);
    // Derives body.rotation from the orientation before the first step, which reads it for the
    // hull contacts.
    body.update();
    // The restitution is passed negative to applyImpulse at each downward contact.
    restitution = (creation & PhCreate::SoftBounce) ? -0.1f : -0.4f;
    // Zeroing the inverse inertia keeps the contact impulses from changing the body's spin.
    if (creation & PhCreate::NoTurn) body.invInertia[0] = body.invInertia[1] = body.invInertia[2] = 0;
}

bool PhProp::hullPoint(int part, int k, Vec3* out) const {
    const VifHeader model = modelHeader();
    int8_t p[3];
    if (vifHasHullTable(model)) {
        if (!vifHullPoint(model, part, k, p)) return false;
    } else {
        // No usable hull table: the eight corners of the part's box stand in.
        VifPartBox box;
        if (!vifPartBox(model, part, &box)) return false;
        // Bit a of k picks max or min on axis a: k = 5 (binary 101) gives max x, min y and max z.
        for (int a = 0; a < 3; ++a) p[a] = (k >> a) & 1 ? box.max[a] : box.min[a];
    }
    *out = Vec3{float(p[0]), float(p[1]), float(p[2])};
    return true;
}

const char* PhProp::landingSoundName() const {
    if (!hasItem) {
        // Without an item only the prop flags count, and the wood entry wins over the metal one.
        if (propFlags & PropFlag::WoodLanding) return "game_drop_wd.anm";
        if (propFlags & PropFlag::MetalLanding) return "game_drop_mtl.anm";
        return nullptr;
    }
    const ItemType* type = itemTypeOf(&item);
    const uint64_t m = item.modifiers;
    // Weapons and shields know only bits 49 and 43; when both are set, bit 49's entry wins.
    if (type && type->bag == BagWeapons) {
        if (hasBit(m, 49)) return "game_drop_wdwpn.anm";
        if (hasBit(m, 43)) return "game_drop_mtlwpn.anm";
        return nullptr;
    }
    if (type && type->kind == KindShield) {
        if (hasBit(m, 49)) return "game_drop_wdshield.anm";
        if (hasBit(m, 43)) return "game_drop_mtlshield.anm";
        return nullptr;
    }
    static const struct {
        int bit;
        const char* name;
    } others[] = {{49, "game_drop_wd.anm"},    {47, "game_drop_chnmail.anm"},
                  {43, "game_drop_mtl.anm"},   {46, "game_drop_lthr.anm"},
                  {45, "game_drop_cloth.anm"}, {50, "game_drop_glass.anm"},
                  {53, "game_drop_ston.anm"},  {52, "game_drop_ring.anm"},
                  {51, "game_drop_necklace.anm"}, {54, "game_drop_gem.anm"}};
    // The table is read in order, so the first set bit decides: bit 49 beats bit 43, and bit 43
    // beats 46.
    for (const auto& o : others)
        if (hasBit(m, o.bit)) return o.name;
    return nullptr;
}

// The result is dropped; once stepPhysics has settled, this object is gone and nothing may follow.
void PhProp::update() { stepPhysics(); }

bool PhProp::stepPhysics() {
    // Water: one splash, looked for every eighth tick.
    if (!splashed && (gameTick & 7) == 0 && probeWater(&position, 12.0f, nullptr)) {
        splashed = 1;
        gameRandom();
        char name[40];
        std::snprintf(name, sizeof name, "foly_wtrsplash_sml%d.anm", 1);
        playFxOnObject(name, this, 0.2f);
        disturbWater(&position, 700.0f, 24.0f);
    }
    // Gravity.
    body.momentum.z -= 0.18f / body.invMass;
    // Hull contacts with the floor.
    Vec3 force{0, 0, 0}, torque{0, 0, 0};
    touching = 0;
    bool grounded = false;
    // Hull points count as touching within 2 units above the last floor height found.
    const float support = groundHeight + 2.0f;
    const int parts = vifPartCount(modelHeader()) < 32 ? vifPartCount(modelHeader()) : 32;
    for (int i = 0; i < parts; ++i) {
        if (!(partMask & (uint64_t(1) << i))) continue;
        for (int k = 0; k < 8; ++k) {
            Vec3 q;
            if (!hullPoint(i, k, &q)) break;
            const Vec3 r0 = vecSub(q, boxCentre);
            const float* row2 = body.rotation[2];
            // Only the world height of the point is worked out first, so points above the support
            // skip the full transform.
            const float z = ((row2[0] * r0.x) + (row2[1] * r0.y) + (row2[2] * r0.z)) + body.centre.z;
            if (!(z < support)) continue;
            const Vec3 w = vecAdd(mulMatrix33Vec(body.rotation, r0), body.centre);
            const Vec3 r = vecSub(w, body.centre);
            // Each skipped contact uses up one unit of contactSkip before any contact acts.
            if (contactSkip != 0) {
                --contactSkip;
                continue;
            }
            grounded = true;
            // The downward speed of the body at that point, spin included; each point below -1
            // plays the landing entry unless the prop has splashed.
            const float vz = vecCross(body.angularVelocity, r).z + (body.invMass * body.momentum.z);
            if (vz < -1.0f && !splashed) {
                const char* sound = landingSoundName();
                if (sound) playFxOnObject(sound, this, 1.0f);
            }
            if (vz < 0.0f) {
                body.applyImpulse(w, Vec3{0, 0, 1}, restitution);
                touching = 1;
            }
            const float depth = support - z;
            // The push is capped at 1 unit of depth: a point 0.5 below the support adds 0.003
            // upward force, and its torque is r x (0, 0, s).
            const float s = (depth < 1.0f ? depth : 1.0f) * 0.006f;
            if (s > 0.0f) {
                force.z += s;
                vecAddInPlace(torque, vecCross(r, Vec3{0, 0, s}));
            }
        }
    }
    // Step, friction on the ground, spin damping.
    body.integrate(force, torque, 1.0f);
    if (grounded) {
        // Ground friction takes 5% of the horizontal momentum on each grounded step; the spin
        // loses 5% on every step.
        body.momentum.x *= 0.95f;
        body.momentum.y *= 0.95f;
    }
    vecScaleInPlace(body.angularMomentum, 0.95f);
    // Height.
    position = body.centre;
    const float vx = body.momentum.x * body.invMass, vy = body.momentum.y * body.invMass;
    body.centre.z += body.invMass * body.momentum.z;
    // The next step's support height comes from this floor.
    groundHeight = findFloorBelow(&position, radius);
    if (position.z - 0.01f <= groundHeight) position.z = groundHeight;
    // Walls.
    stepAgainstWalls(this, vx, vy, body.momentum.x, body.momentum.y);
    // The wall slide may have moved the position, so the body's centre takes x and y back from it.
    body.centre.x = position.x;
    body.centre.y = position.y;
    relinkInGrid(this);
    // Rest: at the latest on the 402nd update.
    if (restCountdown < -220) {
        settle();
        return false;
    }
    const int16_t before = restCountdown;
    restCountdown = static_cast<int16_t>(restCountdown - 1);
    const Vec3& L = body.angularMomentum;
    const Vec3& P = body.momentum;
    // A still prop settles only after the countdown has reached zero, and only when all six
    // momentum components are below 0.2.
    if (before < 1 && std::fabs(L.x) < 0.2f && std::fabs(L.y) < 0.2f && std::fabs(L.z) < 0.2f &&
        std::fabs(P.x) < 0.2f && std::fabs(P.y) < 0.2f && std::fabs(P.z) < 0.2f) {
        settle();
        // False tells the caller that this object was deleted in settle.
        return false;
    }
    return true;
}

void PhProp::bodyTransform(Matrix43& out) const {
    const float (*R)[3] = body.rotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = R[j][i];
    // Subtracting the turned box centre keeps the box centre on body.centre.
    const Vec3 turned = mulMatrix33Vec(body.rotation, boxCentre);
    out.m[3][0] = body.centre.x - turned.x;
    out.m[3][1] = body.centre.y - turned.y;
    out.m[3][2] = body.centre.z - turned.z;
}

void PhProp::settle() {
    bodyTransform(transform);
    if (!hasItem) {
        void* block = allocPooledObject(int(sizeof(Prop)));
        // With no free pool block no resting prop replaces it, yet this one is still deleted.
        if (block)
            new (block) Prop(&position, lumpName, modelName, textureName, partMask,
                             static_cast<int16_t>(propFlags), &transform);
    } else {
        // A missing model row passes null model and texture to makeRestingItemProp.
        const EquipmentModelRow* row = equipmentModelRow(itemEquipModelIndex(item));
        makeRestingItemProp(position, row ? row->model : nullptr, row ? row->texture : nullptr,
                            transform, item);
    }
    // Must come last: after it, neither settle nor its caller may touch a member.
    delete this;
}

void PhProp::draw() {
    Matrix43 m;
    bodyTransform(m);
    if (hasItem) {
        // True for three ticks after interactPrompt recorded the tick, so the prop under a prompt
        // gets the pulse instead of the glow.
        if (lastPromptTick > gameTick - 3) {
            // The angle grows by 512 per tick, so the absolute cosine repeats every 64 ticks, and
            // the tint runs from 12 (pulse 0) to 24 (pulse 1).
            const float pulse = std::fabs(cosAngle16(static_cast<Angle16>(static_cast<uint32_t>(gameTick - 32) * 512u)));
            tintSceneLight(255, 255, 255, static_cast<int16_t>(static_cast<int>((pulse * 12.0f) + 12.0f)));
        } else {
            setItemGlow(item, 5.0f);
        }
    }
    drawModel(model, texture, &body.centre, &m, nullptr, partMask);
    if (hasItem) {
        // Only an item prop changed the draw settings and the light, so only it restores them.
        resetModelDrawSettings();
        restoreSceneLightColours();
    }
}

// Records the tick that draw reads for the highlight; the prompt is always offered.
int PhProp::interactPrompt(uint16_t* text, int) {
    lastPromptTick = gameTick;
    appendPickUpPrompt(text, item);
    return 1;
}

void PhProp::interact(int player) {
    // The pick-up's weapon notice may already have deleted the prop.
    ObjectRef self(this);
    // A refused pick-up (0) leaves the prop in place.
    if (pickUpItem(player, &item) == 1 && self.get() == this) delete this;
}
