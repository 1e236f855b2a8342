// The save crystal.
#include "props/save_crystal.h"

#include "anim/anim_clip.h"
#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "props/trigger.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "props/prop_hooks.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "script/conversation.h"
#include "objects/free_spot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Row 0 is the crystal's lump, and a null row ends the table. The row order must match
// CrystalAsset.
AssetTableRow crystalAssets[] = {assetLumpRow("crystal.lmp"),
                                 {"book.vif", {nullptr}},
                                 {"book.tex", {nullptr}},
                                 {nullptr, {nullptr}}};
enum CrystalAsset { kBookModel = 1, kBookTexture = 2 };

constexpr int16_t kLightColour[4] = {140, 140, 300, -16};
constexpr int32_t kActivationRadius = 480;
constexpr int32_t kNoSaveMessageFrames = 60;
// The burst ring's radius grows by this much each burst frame: it is 6.5 at frame 2 and 698.75 at
// frame 215.
constexpr float kBurstRingStep = 3.25f;
constexpr float kBurstSpeed = 6.98f;

// The save system is busy while its task is not idle (nothing ever disables it).
bool saveSystemBusy() {
    // When the hook is unset, the save system counts as not busy.
    return propHooks.saveSystemBusy && propHooks.saveSystemBusy();
}

// This is null until the table is bound and the row's data has loaded. draw() checks for that
// before drawing.
const uint8_t* asset(const SaveCrystal& c, int row) {
    return static_cast<const uint8_t*>(c.assets ? c.assets[row].data : nullptr);
}


// Negative channels are raised to zero before narrowing to int16.
int16_t clampChannel(int32_t v) {
    return int16_t(std::max(v, 0));
}

// A dead partner of the prompting player comes back beside the crystal with half its hit
// points: only when a pooled block for its hero is free, else nothing changes this frame.
void reviveDeadPartner(const GameObject& crystal, int prompting) {
    if (playerCount < 2) return;
    int32_t dead = -1;
    // This scans from index min(playerCount, 2) − 1 down to 0 and takes the first dead hero. When
    // both are dead, index 1 is chosen, and if that is the prompting player, nobody is revived.
    for (int32_t i = std::min<int32_t>(playerCount, 2) - 1; i >= 0; --i)
        if (playerRecords[i].hitPoints <= 0) {
            dead = i;
            break;
        }
    // The prompting hero itself is never replaced: it is still running its own update.
    if (dead < 0 || dead == prompting) return;
    // Heroes live in the 1536-byte pool, or the 2048-byte pool when it is full.
    void* block = allocPooledObject(std::max<int>(int(sizeof(Player)), 513));
    if (!block) return;
    PlayerRecord& record = playerRecords[dead];
    // The old hero object is deleted before the new one is built in the pooled block.
    if (record.player) delete record.player;
    record.player = nullptr;
    const Vec3 around{crystal.position.x, crystal.position.y, crystal.position.z - 24.0f};
    Vec3 spot{};
    findFreeSpot(&spot, &around, 96, 24);
    const int16_t heading = int16_t(gameRandom());
    // The new hero is built in place in the pooled block, facing a random heading at the free spot
    // found near the crystal.
    Player* hero = new (block) Player(&spot, heading, dead);
    record.player = hero;
    // Integer halving: for example, a maximum of 25 gives 12 hit points.
    record.hitPoints = record.maxHitPoints / 2;
    hero->playHealEffect();
}

// This copies at most kInteractPromptUnits − 1 units of the looked-up text and always ends with a
// 0. Missing text gives an empty prompt.
void writePrompt(uint16_t* text, const char* key) {
    const char16_t* prompt = lookupText(key);
    int i = 0;
    for (; prompt && prompt[i] && i < kInteractPromptUnits - 1; ++i)
        text[i] = uint16_t(prompt[i]);
    text[i] = 0;
}

} // namespace

