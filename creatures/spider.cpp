/*
 * Spider and SmallSpider creatures. The constructors roll hit points, set size and speeds, start
 * the idle clip, register the clip events and pick a kind from the level name. Each update gets
 * this frame's clip event bits from runPrologue and then acts on aiState. setState enters a
 * state's clip and speed and records aiState last. SmallSpider reuses all of this and changes only
 * its traits, speeds, size and shadow handling; spiderKind chooses both the model drawn and the
 * death decal.
 */
#include "creatures/spider.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "render/floor_sprites.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"

#include <cstring>

namespace {

// Rows are read by position through classAsset. The common, ice and onyx model and texture pairs
// must stay at rows 1 to 6 in that order for kModelRow, and the null row ends the table.
AssetTable spiderAssets[] = {
    assetLumpRow("spider.lmp"),
    {"spider.vif", {nullptr}},     {"spider.tex", {nullptr}},
    {"icespider.vif", {nullptr}},  {"icespider.tex", {nullptr}},
    {"onyxspider.vif", {nullptr}}, {"onyxspider.tex", {nullptr}},
    {"idle_1.anm", {nullptr}},     {"walk.anm", {nullptr}},
    {"attack1.anm", {nullptr}},    {"hit.anm", {nullptr}},
    {"death.anm", {nullptr}},      {"run.anm", {nullptr}},
    {"idle_2.anm", {nullptr}},     {"grun1.vag", {nullptr}},
    {"sattack1.vag", {nullptr}},   {"sattack2.vag", {nullptr}},
    {"sdeath1.vag", {nullptr}},    {"sdeath2.vag", {nullptr}},
    {"shit1.vag", {nullptr}},      {"shit2.vag", {nullptr}},
    {"shit3.vag", {nullptr}},      {nullptr, {nullptr}},
};

// Each row gives a clip two (time, bit) events. In update, bit 1 cues a sound, bit 2 the bite and
// bit 4 the death decal.
constexpr ClipEventRow kClipEvents[] = {
    {"attack1.anm", {0.3f, 2}, {0.3f, 1}},
    {"run.anm", {0.01f, 1}, {0, 0}},
    {"death.anm", {0.4f, 4}, {0.4f, 1}},
};

// The model and texture rows by kind.
constexpr int kModelRow[3] = {1, 3, 5};
constexpr uint32_t kIceTraits = 0x2100;

} // namespace

AssetTable* Spider::classAssets() { return spiderAssets; }

const Spider::Traits& Spider::spiderTraits() const {
    // This is read through the virtual spiderTraits, so a SmallSpider uses its own values. A decal
    // base of 50 gives death decals of size 50 to 59.
    static constexpr Traits traits{0.5f, 0x40004, 1, 50};
    return traits;
}

const Spider::Traits& SmallSpider::spiderTraits() const {
    static constexpr Traits traits{1.0f, 4, 2, 30};
    return traits;
}

Spider::Spider(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, spiderAssets, 0, params) {
    // Two rolls of 0 to 7 on a base of 32 give 32 to 46 hit points, clustered near 39.
    int hp = 32 + int(gameRandom() & 7);
    hp += int(gameRandom() & 7);
    hitPoints = int16_t(hp);
    scaleCreatureStats(this, 8.0f, 1.0f, 1.6f, 1.6f, 5.5f);
    radius = 48.0f;
    turnRate = 0.7f;
    drawScale = 1.0f;
    drawOffset = 0;
    moveSpeed = 80.0f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    startFirstClip(*this, "idle_1.anm", true);
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    // A name holding both "ice" and "tower" makes ice spiders.
    if (std::strstr(currentLevelName, "ice")) {
        // Only the ice kind also has resistanceFlags replaced by kIceTraits.
        spiderKind = SpiderIce;
        resistanceFlags = kIceTraits;
    } else if (std::strstr(currentLevelName, "tower")) {
        spiderKind = SpiderOnyx;
    }
}

