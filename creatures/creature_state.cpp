// A creature's saved state (variant, wait mode, hit points and, for a corpse, its death
// animation), the visible part mask, the melee start on bumping into the target, and the hold
// of cut scenes and conversations.
//
// State record, little-endian: uint32 variantBits, uint8 mode, a 0 byte, int16 hitPoints;
// a dead creature adds the int32 string offset of its death animation's entry name (-1 none).
#include "creatures/creature.h"

#include "anim/anim_clip.h"
#include "kot/system/bytes.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "render/vif_model.h"

#include <cstring>

namespace {

constexpr int kLivingStateSize = 8;
constexpr int kCorpseStateSize = 12;

} // namespace

int Creature::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    KOT::storeU32LE(p, variantBits);
    p[4] = mode;
    p[5] = 0;
    KOT::storeU16LE(p + 6, uint16_t(hitPoints));
    if (hitPoints > 0) return kLivingStateSize;
    int32_t name = -1;
    if (anim.count > 0 && assets && assets[0].name) {
        const uint8_t* clip = anim.channels[anim.count - 1].clip;
        for (const AssetTableRow* row = assets + 1; clip && row->name; ++row)
            if (row->data == clip) {
                name = internSaveString(row->name);
                break;
            }
    }
    KOT::storeU32LE(p + 8, uint32_t(name));
    return kCorpseStateSize;
}

int Creature::restoreState(const void* record, size_t size) {
    // A state too short for the living record changes nothing.
    if (!record || size < size_t(kLivingStateSize)) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(record);
    variantBits = KOT::loadU32LE(p);
    mode = p[4];
    hitPoints = int16_t(KOT::loadU16LE(p + 6));
    updatePartMask();
    if (hitPoints > 0) return kLivingStateSize;

    // A corpse: drawn, never updated again.
    flags |= kRestoredCorpseFlags;
    aiState = AiDying;
    unlinkAll(&schedule);
    // The name offset is read only when the record holds it; an offset outside the block's
    // string area names nothing.
    const bool named = size >= size_t(kCorpseStateSize);
    const char* name = named ? blockString(int32_t(KOT::loadU32LE(p + 8))) : nullptr;
    if (name && assets && assets[0].name) {
        for (const AssetTableRow* row = assets + 1; row->name; ++row) {
            if (std::strcmp(row->name, name) != 0 || !row->data) continue;
            const uint8_t* clip = static_cast<const uint8_t*>(row->data);
            releaseAnimChannels(anim);
            anim.count = 0;
            anim.flags = 0;
            for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
            pushAnimationInstant(anim, clip, kAnimHold);
            if (anim.count > 0) anim.channels[0].time = float(anmClipLength(clip));
            runDeathScript();
            break;
        }
    }
    if (const uint8_t r = traits().corpseDrawRadius) drawRadius = r;
    return named ? kCorpseStateSize : kLivingStateSize;
}

void Creature::updatePartMask() {
    partMask = modelDrawPartMask(modelView(classModel()), variantBits);
}

void Creature::bumped(GameObject** overlapped) {
    if (!overlapped || !overlapped[0]) return;
    GameObject* victim = target.get();
    if (!victim) return;
    bool touching = false;
    for (GameObject** o = overlapped; *o; ++o)
        if (*o == victim) touching = true;
    if (!touching) return;
    if (aiState == AiChase || aiState == AiRunChase || (aiState == AiResumeChase && nextState != AiFlee))
        setState(AiMelee);
}

void Creature::holdForScene() {
    if ((flags & IsHero) || mode != 0) return;
    mode = kCreatureModeHeld;
    if (aiState != AiDying) setState(AiIdle);
    target.clear();
}

void Creature::releaseFromScene() {
    if (!(flags & IsHero) && mode == kCreatureModeHeld) mode = 0;
}
