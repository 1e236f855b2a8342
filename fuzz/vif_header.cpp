// A model entry of arbitrary bytes read through the header accessors the props use (part
// boxes under every mask, variants, hull points), then fixed up as a lump would fix it up and
// queried (part masks, attachments, body points, with and without a pose) with every byte the
// fix-up gave back poisoned. Nothing may be read outside what the entry keeps.
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "play/play_state.h"
#include "props/prop.h"
#include "render/vif_model.h"
#include "tests/support/anm_cue_builder.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A posed stack of 64 bones in a chain, turning and moving.
AnimChannelStack* posedStack() {
    static std::vector<uint8_t> clip = [] {
        testsupport::AnmCueDesc desc;
        desc.bones.resize(64);
        for (size_t b = 0; b < 64; ++b) {
            desc.bones[b].depth = int8_t(b < 63 ? b : 62);
            desc.bones[b].position = {int16_t(b), 64, 0};
            desc.bones[b].rotationSlopes = {{0, {0, 30, int16_t(b), -20}}};
        }
        std::vector<uint8_t> c = testsupport::buildAnmCue(desc);
        fixUpAnimation(c.data(), c.size());
        return c;
    }();
    static AnimChannelStack stack(1);
    if (stack.count == 0) {
        initAnimationPools();
        pushAnimationInstant(stack, clip.data(), kAnimLoop);
    }
    frameCounter += 3;
    advanceAnimations(stack, 1, Vec3{0, 0, 0});
    return &stack;
}

void query(const VifHeader& model) {
    const uint64_t bits[] = {0, 1, 5, 0xFFFFFFFF, ~uint64_t(0)};
    for (uint64_t b : bits) modelDrawPartMask(model, b);
    AnimChannelStack* holders[] = {nullptr, posedStack()};
    for (AnimChannelStack* holder : holders) {
        Matrix43 m;
        Vec3 p, d;
        float size;
        for (int32_t i = -1; i < 6; ++i) {
            attachmentMatrix(model, holder, i, m);
            attachmentPosition(model, Vec3{1, 2, 3}, Angle16(0x1234), holder, i, &p, &d, 1.5f);
        }
        const int32_t points = modelPointCount(model);
        for (int32_t i = -1; i <= points && i < 300; ++i)
            modelPointPosition(model, holder, Vec3{0, 0, 0}, Angle16(-7), i, p, &size, 0.5f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // An exact heap copy so that ASan sees any stray access.
    std::vector<uint8_t> entry(data, data + size);
    VifHeader model{entry.data(), static_cast<int32_t>(size)};
    const int parts = vifPartCount(model);
    VifPartBox box;
    for (int i = -1; i <= parts; ++i) vifPartBox(model, i, &box);
    const uint64_t masks[] = {0, 1, ~uint64_t(0), vifHiddenMask(model), ~vifHiddenMask(model)};
    for (uint64_t mask : masks) {
        Vec3 centre;
        float halfHeight;
        Prop::partBoxCentre(model, mask, &centre, &halfHeight);
        // Centre z minus lowest z of int8 bounds: a box stored upside down (min above max)
        // gives a negative height, but the +-100000 starting bounds must never leak out.
        if (halfHeight < -128 || halfHeight > 127) __builtin_trap();
    }
    uint64_t show, hide;
    for (int v = -1; v < 33; ++v) vifVariant(model, v, &show, &hide);
    const bool hull = vifHasHullTable(model);
    int8_t point[3];
    for (int i = 0; i <= parts; ++i)
        for (int k = 0; k < 9; ++k)
            // A table that holds every part must answer for every point of every part.
            if (!vifHullPoint(model, i, k, point) && hull && i < parts && k < 8) __builtin_trap();
    vifFlags(model);
    vifSetFlags(model, 0x80);

    // No device here: whatever passes the checks has every buffer refused after them.
    std::vector<uint8_t> fixed(data, data + size);
    const int32_t kept = fixUpModel(fixed.data(), static_cast<int32_t>(size));
    const VifHeader view = modelView(fixed.data());
    if (size > 0 && view.size != (kept > 0 && size_t(kept) < size ? kept : int32_t(size))) __builtin_trap();
    const size_t keptBytes = size_t(view.size);
    ASAN_POISON_MEMORY_REGION(fixed.data() + keptBytes, size - keptBytes);
    query(view);
    releaseModel(fixed.data(), static_cast<int32_t>(size));
    releaseModel(fixed.data(), static_cast<int32_t>(size));
    ASAN_UNPOISON_MEMORY_REGION(fixed.data() + keptBytes, size - keptBytes);
    return 0;
}
