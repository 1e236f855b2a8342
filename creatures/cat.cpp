/*
 * Runs an ambient cat as a small state machine on its own clock. Idle and sitting phases end at
 * changeDeadline and start a walk or gallop, which in turn ends in a sit or an idle, while
 * fidgetDeadline spaces out one-shot fidget clips. Moving states first rebuild the animation stack
 * with buildLayers; updateLean then weights channels 2 and 3 by the turn blend, and draw turns the
 * model by the resulting lean. Each update runs the shared damage, affliction, activation,
 * animation and knock-back steps before the state switch.
 */
#include "creatures/cat.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"

#include <algorithm>

namespace {

// Row 1 is the model that classModel returns, and rows 2..10 are the nine coat textures, drawn as
// kCoatRow + coatIndex; the clips follow, and the null row ends the table.
AssetTable catAssets[] = {
    assetLumpRow("cat.lmp"),
    {"cata.vif", {nullptr}},            {"cata.tex", {nullptr}},            {"catb.tex", {nullptr}},
    {"catc.tex", {nullptr}},            {"catd.tex", {nullptr}},            {"cate.tex", {nullptr}},
    {"catf.tex", {nullptr}},            {"catg.tex", {nullptr}},            {"cath.tex", {nullptr}},
    {"cati.tex", {nullptr}},            {"cat_gallop.anm", {nullptr}},      {"cat_gallopleft.anm", {nullptr}},
    {"cat_gallopright.anm", {nullptr}}, {"cat_idlea.anm", {nullptr}},       {"cat_idleb.anm", {nullptr}},
    {"cat_sitidlea.anm", {nullptr}},    {"cat_sitidleb.anm", {nullptr}},    {"cat_sitidlec.anm", {nullptr}},
    {"cat_walk.anm", {nullptr}},        {"cat_walkleft.anm", {nullptr}},    {"cat_walkright.anm", {nullptr}},
    {nullptr, {nullptr}},
};

constexpr int kActivationRadius = 600;
constexpr int kCoatRow = 2;
constexpr int kCoats = 9;
// Passed to oneShotClip with each fidget; update tests the same bit in anim.flags, so a new fidget
// never starts while one is running.
constexpr uint16_t kFidgetClip = 0x20;
constexpr uint16_t kFidgetRuns = 0x20;
constexpr float kWalkSpeed = 20.0f;
constexpr float kGallopSpeed = 40.0f;

} // namespace

AssetTable* Cat::classAssets() { return catAssets; }

Cat::Cat(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, catAssets, 1000, params) {
    scaleCreatureStats(this, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f);
    moveSpeed = kWalkSpeed;
    turnRate = 0.5f;
    radius = 10.0f;
    attackLength = 0;
    changeDeadline = fidgetDeadline = 0;
    // Each cat draws its coat (0..8) and its size; a draw below 65536 gives a scale from 1.5 up to
    // 2.0.
    coatIndex = int32_t(gameRandom() % kCoats);
    drawScale = 1.5f + 0.5f * (float(gameRandom()) / 65536.0f);
    playerIndex = getIntParam("type");
    active = 0;
    // Any nonzero type starts sitting, and only type 0 ever gets up from a sit by itself.
    if (type() != 0) {
        aiState = kCatSitting;
        startFirstClip(*this, "cat_sitidlea.anm", false);
    } else {
        aiState = AiIdle;
        startFirstClip(*this, "cat_idlea.anm", false);
    }
    updatePartMask();
    joinSlowBucket(*this);
}

void Cat::buildLayers(const char* gait, const char* left, const char* right) {
    // The old base is copied before the channels are released and rebuilt: copied after, it
    // would be the new base (or a released channel).
    const AnimChannel oldBase = anim.count > 0 ? anim.channels[0] : AnimChannel{};
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    addLayerChannel(*this, "cat_idlea.anm", 1.0f);
    addLayerChannel(*this, gait, 0.0f);
    addLayerChannel(*this, left, 0.0f);
    addLayerChannel(*this, right, 0.0f);
    // The old base fades only when one existed and a slot is left after the four layers; channel 1
    // stays at weight 0 until setState fades it in.
    if (oldBase.clip && anim.count < anim.capacity) {
        AnimChannel& fading = anim.channels[anim.count++];
        fading = oldBase;
        fading.cache = nullptr;  // released with the others
        fading.inWeight = 1.0f;
        fading.inRate = kLayerFadeOutRate;
        anim.flags |= fading.flags;
    }
}

void Cat::buildWalkLayers() { buildLayers("cat_walk.anm", "cat_walkleft.anm", "cat_walkright.anm"); }
void Cat::buildGallopLayers() { buildLayers("cat_gallop.anm", "cat_gallopleft.anm", "cat_gallopright.anm"); }

