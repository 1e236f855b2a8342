/*
 * Non-player characters that idle or wander and can be talked to. A character built from looks has
 * its lump, model, texture and idle clip names checked by plainAssetName and copied into fixed
 * buffers; bindLooks then loads model, texture and idle clip from the lump, and applyLumpRules
 * adds per-lump rules such as the dead thief. restoreState reruns those same two steps after
 * taking saved names. Talking goes through interactPrompt, which builds the prompt after facing
 * and hostile checks, and through interact or trigger into startTalking, guarded by
 * interactionMutex. Drawing picks near or low-detail looks by camera distance, may show a pulsing
 * exclamation icon, and treats a few call names specially.
 */
#include "creatures/npc.h"

#include "anim/anim_clip.h"
#include "audio/voice_banks.h"
#include "render/view.h"
#include "creatures/creature_pattern.h"
#include "engine/disc/disc_reader.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "kot/system/bytes.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "render/draw_list.h"
#include "render/model_draw.h"
#include "render/vif_model.h"
#include "script/action_signals.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/conversation.h"
#include "script/script_threads.h"
#include "script/story_globals.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Reset by every applyLumpRules, so after any character is built or restored the Keledon sting can
// play once more.
bool keledonStingPlayed = false;

namespace {

constexpr int kActivationRadius = 600;
// Camera distance beyond which a character counts as far; during cut scenes the limit is 300.
constexpr float kNearLimit = 240.0f, kNearLimitInScene = 300.0f;
// The searched box spans 180 each way across, but only from the character's own height up to 180
// above it.
constexpr float kHostileReach = 180.0f;  // the box searched for hostile creatures
constexpr int kHostileQuery = 64;        // at most 63 objects
constexpr float kBlend = 0.1f;
constexpr uint16_t kDeadClip = kAnimCover | kAnimHold;
constexpr float kIconHeight = 72.0f, kIconHeightShort = 48.0f;
// The icon's corner from the projected head point on the 640 x 480 screen.
constexpr float kIconX = 320.0f - 27.0f, kIconY = 240.0f - 58.0f;
constexpr int32_t kIconBucket = 5;

bool inCrypt2() { return std::strcmp(currentLevelName, "crypt2") == 0; }

void copyName(char (&out)[kNpcNameBytes], const char* name) {
    // A name failing plainAssetName becomes empty, which later makes lumpEntry and lumpClip return
    // null.
    std::snprintf(out, sizeof out, "%s", name && plainAssetName(name) ? name : "");
}

// A clip of the lump the clip fix-up accepted (at least its header), or null.
const uint8_t* lumpClip(const char* lump, const char* name) {
    // An empty lump or clip name gives null without loading anything.
    if (!lump[0] || !name[0]) return nullptr;
    uint8_t* data = requireLump(lump);
    if (!data) return nullptr;
    const LumpEntry entry = findLumpEntry(data, name);
    // A missing entry, or one shorter than a clip header, gives null.
    if (!entry || entry.size() < int32_t(kAnmHeaderSize)) return nullptr;
    return entry.data();
}

const uint8_t* lumpEntry(const char* lump, const char* name) {
    if (!lump[0] || !name[0]) return nullptr;
    return requireLumpEntry(lump, name);
}

// Appends 16-bit units to the prompt, cut to the buffer and terminated.
size_t appendPrompt(uint16_t* text, size_t at, const char16_t* more) {
    // The loop stops at kInteractPromptUnits - 1 units, so the terminator always fits at the end.
    for (size_t i = 0; more && more[i] && at < size_t(kInteractPromptUnits) - 1; ++i) text[at++] = uint16_t(more[i]);
    text[at] = 0;
    return at;
}

size_t appendPrompt(uint16_t* text, size_t at, const char* more) {
    for (size_t i = 0; more && more[i] && at < size_t(kInteractPromptUnits) - 1; ++i)
        text[at++] = uint16_t(static_cast<unsigned char>(more[i]));
    text[at] = 0;
    return at;
}

bool hostileNear(const GameObject& self) {
    GameObject* found[kHostileQuery];
    const Vec3 lo{self.position.x - kHostileReach, self.position.y - kHostileReach, self.position.z};
    const Vec3 hi{self.position.x + kHostileReach, self.position.y + kHostileReach,
                  self.position.z + kHostileReach};
    const int n = queryObjectsInBox(&lo, &hi, found, kHostileQuery);
    for (int i = 0; i < n; ++i) {
        const uint32_t f = found[i]->flags;
        // Kept as it is: a town guard is no non-combatant and counts here.
        if ((f & IsCreature) && !(f & (NotAlive | IsHero | Peaceful))) return true;
    }
    return false;
}

// Sets a drawing flag in a loaded model's flag byte (shared by every user of the model).
void markModel(const uint8_t* model, uint8_t flag) {
    const VifHeader view = modelView(model);
    // The flag is written only when the model view is large enough to hold the flag field.
    if (view && view.size > kVifFlagsField) view.data[kVifFlagsField] |= flag;
}

GameObject* heroOf(int player) {
    // Only player slots 0 and 1 exist; any other index gives null.
    if (player < 0 || player > 1) return nullptr;
    return playerRecords[player].player;
}

} // namespace