SaveCrystal::SaveCrystal(const Vec3* at, int16_t facing, ObjectParams params)
    : GameObject(at, crystalAssets, params) {
    setPointLight(&light, kLightColour[0], kLightColour[1], kLightColour[2], kLightColour[3], 0.0f);
    light.lightSet = 0;
    light.position = position;
    placeLightInGrid(&light);
    removeLight(&light); // dark until used or restored lit
    drawRadius = 36;
    flags |= Usable | NotAlive;
    if (mapIconHook) mapIconHook(&position, 0, "crystal", nullptr, nullptr, nullptr, nullptr);
    heading = facing;
    // The book clip waits at its start. update() advances it only once litCounter is nonzero, and
    // restoreState jumps it to the clip's end.
    pushAnimationInstant(animation, requireLumpEntry("crystal.lmp", "bookopen.anm"), kAnimHold);
}

SaveCrystal::~SaveCrystal() {
    removeLight(&light);
    releaseAnimChannels(animation);
}

// The revive runs when the prompt is shown, not when the crystal is used. A no-save zone shows its
// info box each time the prompt is asked for.
int SaveCrystal::interactPrompt(uint16_t* text, int player) {
    if (saveSystemBusy()) return 0;
    if (propHooks.inNoSaveZone && propHooks.inNoSaveZone()) {
        showInfoBox("SaveInactive", kNoSaveMessageFrames);
        return 0;
    }
    reviveDeadPartner(*this, player);
    writePrompt(text, "SaveGame");
    return 1;
}

void SaveCrystal::interact(int player) {
    if (saveSystemBusy() || interactionMutex) return;
    // In "tutor" no save is requested, but the light, effect counter and actions below still run.
    if (std::strcmp(currentLevelName, "tutor") == 0) {
        flags &= ~uint32_t(Usable); // inactive for good
    } else {
        saveRequested = 1;
        if (propHooks.requestSave) propHooks.requestSave(player);
    }
    // This only arms the burst. update() advances it only while lastSaveSucceeded reports true.
    effectCounter = 1;
    placeLightInGrid(&light);
    active = 1;
    // The actions may delete the crystal: it joins the list only while it lives.
    ObjectRef self(this);
    runActions(1);
    if (self.get() == this) scheduleEveryFrame(this);
}

void SaveCrystal::update() {
    // Activation is rechecked unless the crystal is both active and bursting, so a burst keeps
    // running even beyond the activation radius.
    if (!(active && effectCounter))
        active = uint8_t(GameObject::updateActivation(this, active != 0, kActivationRadius));
    if (propHooks.lastSaveSucceeded && propHooks.lastSaveSucceeded()) {
        // Every crystal updated while the flag is set lights up, not only the one used.
        if (litCounter == 0) litCounter = 1;
        if (effectCounter == 1)
            playEffectOnObject(requireLumpEntry("fx.lmp", "game_lvl_save.anm"), this, 1.0f);
        if (effectCounter != 0) {
            // The particle count falls linearly with the burst frame. Frame 2 gives (1 −
            // 2/215)·455 = 450.77, so 450 particles. Frame 214 gives 2, and frame 215 gives 0,
            // after which the burst stops.
            const int32_t k = ++effectCounter;
            const int32_t n =
                int32_t((1.0f - float(k) / float(kSaveBurstFrames)) * float(kSaveBurstParticles));
            for (int32_t i = 0; i < n; ++i) {
                Vec3 u{}, w{};
                randomInUnitSphere(u);
                randomInUnitSphere(w);
                // Only the horizontal direction of u is kept, so particles start on a flat ring at
                // the crystal's height. A u with no horizontal part puts the particle at the
                // centre.
                const float across = std::sqrt(u.x * u.x + u.y * u.y);
                const float ux = across > 0 ? u.x / across : 0.0f,
                            uy = across > 0 ? u.y / across : 0.0f;
                const float reach = kBurstRingStep * float(k);
                const Vec3 at{position.x + reach * ux, position.y + reach * uy, position.z};
                const Vec3 velocity{kBurstSpeed * w.x, kBurstSpeed * w.y, kBurstSpeed * w.z};
                emitParticle(&saveCrystalEmitter, at, velocity, float(gameRandom()) / 65536.0f);
            }
            if (k >= kSaveBurstFrames) effectCounter = 0;
        }
    } else if (saveRequested && !saveSystemBusy()) {
        saveRequested = 0;
    }
    if (litCounter == 0) return;
    if (++litCounter == 0) litCounter = 1;
    // Both ramps take about 30 frames: amplitude goes to 3 in steps of 0.1, and the offset goes to
    // 6 in steps of 0.2.
    if (bobAmplitude < 3.0f) bobAmplitude += 0.1f;
    if (bobOffset < 6.0f) bobOffset += 0.2f;
    // With cos between −1 and 1, the light radius swings between 116 and 124.
    setLightRadius(&light, 120.0f + 4.0f * cosAngle16(Angle16((litCounter - 32) * 512)));
    advanceAnimations(animation, 1.0f, position);
}

