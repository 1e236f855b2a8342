// The sliding crypt cover.
#include "props/crypt_pall.h"

#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/prop.h"
#include "props/world_part.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"

#include "kot/system/bytes.h"

namespace {

// The cover travels kSlide units over kSlideFrames game ticks.
constexpr float kSlide = 84.0f;
constexpr float kSlideFrames = 120.0f;

// Row 0 is the lump; draw reads the model from row 1 and the texture from row 2.
AssetTableRow kCryptPallAssets[] = {
    assetLumpRow("cryptpal.lmp"), {"cryptpall.vif", {}}, {"cryptpall.tex", {}}, {nullptr, {}}};

} // namespace

CryptPall::CryptPall(const Vec3* at, ObjectParams list) : GameObject(at, kCryptPallAssets, list) {
    bindResources(kCryptPallAssets);
    flags |= Usable | HasTop;
    radius = 48.0f;
    height = 12.0f;
}

// The signal value is ignored. The opened byte makes any later signal a no-op.
void CryptPall::trigger(int) {
    if (opened) return; // it slides once
    scheduleEveryFrame(this);
    startTick = gameTick;
    startY = position.y;
    playPropCue(this, "door_stnslid_open.anm");
    opened = 1;
}

void CryptPall::update() {
    // t is the fraction of the slide done; 60 ticks in, t is 0.5.
    const float t = float(gameTick - startTick) / kSlideFrames;
    // At exactly 120 ticks t is 1 and the cover is set to the full 84; the next tick leaves the
    // update list without moving it.
    if (t > 1.0f) {
        leaveUpdateList(this);
        return;
    }
    // Smoothstep easing: at t = 0.5, 3*0.25 - 2*0.125 = 0.5, so the cover is 42 units along.
    position.y = startY + kSlide * (3.0f * t * t - 2.0f * t * t * t);
    relinkInGrid(this);
}

void CryptPall::draw() {
    const uint8_t* model = assets ? static_cast<const uint8_t*>(assets[1].data) : nullptr;
    const uint8_t* texture = assets ? static_cast<const uint8_t*>(assets[2].data) : nullptr;
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    drawModelShadow(model, &transform, nullptr);
    drawModel(model, texture, &position, &transform, nullptr, ~uint64_t(0));
}

int CryptPall::saveState(void* record) {
    KOT::storeU32LE(static_cast<uint8_t*>(record), uint32_t(opened));
    return kCryptPallStateSize;
}

int CryptPall::restoreState(const void* record, size_t size) {
    // A short record restores nothing and reports 0 bytes read.
    if (size < size_t(kCryptPallStateSize)) return 0;
    opened = int8_t(static_cast<const uint8_t*>(record)[0]); // the low byte of the int32
    return kCryptPallStateSize;
}