bool plainAssetName(const char* name) {
    // Rejects null and empty names, names of kNpcNameBytes or longer, any slash or backslash, and
    // "." or "..", before the data-name check.
    if (!name || !name[0]) return false;
    const size_t n = strnlen(name, kNpcNameBytes);
    if (n >= kNpcNameBytes) return false;
    if (std::strpbrk(name, "/\\")) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return acceptableDataName(name);
}

NPC::NPC(const Vec3* p, int16_t heading, const NpcLooks& looks, ObjectParams params)
    : Creature(p, heading, nullptr, 8, params) {
    copyName(lumpName, looks.lump);
    copyName(modelName, looks.model);
    copyName(textureName, looks.texture);
    copyName(idleAnimName, looks.idle);
    lowDetailKind = looks.lowDetailKind;
    moveSpeed = looks.speed;
    // setUp runs before bindLooks so that the base values are in place before any lump rules
    // change radius or scale.
    setUp(params);
    drawRadius = 36;
    bindLooks();
    joinSlowBucket(*this);
    const char* callName = findParam(params, "callName");
    // frozenGuy selects variant bit 1; applyLumpRules runs after and may replace it with 5.
    if (callName && std::strcmp(callName, "frozenGuy") == 0) variantBits = 1;
    applyLumpRules();
}

// A character without looks: no names, no model and a smaller draw radius.
NPC::NPC(const Vec3* p, int16_t heading, ObjectParams params) : Creature(p, heading, nullptr, 8, params) {
    moveSpeed = 60.0f;
    setUp(params);
    drawRadius = 12;
    joinSlowBucket(*this);
}

void NPC::setUp(ObjectParams params) {
    hitPoints = 8;
    radius = 12.0f;
    turnRate = 0.5f;
    drawScale = 1.0f;
    aiState = AiIdle;
    active = 0;
    resistanceFlags |= 0x20000;
    flags |= kTalkerFlags;
    // Only characters with a dialog name can be used by a hero.
    if (findParam(params, "dialogName") || findParam(params, "dialogNameu")) flags |= Usable;
}

void NPC::bindLooks() {
    model = lumpEntry(lumpName, modelName);
    texture = lumpEntry(lumpName, textureName);
    // Releasing and clearing every channel first keeps a rebind, as in restoreState, from stacking
    // clips on the old ones.
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    if (const uint8_t* clip = lumpClip(lumpName, idleAnimName)) {
        pushAnimationInstant(anim, clip, kAnimLoop);
        randomizeAnimationPhase(anim);
    } else {
        gameRandom();  // the phase draw all the same: later draws keep their order
    }
    // The mask is taken from the newly bound model with the current variant bits.
    updatePartMask();
}

bool NPC::liesDead() const { return std::strcmp(lumpName, "thief3.lmp") == 0 && inCrypt2(); }