void SaveCrystal::draw() {
    bindResources(crystalAssets);
    const uint8_t* model = asset(*this, kBookModel);
    // Drawn darker than its surroundings while dark, brightening over 12 frames once lit.
    const int32_t d = litCounter ? std::min(4 * litCounter - 32, 16) : -32;
    for (int c = 0; c < 3; ++c)
        sceneLight.ambient[c] = clampChannel(sceneLight.baseAmbient[c] + d);
    // The fourth channel is copied unchanged from the base ambient.
    sceneLight.ambient[3] = sceneLight.baseAmbient[3];
    const float z =
        position.z + bobOffset + bobAmplitude * cosAngle16(Angle16(230 * litCounter - 16384));
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    // The rows are the heading turn about z, followed by the translation to the bobbed height.
    const Matrix43 m{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, z}}};
    if (model) drawModelShadow(model, &m, &animation);
    // In "mine3" the model is drawn with the light set raised by 10.
    if (std::strcmp(currentLevelName, "mine3") == 0) sceneLight.lightSet += 10;
    if (model)
        drawModel(model, asset(*this, kBookTexture), &position, &m, &animation, ~uint64_t(0));
    restoreSceneLightColours();
    if (litCounter) {
        // The halo texture reference is shared by every crystal and is resolved on the first lit
        // draw.
        static LumpEntryRef halo{};
        if (!halo.entryName) initLumpEntryRef(halo, "fx.lmp", "halo2.tex");
        const float pulse = cosAngle16(Angle16((litCounter - 32) * 512));
        GlowSprite glow{
            position.x, position.y, z + 6.0f, (3000.0f * pulse + 17000.0f) * 1.2f, 5.0f, 100,
            100,        188,        64,       resolveLumpEntryRef(halo),           0,    2};
        if (glow.texture) queueGlowSprite(glow);
        // The point light follows the bobbing glow, 6 units above the book.
        light.position = Vec3{position.x, position.y, z + 6.0f};
        moveLightInGrid(&light);
    }
    restoreSceneLightColours();
}

int SaveCrystal::saveState(void* record) {
    // A save still being written is saved lit, so the crystal comes back lit.
    const int32_t value = saveRequested ? 1 : litCounter;
    std::memcpy(record, &value, 4);
    return 4;
}

int SaveCrystal::restoreState(const void* record, size_t size) {
    // A short record consumes nothing and leaves the crystal dark.
    if (size < 4) return 0;
    std::memcpy(&litCounter, record, 4);
    // A lit crystal gets back its light, activation, open book and per-frame update. Its bob
    // offset and amplitude start at 0 and ramp up again.
    if (litCounter) {
        placeLightInGrid(&light);
        active = 1;
        // The book shows open.
        if (animation.count > 0 && animation.channels[0].clip)
            animation.channels[0].time = float(anmClipLength(animation.channels[0].clip));
        scheduleEveryFrame(this);
    }
    return 4;
}

void registerSaveCrystalRow(ObjectClassRegistry& registry) {
    registry.add("SaveCrystal", [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
        return createPooledObject<SaveCrystal>(&p, h, params);
    });
}
