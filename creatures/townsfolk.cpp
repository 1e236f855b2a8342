/*
 * Runs the towns' passers-by: a shared base holds the wander, guard-avoidance and chat logic, and
 * four subclasses choose a random look and the clips for each state. update drives the AI state:
 * idle turns at once into wander, wander calls the virtual walk, and chat faces the partner until
 * the shared stateTimer passes. touch and bumped start or join a chat, gated by that same timer,
 * which also serves as the post-chat cooldown and, for the dwarf, the walk deadline. Each
 * subclass's setState plays clips by asset row (the lump row is row 0, the first model row 1) and
 * stores the state through mappedState.
 */
#include "creatures/townsfolk.h"

#include "creatures/creature_pattern.h"
#include "creatures/town_guard.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "render/glow_sprites.h"
#include "render/vif_model.h"

#include <cmath>

namespace {

AssetTable townFemale1Assets[] = {
    assetLumpRow("twoman1.lmp"),
    {"woman1.vif", {nullptr}},          {"woman1.tex", {nullptr}},
    {"w1_idle1.anm", {nullptr}},        {"w1_idle2.anm", {nullptr}},
    {"w1_walk1fast.anm", {nullptr}},    {"w1_walk1slow.anm", {nullptr}},
    {"w1_walk2fast.anm", {nullptr}},    {"w1_walk2slow.anm", {nullptr}},
    {nullptr, {nullptr}},
};

AssetTable townFemale2Assets[] = {
    assetLumpRow("twoman2.lmp"),
    {"woman2.vif", {nullptr}},          {"woman2.tex", {nullptr}},
    {"woman2_texture2.vif", {nullptr}}, {"woman2_texture2.tex", {nullptr}},
    {"woman2_texture3.vif", {nullptr}}, {"woman2_texture3.tex", {nullptr}},
    {"woman2_texture4.vif", {nullptr}}, {"woman2_texture4.tex", {nullptr}},
    {"woman2_texture5.vif", {nullptr}}, {"woman2_texture5.tex", {nullptr}},
    {"w2_idle1.anm", {nullptr}},        {"w2_idle2.anm", {nullptr}},
    {"w2_walk1.anm", {nullptr}},        {"w2_walk2.anm", {nullptr}},
    {nullptr, {nullptr}},
};

AssetTable townMale1Assets[] = {
    assetLumpRow("tman1.lmp"),
    {"man1.vif", {nullptr}},       {"man1.tex", {nullptr}},
    {"man1_blue.vif", {nullptr}},  {"man1_blue.tex", {nullptr}},
    {"manidle_1.anm", {nullptr}},  {"manwalk_1.anm", {nullptr}},
    {nullptr, {nullptr}},
};

AssetTable townDwarfAssets[] = {
    assetLumpRow("dwarf_m.lmp"),
    {"dwarf_1.vif", {nullptr}},              {"dwarf_1.tex", {nullptr}},
    {"dwarf_2.vif", {nullptr}},              {"dwarf_2.tex", {nullptr}},
    {"dwarf_3.vif", {nullptr}},              {"dwarf_3.tex", {nullptr}},
    {"dwarf_4.vif", {nullptr}},              {"dwarf_4.tex", {nullptr}},
    {"dwarf_5.vif", {nullptr}},              {"dwarf_5.tex", {nullptr}},
    {"dwarf_1_idle1.anm", {nullptr}},        {"dwarf_1_idle2.anm", {nullptr}},
    {"dwarf_1_idle3_talk.anm", {nullptr}},   {"dwarf_1_idle4_listen.anm", {nullptr}},
    {"dwarf_1_walk.anm", {nullptr}},
    {nullptr, {nullptr}},
};

constexpr int kActivationRadius = 600;
constexpr int kWanderRadius = 1000;
constexpr float kGuardClearance = 150.0f;  // half-width of the box searched for guards
// A chat started by touch lasts 180 to 359 ticks.
constexpr int32_t kChatBase = 180, kChatSpread = 180;
// Once a chat ends, touch and bumped ignore this person for 720 ticks, since both need the timer
// to have passed.
constexpr int32_t kChatCooldown = 720;
constexpr int32_t kJoinExtra = 60;           // a joiner chats this much longer
constexpr int32_t kDwarfWalkTicks = 300;
constexpr float kBlend = 0.3f, kDwarfBlend = 0.1f;

// TownFemale1's second animation set (and the look bit that selects it).
constexpr uint32_t kSecondSet = 0x80;

// Strict comparison: at the tick the timer names it has not yet passed.
bool timerPassed(const Creature& c) { return c.stateTimer < gameTick; }

// The pattern's setState tail for the values every passer-by maps the same way.
int mappedState(int state) {
    // Resume chase is stored as chase, and melee as wander, so update walks on toward whatever
    // goal is already set.
    if (state == AiResumeChase) return AiChase;
    if (state == AiMelee) return AiWander;
    return state;
}

// Ignores height: a = (0,0,5) and b = (3,4,0) are 5 apart.
float horizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

TownFolk* asTownFolk(GameObject* object) { return dynamic_cast<TownFolk*>(object); }

TownFolk::TownFolk(const Vec3* p, int16_t heading, AssetTable* table, ObjectParams params, float speed)
    : Creature(p, heading, table, 10, params) {
    hitPoints = 10;
    armour = 1;
    minDamage = 0;
    maxDamage = 1;
    experience = 1.0f;
    turnRate = 0.8f;
    radius = 20.0f;
    drawRadius = 20;
    moveSpeed = speed;
    active = 0;
    stateTimer = 0;
    aiState = AiIdle;
    // Peaceful is set here for all four classes.
    flags |= Peaceful;
    joinSlowBucket(*this);
}

// The partner link is dropped before the object goes; touch and bumped likewise drop the old link
// before setting a new one.
TownFolk::~TownFolk() { chatPartner.clear(); }

const uint8_t* TownFolk::lookModel() const { return classAsset(*this, 1); }

void TownFolk::updatePartMask() {
    // The mask is taken from the model the look draws, so lookModel must already answer for the
    // chosen set; the subclasses set lookSet and modelVariant before calling this.
    partMask = modelDrawPartMask(modelView(lookModel()), variantBits);
}

void TownFolk::loopRow(int row, float blend) { loopClip(*this, classAssetName(*this, row), blend); }

void TownFolk::startWalking() {
    resetPathFields(*this);
    pickWanderGoal(kWanderRadius);
}

void TownFolk::walk() {
    // The guard search runs only when onAiFrame(8) holds; between searches the offset found last
    // keeps steering. It is zeroed first, so a search that finds no guard ends the avoidance.
    if (onAiFrame(8)) {
        GameObject* found[32];
        const Vec3 lo{position.x - kGuardClearance, position.y - kGuardClearance, position.z};
        const Vec3 hi{position.x + kGuardClearance, position.y + kGuardClearance, position.z};
        // The box is 300 by 300 centred on this person, with one height for both corners; at most
        // 32 objects are examined.
        const int n = queryObjectsInBox(&lo, &hi, found, 32);
        avoidOffset = Vec3{0, 0, 0};
        for (int i = 0; i < n; ++i)
            if (asGuard(found[i])) {
                // Points from the first guard found toward this person: a guard at (100, 0) and
                // self at (0, 0) give (−100, 0), so the walker turns to face −x.
                avoidOffset = vecSub(position, found[i]->position);
                break;
            }
    }
    // While avoiding, headForGoal is skipped and a fresh wander goal is drawn every frame, so the
    // walk after the guard is out of range starts from a new goal.
    if (avoidOffset.x != 0 || avoidOffset.y != 0) {
        const Vec3 away = vecAdd(position, avoidOffset);
        turnToward(0, &away);
        Vec3 v{cosAngle16(heading) * moveSpeed, sinAngle16(heading) * moveSpeed, 0};
        moveStep(&v);
        // Kept as it was: the way away from the guard is drawn as a red line by the particle
        // pass, in play too.
        queueEffectLine(EffectLine{position.x, position.y, position.z, away.x, away.y, away.z,
                                   0xff, 0, 0, 0xff, 0xff, 0, 0, 0xff});
        pickWanderGoal(kWanderRadius);
    } else if (!headForGoal()) {
        ++stepFailures;
    }
    // Four failed steps (only counted when not avoiding) draw a new goal and reset the count.
    if (stepFailures > 3) {
        pickWanderGoal(kWanderRadius);
        stepFailures = 0;
    }
}

void TownFolk::update() {
    updateAfflictions(classModel());
    updateActivation(kActivationRadius);
    advanceAnimations(anim, 1.0f, position);
    switch (aiState) {
    // Every subclass's setState(AiWander) stores AiWander, so idle lasts a single update.
    case AiIdle: setState(AiWander); break;
    case AiWander: walk(); break;
    case AiResumeChase: approachPoint(); break;
    case kTownFolkChat:
        if (GameObject* partner = chatPartner.get()) {
            turnToward(0, &partner->position);
            // The cooldown is written before setState(AiIdle), which no subclass's idle case
            // changes, so it survives into the next wander except for the dwarf, whose wander
            // resets the timer to 300 ticks.
            if (timerPassed(*this)) {
                stateTimer = gameTick + kChatCooldown;
                setState(AiIdle);
            }
        } else {
            // A partner that no longer resolves ends the chat at once, with no cooldown written.
            setState(AiIdle);
        }
        break;
    default: break;
    }
}

void TownFolk::touch(GameObject* other) {
    if (!timerPassed(*this)) return;
    TownFolk* them = asTownFolk(other);
    // A partner still in a chat or its cooldown has a future timer and is refused, so touch only
    // pairs two free people; bumped is what lets a newcomer join a running chat.
    if (!them || !timerPassed(*them)) return;
    chatPartner.clear();
    chatPartner.set(them);
    setState(kTownFolkChat);
    // The timer is set after setState, which does not touch it for the chat state in any subclass.
    stateTimer = gameTick + kChatBase + int32_t(gameRandom() % uint32_t(kChatSpread));
}

void TownFolk::bumped(GameObject** overlapped) {
    // Only the first overlapped object is tried; the base Creature handling below runs in every
    // case.
    if (timerPassed(*this) && overlapped && overlapped[0]) {
        TownFolk* them = asTownFolk(overlapped[0]);
        if (them && them->aiState == kTownFolkChat) {
            chatPartner.clear();
            chatPartner.set(them);
            setState(kTownFolkChat);
            // The joiner ends 60 ticks after the one it joined: a partner due to end at tick 1000
            // makes this person end at 1060.
            stateTimer = them->stateTimer + kJoinExtra;
        }
    }
    Creature::bumped(overlapped);
}

// ---- TownFemale1 ----

AssetTable* TownFemale1::classAssets() { return townFemale1Assets; }

TownFemale1::TownFemale1(const Vec3* p, int16_t heading, ObjectParams params)
    : TownFolk(p, heading, townFemale1Assets, params, 30.0f) {
    startFirstClip(*this, "w1_idle1.anm", true);
    const uint32_t a = gameRandom();
    // Bit 0 picks part 1, else bit 1 picks part 2, else neither; bit 2 or else bit 3 adds 4 or 8.
    // Example: a = 6 gives 2 | 4 = 6.
    uint32_t selection = (a & 1) ? 1 : (a & 2) ? 2 : 0;
    if (a & 4) selection |= 4;
    else if (a & 8) selection |= 8;
    // One time in five one of 0x10, 0x20, 0x40 is added, taken by the first of those bits set in
    // the same a; the second animation set is an independent one in five.
    if (gameRandom() % 5 == 0) {
        if (a & 0x10) selection |= 0x10;
        else if (a & 0x20) selection |= 0x20;
        else if (a & 0x40) selection |= 0x40;
    }
    if (gameRandom() % 5 == 0) selection |= kSecondSet;
    variantBits = selection;
    updatePartMask();
}

void TownFemale1::draw() { drawCreatureModel(*this); }

void TownFemale1::setState(int state) {
    const bool second = (variantBits & kSecondSet) != 0;
    switch (state) {
    case AiIdle:
    // Rows 3 and 4 are the first and second idle; rows 5 and 7 the fast walks, 6 and 8 the slow
    // ones.
    case kTownFolkChat: loopRow(second ? 4 : 3, kBlend); break;
    case AiWander:
        startWalking();
        // One walk in ten is fast, at speed 50; the rest move at 30.
        if (gameRandom() % 10 == 0) {
            moveSpeed = 50.0f;
            loopRow(second ? 7 : 5, kBlend);
        } else {
            moveSpeed = 30.0f;
            loopRow(second ? 8 : 6, kBlend);
        }
        break;
    default: break;
    }
    aiState = int16_t(mappedState(state));
}

// ---- TownFemale2 ----

AssetTable* TownFemale2::classAssets() { return townFemale2Assets; }

TownFemale2::TownFemale2(const Vec3* p, int16_t heading, ObjectParams params)
    : TownFolk(p, heading, townFemale2Assets, params, 45.0f) {
    startFirstClip(*this, "w2_idle1.anm", true);
    // lookSet picks the walk (row 14 at speed 60, else row 13 at 45); modelVariant picks the model
    // and texture pair.
    lookSet = int32_t(gameRandom() & 1);
    modelVariant = int32_t(gameRandom() % 5);
    variantBits = 0;
    updatePartMask();
}

// Pairs start at row 1: variant 4 draws row 9 with texture row 10.
const uint8_t* TownFemale2::lookModel() const { return classAsset(*this, 1 + 2 * modelVariant); }

void TownFemale2::draw() {
    drawTinted(lookModel(), classAsset(*this, 2 + 2 * modelVariant), nullptr);
}

void TownFemale2::setState(int state) {
    switch (state) {
    case AiIdle: loopRow(11, kBlend); break;
    // Chat plays either idle row at random.
    case kTownFolkChat: loopRow((gameRandom() & 1) ? 12 : 11, kBlend); break;
    case AiWander:
        startWalking();
        moveSpeed = lookSet ? 60.0f : 45.0f;
        loopRow(lookSet ? 14 : 13, kBlend);
        break;
    default: break;
    }
    aiState = int16_t(mappedState(state));
}

// ---- TownMale1 ----

AssetTable* TownMale1::classAssets() { return townMale1Assets; }

TownMale1::TownMale1(const Vec3* p, int16_t heading, ObjectParams params)
    : TownFolk(p, heading, townMale1Assets, params, 60.0f) {
    startFirstClip(*this, "manidle_1.anm", true);
    const uint32_t c = gameRandom();
    // Bit 0 picks the blue model and texture, rows 3 and 4.
    lookSet = int32_t(c & 1);
    uint32_t selection = (c & 2) ? 1 : (c & 4) ? 2 : 0;
    // Three bits per group: a first, a second and an extra part.
    static constexpr uint32_t kGroups[4][3] = {
        {0x4, 0x8, 0x10}, {0x20, 0x40, 0x80}, {0x100, 0x200, 0x400}, {0x800, 0x1000, 0x2000}};
    // The first of bits 3, 4 and 5 set picks group 0, 1 or 2, none of them group 3.
    const int g = (c & 0x8) ? 0 : (c & 0x10) ? 1 : (c & 0x20) ? 2 : 3;
    if (c & 0x40) {
        selection |= kGroups[g][0];
    } else if (c & 0x80) {
        selection |= kGroups[g][1];
    } else if ((gameRandom() & 3) == 0) {
        selection |= 1u << (14 + (gameRandom() & 3));
    }
    // The extra part is withheld when bit 16 or 17 was chosen. Example: c = 0x148 gives group 0,
    // 0x4 from bit 6 and 0x10 from bit 8, so selection 0x14 with lookSet 0.
    if ((c & 0x100) && !(selection & 0x30000)) selection |= kGroups[g][2];
    variantBits = selection;
    updatePartMask();
}

const uint8_t* TownMale1::lookModel() const { return classAsset(*this, lookSet ? 3 : 1); }

void TownMale1::draw() { drawTinted(lookModel(), classAsset(*this, lookSet ? 4 : 2), nullptr); }

void TownMale1::setState(int state) {
    switch (state) {
    case AiIdle:
    case kTownFolkChat: loopRow(5, kBlend); break;
    case AiWander:
        startWalking();
        loopRow(6, kBlend);
        break;
    default: break;
    }
    aiState = int16_t(mappedState(state));
}

// ---- TownDwarf ----

AssetTable* TownDwarf::classAssets() { return townDwarfAssets; }

TownDwarf::TownDwarf(const Vec3* p, int16_t heading, ObjectParams params)
    : TownFolk(p, heading, townDwarfAssets, params, 30.0f) {
    startFirstClip(*this, "dwarf_1_idle1.anm", true);
    // lookSet picks one of five model and texture pairs (rows 1 to 10) and variantBits one of bits
    // 0 to 6.
    lookSet = int32_t(gameRandom() % 5);
    variantBits = 1u << (gameRandom() % 7);
    updatePartMask();
}

const uint8_t* TownDwarf::lookModel() const { return classAsset(*this, 2 * lookSet + 1); }

void TownDwarf::draw() { drawTinted(lookModel(), classAsset(*this, 2 * lookSet + 2), nullptr); }

void TownDwarf::walk() {
    // The obstacle probe reaches 10 past the dwarf's radius and refreshes only when onAiFrame(8)
    // holds.
    if (onAiFrame(8)) steerAroundObstacles(&avoidVector, this, radius + 10.0f, 0, nullptr);
    // The dwarf turns aside only when both components are nonzero; otherwise it faces its goal. It
    // always steps along its heading rather than using headForGoal.
    if (avoidVector.x != 0 && avoidVector.y != 0) {
        const Vec3 aside = vecAdd(position, avoidVector);
        turnToward(0, &aside);
    } else {
        turnToward(0, &goalPoint);
    }
    Vec3 v{cosAngle16(heading) * moveSpeed, sinAngle16(heading) * moveSpeed, 0};
    moveStep(&v);
    // The walk deadline shares the creature's timer with the chat cooldown.
    if (horizontalDistance(position, goalPoint) < 3.0f * radius || timerPassed(*this)) setState(AiIdle);
}

void TownDwarf::setState(int state) {
    switch (state) {
    // Idle plays row 11 or 12 at random and chat the talk or listen row (13 or 14), all at blend
    // 0.1.
    case AiIdle: loopRow((gameRandom() & 1) ? 12 : 11, kDwarfBlend); break;
    case kTownFolkChat: loopRow((gameRandom() & 1) ? 13 : 14, kDwarfBlend); break;
    case AiWander:
        // Only the deadline and the goal: the path fields stay as they are.
        stateTimer = gameTick + kDwarfWalkTicks;
        pickWanderGoal(kWanderRadius);
        loopRow(15, kDwarfBlend);
        break;
    default: break;
    }
    aiState = int16_t(mappedState(state));
}