void NPC::applyLumpRules() {
    if (std::strcmp(lumpName, "vavidiv.lmp") == 0) {
        drawScale = 1.25f;
        radius = 42.0f;
    }
    // These three lumps also load the shop lump.
    if (std::strcmp(lumpName, "vavidiv.lmp") == 0 || std::strcmp(lumpName, "didazuz.lmp") == 0 ||
        std::strcmp(lumpName, "raroriv.lmp") == 0)
        requireLump("shop.lmp");
    // The dead thief uses variant 5, holds its dead clip, cannot be used and is neither solid nor
    // alive.
    if (liesDead()) {
        variantBits = 5;
        updatePartMask();
        if (const uint8_t* clip = lumpClip(lumpName, "thv3_dead.anm")) pushAnimationInstant(anim, clip, kDeadClip);
        flags &= ~uint32_t(Usable);
        flags |= NotSolid | NotAlive;
    }
    keledonStingPlayed = false;
}

void NPC::updatePartMask() { partMask = modelDrawPartMask(modelView(model), variantBits); }

// Characters take no damage at all.
void NPC::takeDamage(int, GameObject*, uint32_t) {}

void NPC::update() {
    updateAfflictions(model);
    updateActivation(kActivationRadius);
    advanceAnimations(anim, 1.0f, position);
    // Only the wander state moves the character, heading for its goal each update.
    if (aiState == AiWander) headForGoal();
}

void NPC::setState(int state) {
    if (state == AiIdle) {
        if (liesDead()) {
            if (const uint8_t* clip = lumpClip(lumpName, "thv3_dead.anm")) pushAnimationInstant(anim, clip, kDeadClip);
        } else if (const uint8_t* clip = lumpClip(lumpName, idleAnimName)) {
            pushAnimationBlendIn(anim, clip, kBlend, kLoopedClip);
        }
    } else if (state == AiWander && aiState != AiWander) {
        if (const uint8_t* clip = lumpClip(lumpName, "walk.anm")) pushAnimationBlendIn(anim, clip, kBlend, kLoopedClip);
    }
    aiState = int16_t(state);
}

int NPC::interactPrompt(uint16_t* text, int player) {
    text[0] = 0;
    const GameObject* hero = heroOf(player);
    if (!hero) return 0;
    const Vec3 d = vecSub(hero->position, position);
    const float length = std::sqrt(vecDot(d, d));
    // A hero standing on the character's own point has no direction: no prompt.
    if (!(length > 0.0f)) return 0;
    float cone = kDefaultTalkCone;
    // An unparsable talkCone reads as 0, which accepts any hero in front of the character.
    if (const char* value = findParam(params, "talkCone")) cone = std::strtof(value, nullptr);
    // The cosine between the heading and the direction to the hero: a cone of 0.5 accepts heroes
    // within about 60 degrees of straight ahead.
    const float facing = (d.x * cosAngle16(heading) + d.y * sinAngle16(heading)) / length;
    if (!(facing > cone)) return 0;
    // With a hostile creature near, the refusal text is written but 0 is returned.
    if (hostileNear(*this)) {
        appendPrompt(text, 0, lookupText("CannotTalk"));
        return 0;
    }
    char16_t talk[kInteractPromptUnits];
    formatText(talk, kInteractPromptUnits, lookupText("TalkTo"));
    // Prompt is the formatted "TalkTo" text, a space, then the literal dialogName or, without it,
    // the looked-up dialogNameu.
    size_t at = appendPrompt(text, 0, talk);
    at = appendPrompt(text, at, " ");
    if (const char* name = findParam(params, "dialogName"))
        appendPrompt(text, at, name);
    else if (const char* key = findParam(params, "dialogNameu"))
        appendPrompt(text, at, lookupText(key));
    return 1;
}

void NPC::startTalking() {
    // Set before the conversation starts, so interact and trigger refuse until it is cleared.
    interactionMutex = 1;
    startConversation(this, named() ? lumpName : nullptr);
    if (const char* script = findParam(params, "dialogScript")) startScriptThread(script);
}

void NPC::interact(int player) {
    const GameObject* hero = heroOf(player);
    if (!hero || isGamePaused()) return;
    // Only a hero in the half plane in front of the character may start talking.
    const float ahead = cosAngle16(heading) * (hero->position.x - position.x) +
                        sinAngle16(heading) * (hero->position.y - position.y);
    if (!(ahead > 0.0f) || interactionMutex) return;
    activePlayer = player;
    startTalking();
}

void NPC::trigger(int) {
    // A signal talks whatever the hero or the pause; the active player stays as it is.
    if (!findParam(params, "dialogScript") || interactionMutex) return;
    startTalking();
}