// The whole Spider constructor runs first, so the hit point roll, clip events and kind choice
// apply here too; the values below overwrite Spider's.
SmallSpider::SmallSpider(const Vec3* p, int16_t facing, ObjectParams params) : Spider(p, facing, params) {
    flags |= 0x100000;
    // Its own scaling replaces the Spider's (the scaling sets the stats outright).
    scaleCreatureStats(this, 2.0f, 1.0f, 0.7f, 1.2f, 1.5f);
    moveSpeed = 50.0f;
    turnRate = 0.4f;
    radius = 15.0f;
    drawScale = 0.5f;
    drawOffset = -6.0f;
}

void Spider::update() {
    const Traits& t = spiderTraits();
    const uint8_t events = runPrologue(*this, PrologueSpec{600, t.knockback});
    auto runSound = [&] {
        // Bit 1 comes from run.anm's event at 0.01, so the running sound plays at the trait's
        // pitch each time the run clip passes it.
        if (events & 1) playClassSound(*this, "grun1.vag", t.runPitch);
    };
    switch (aiState) {
    case AiIdle: idleState(*this, false); break;
    case AiWander: wanderState(*this, reachTest(*this), 200); break;
    case AiChase: {
        runSound();
        float reach = 0;
        GameObject* target = chaseTarget(*this, reach);
        // With no target nothing happens this frame. A target seen within reach plus 30 and angle
        // 2000 starts the bite; otherwise the spider keeps closing in.
        if (!target) break;
        if (canSee(target, reach + 30.0f, 2000))
            setState(AiMelee);
        else
            pursue(target, reach, 0);
        break;
    }
    case AiResumeChase:
        runSound();
        approachPoint();
        break;
    case AiMelee:
        if (events & 1) playClassSound(*this, (gameRandom() & 1) ? "sattack2.vag" : "sattack1.vag");
        if (target.get() && (events & 2)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, t.biteKind);
            attackLength = float(15 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        // The decal drops when death.anm fires bit 4 at 0.4. Onyx and hidden spiders leave none,
        // and the size is decalBase plus 0 to 9.
        if (spiderKind != SpiderOnyx && (events & 4) && !(flags & Hidden)) {
            const Angle16 angle = Angle16(gameRandom());
            const float size = float(t.decalBase + int(gameRandom() % 10));
            addFloorSprite(position, angle, size, spiderKind == SpiderIce ? 10 : 6, 1);
        }
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    default: break;
    }
}

void Spider::drawBody() {
    // An out-of-range kind draws as common. For example, SpiderIce (1) takes row 3 for the model
    // and row 4 for its texture.
    const int row = kModelRow[spiderKind >= 0 && spiderKind < 3 ? spiderKind : 0];
    drawTinted(classAsset(*this, row), classAsset(*this, row + 1), nullptr);
}

void Spider::draw() {
    // The doubled shadow scale holds only while the body draws. Both shadow values are put back
    // afterwards, so later draws don't inherit them.
    shadowScale = 2.0f;
    drawBody();
    shadowScale = 1.0f;
    shadowDarkness = kDefaultShadowDarkness;
}

void SmallSpider::draw() { drawBody(); }

void Spider::setState(int state) {
    // In a nonzero mode a wander request is dropped and aiState stays unchanged. Any state but
    // chase takes the virtual walkSpeed: 80 here, 50 for SmallSpider.
    if (mode != 0 && state == AiWander) return;
    if (state != AiChase) moveSpeed = walkSpeed();
    switch (state) {
    case AiIdle:
        enterIdle(*this, 120, 300, "idle_1.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 200, "walk.anm", 0.3f);
        break;
    case AiChase:
        moveSpeed = runSpeed();
        resetPathFields(*this);
        if (aiState != AiResumeChase) loopClip(*this, "run.anm", 0.3f);
        break;
    // A resume request is recorded as AiChase, with the walk speed set above and no clip change.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "idle_2.anm", 0.1f, "attack1.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction: {
        // A hit does not cut short a bite whose attack channel still runs; aiState stays AiMelee.
        if (aiState == AiMelee && (anim.flags & kAttackChannelRuns)) return;
        static const char* const kHurt[3] = {"shit1.vag", "shit2.vag", "shit3.vag"};
        playClassSound(*this, kHurt[gameRandom() % 3]);
        oneShotClip(*this, "hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    }
    case AiDying:
        runDeathScript();
        if (!(flags & Hidden)) playClassSound(*this, "sdeath1.vag");
        pushDeathClip(*this, "death.anm", 0.3f);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