void Cat::touch(GameObject*) {
    if (type() == 1) return;
    // A single channel means the layered stack is not built yet, so a touch startles a resting cat
    // once, and further touches do nothing while the layers stand.
    if ((aiState == AiIdle || aiState == kCatSitting) && anim.count == 1) {
        buildGallopLayers();
        setState(AiChase);
    }
}

void Cat::draw() {
    // The lean is applied to the heading only for the draw; the real heading is restored so
    // movement and the AI are unaffected.
    const int16_t facing = heading;
    heading = int16_t(heading - int16_t(turnLean));
    drawTinted(classAsset(*this, 1), classAsset(*this, kCoatRow + coatIndex), nullptr);
    heading = facing;
}

void Cat::startMoving() {
    // One random bit chooses between a gallop with AiChase and a walk with AiWander.
    if (gameRandom() & 1) {
        buildGallopLayers();
        setState(AiChase);
    } else {
        buildWalkLayers();
        setState(AiWander);
    }
}

void Cat::updateLean() {
    if (aiState == AiWander || aiState == AiChase || aiState == AiResumeChase || aiState == AiFlee) {
        // Example: a blend of 1.1 gives v = 1 and a lean of 2177 Angle16 units, about 12 degrees;
        // outside the moving states the turn layers instead fade by kLayerFadeOutRate a frame,
        // down to 0.
        const float v = stepTurnBlend(*this, turnBlend, turnBlendSpeed) / 1.1f;
        turnLean = int32_t(v * 2177.0f);
        setTurnLayers(anim.count > 2 ? &anim.channels[2] : nullptr, anim.count > 3 ? &anim.channels[3] : nullptr, v);
    } else {
        for (int i = 2; i <= 3 && i < anim.count; ++i)
            anim.channels[i].inWeight = std::max(0.0f, anim.channels[i].inWeight + kLayerFadeOutRate);
    }
}

void Cat::update() {
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    updateActivation(kActivationRadius);
    advanceAnimation(1.0f);
    applyKnockback(1.0f);
    updateLean();

    switch (aiState) {
    case AiIdle:
        if (changeDeadline < clock && anim.count == 1) {
            startMoving();
        } else if (fidgetDeadline < clock && !(anim.flags & kFidgetRuns)) {
            fidgetDeadline = clock + 120 + int32_t(gameRandom() % 300);
            oneShotClip(*this, "cat_idleb.anm", 0.01f, 0.01f, kFidgetClip);
        }
        break;
    case AiWander:
    case AiChase:
        // A walk or gallop ends in a sit or an idle with equal odds.
        if (changeDeadline < clock) setState((gameRandom() & 1) ? kCatSitting : AiIdle);
        else wanderState(*this, false, 300);
        break;
    case kCatSitting:
        // Getting up also waits for the attack channel to finish.
        if (changeDeadline < clock && type() == 0 && anim.count == 1 && !(anim.flags & kAttackChannelRuns)) {
            startMoving();
        } else if (fidgetDeadline < clock && !(anim.flags & kFidgetRuns)) {
            fidgetDeadline = clock + 240 + int32_t(gameRandom() % 480);
            oneShotClip(*this, (gameRandom() & 1) ? "cat_sitidlec.anm" : "cat_sitidleb.anm", 0.2f, 0.3f, kFidgetClip);
        }
        break;
    default: break;
    }
}

void Cat::setState(int state) {
    switch (state) {
    case AiIdle:
        // Idle lasts 60..179 frames, with the first fidget after 120..179.
        changeDeadline = clock + 60 + int32_t(gameRandom() % 120);
        fidgetDeadline = clock + 120 + int32_t(gameRandom() % 60);
        loopClip(*this, "cat_idlea.anm", 0.5f);
        break;
    case AiWander:
    case AiChase:
        resetPathFields(*this);
        pickWanderGoal(300);
        moveSpeed = state == AiChase ? kGallopSpeed : kWalkSpeed;
        // A walk or gallop lasts 180..479 frames; channel 1, the gait, is faded in when the layers
        // exist.
        changeDeadline = clock + 180 + int32_t(gameRandom() % 300);
        if (anim.count > 1) fadeInLayer(&anim.channels[1]);
        break;
    case AiResumeChase:
    // Stored as a chase without new deadlines or goal, so the running walk or gallop keeps its
    // timing.
    case AiMelee: state = AiChase; break;
    case AiHitReaction: return;  // a cat does not flinch
    case kCatSitting:
        // A sit lasts 1200..2999 frames.
        changeDeadline = clock + 1200 + int32_t(gameRandom() % 1800);
        fidgetDeadline = clock + 240 + int32_t(gameRandom() % 480);
        loopClip(*this, "cat_sitidlea.anm", 0.3f);
        break;
    default: break;  // stored only: a killed cat stays where it is without a death clip
    }
    aiState = int16_t(state);
}