// ---- Saved state ----

int NPC::saveState(void* record) {
    // Record layout: four 32-bit string ids at bytes 0 to 15, the low-detail kind at 16 and the
    // speed as a float at 20.
    uint8_t* p = static_cast<uint8_t*>(record);
    const char* names[4] = {lumpName, modelName, textureName, idleAnimName};
    for (int i = 0; i < 4; ++i)
        KOT::storeU32LE(p + 4 * i, uint32_t(names[i][0] ? internSaveString(names[i]) : -1));
    KOT::storeU32LE(p + 16, uint32_t(int32_t(lowDetailKind)));
    KOT::storeF32LE(p + 20, moveSpeed);
    return kNpcStateSize;
}

int NPC::restoreState(const void* record, size_t size) {
    if (!record || size < size_t(kNpcStateSize)) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // The four names are taken together or not at all: any bad one keeps the built names.
    const char* names[4];
    bool usable = true;
    for (int i = 0; i < 4; ++i) {
        names[i] = blockString(int32_t(KOT::loadU32LE(p + 4 * i)));
        // An empty or missing name among the four fails the check too.
        usable = usable && plainAssetName(names[i]);
    }
    if (usable) {
        copyName(lumpName, names[0]);
        copyName(modelName, names[1]);
        copyName(textureName, names[2]);
        copyName(idleAnimName, names[3]);
    }
    // The kind is read as its low 16 bits; outside -1..1 it would select no sensible bit.
    const int16_t kind = int16_t(KOT::loadU32LE(p + 16));
    if (kind >= -1 && kind <= 1) lowDetailKind = kind;
    const float speed = KOT::loadF32LE(p + 20);
    // A negative, infinite or NaN speed keeps the current one.
    if (std::isfinite(speed) && speed >= 0.0f) moveSpeed = speed;

    // Variant bits start from 0 again; applyLumpRules may set 5 for the dead thief.
    variantBits = 0;
    bindLooks();
    applyLumpRules();
    return kNpcStateSize;
}

// ---- Drawing ----

void NPC::chooseLooks(const uint8_t*& drawnModel, const uint8_t*& drawnTexture, uint64_t& drawn,
                      bool& far) {
    const Vec3 d = vecSub(position, cameraEye);
    const float limit = cutScenePlaying ? kNearLimitInScene : kNearLimit;
    // Far means beyond 240 units from the camera eye, or 300 during a cut scene.
    far = std::sqrt(vecDot(d, d)) > limit;
    drawnModel = model;
    drawnTexture = texture;
    uint32_t selection = variantBits;
    // A negative kind swaps to "low" model and texture entries; kind 0 or 1 instead adds bit 1 <<
    // kind to the variant selection, e.g. kind 1 with variant 0 selects 2.
    if (far && lowDetailKind < 0) {
        char lowModel[kNpcNameBytes + 3], lowTexture[kNpcNameBytes + 3];
        const int m = std::snprintf(lowModel, sizeof lowModel, "low%s", modelName);
        const int t = std::snprintf(lowTexture, sizeof lowTexture, "low%s", textureName);
        // A "low" name that does not fit a lump entry name keeps the normal looks.
        if (m > 0 && m < int(kNpcNameBytes) && t > 0 && t < int(kNpcNameBytes)) {
            if (const uint8_t* low = lumpEntry(lumpName, lowModel)) {
                drawnModel = low;
                drawnTexture = lumpEntry(lumpName, lowTexture);
                // The low-detail model is drawn with variant 0, ignoring the character's variant
                // bits.
                drawn = modelDrawPartMask(modelView(drawnModel), 0);
                return;
            }
        }
    } else if (far) {
        selection |= 1u << lowDetailKind;
    }
    drawn = modelDrawPartMask(modelView(drawnModel), selection);
}

void NPC::drawIcon() {
    const char* variable = findParam(params, "exclamation");
    const char* condition = findParam(params, "exclamationSc");
    // A nonzero game variable shows the icon; only otherwise is the script condition run.
    bool shown = variable && getGameVar(variable) != 0;
    if (!shown && condition) {
        const int32_t thread = currentThreadIndex;
        // The condition runs with no current thread; the caller's thread index is put back
        // afterwards.
        currentThreadIndex = -1;
        // Kept as it is: a condition that returns nothing (-1) shows the icon too.
        shown = runActionString(currentScript, condition) != 0;
        currentThreadIndex = thread;
    }
    if (!shown) return;
    const float above = findParam(params, "exclamationShort") ? kIconHeightShort : kIconHeight;
    float x = 0, y = 0, w = 0;
    transformByView(Vec3{position.x, position.y, position.z + above}, x, y, w);
    // Behind the camera (or on its plane) the head has no place on the screen.
    if (!(w > 0.0f)) return;
    // Projects the point above the head and offsets it by the icon's corner from the screen
    // centre.
    const float sx = x / w + kIconX, sy = y / w + kIconY;
    // Huge or NaN coordinates are refused before the conversion to integers.
    if (!(std::fabs(sx) < 1.0e6f && std::fabs(sy) < 1.0e6f)) return;
    const uint8_t* icon = requireLumpEntry("icons.lmp", "exclaim.tex");
    if (!icon) return;
    // Pulses between 96 and 128 every 64 ticks.
    const int16_t phase = int16_t(uint16_t((uint32_t(gameTick) - 16u) * 1024u));
    // Tick 16 gives phase 0 and alpha 128; tick 48 gives phase -32768 and alpha 96.
    const int32_t alpha = int32_t(16.0f * cosAngle16(phase) + 112.0f);
    queueSprite(icon, int32_t(sx), int32_t(sy), kIconBucket, 1, 0x808080u | (uint32_t(alpha) << 24));
}

void NPC::draw() {
    // The plain character without names draws nothing.
    if (!named()) return;
    const uint8_t* drawnModel = nullptr;
    const uint8_t* drawnTexture = nullptr;
    uint64_t drawn = 0;
    bool far = false;
    chooseLooks(drawnModel, drawnTexture, drawn, far);
    // The icon is drawn before the model check, so it shows even when no body does.
    if (far && !storyOwnsCamera()) drawIcon();

    // A lump without the model: no body (and no sting) to show.
    if (!drawnModel) return;
    const char* callName = findParam(params, "callName");
    // Keledon plays its music sting once, per the global flag, and draws as six translucent passes
    // instead of the normal body.
    if (callName && std::strcmp(callName, "Keledon") == 0) {
        if (!keledonStingPlayed) {
            keledonStingPlayed = true;
            playMusic("mx_stng_keledon_l.vag", 2);
        }
        // The frozen flag goes into the shared model data, so every user of this model sees it.
        markModel(drawnModel, kVifFrozenDwarf);
        // Six translucent draws, each hiding one of the first six parts in turn.
        for (int part = 0; part < 6; ++part) {
            // partMask is overwritten here and is left hiding part 5 after the last pass.
            partMask = ~(uint64_t(1) << part);
            drawTinted(drawnModel, drawnTexture, nullptr);
        }
        return;
    }
    // The part mask from chooseLooks replaces the one kept by updatePartMask for this draw.
    partMask = drawn;
    drawTinted(drawnModel, drawnTexture, nullptr);
    if (callName && std::strcmp(callName, "raroriv") == 0) drawHair();
}

void NPC::drawHair() {
    // Placed as the body is (drawTinted's transform at scale 1), so that the hair follows the
    // head of the posed body.
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    const Matrix43 m = {{{-s, c, 0}, {-c, -s, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    // Lighting is sampled at half the character's height.
    const Vec3 lighting{position.x, position.y, position.z + height * 0.5f};
    static const char* const kHair[2][2] = {{"hair1.vif", "hair1.tex"}, {"hair2.vif", "hair2.tex"}};
    for (const auto& hair : kHair) {
        const uint8_t* hairModel = requireLumpEntry("raroriv.lmp", hair[0]);
        // A missing hair model is skipped; the other may still be drawn.
        if (!hairModel) continue;
        markModel(hairModel, kVifAlphaBlended);
        // Passing the body's animation makes the hair take the posed body's shape.
        drawModel(hairModel, requireLumpEntry("raroriv.lmp", hair[1]), &lighting, &m, &anim, ~uint64_t(0));
    }
}
