// A model entry of arbitrary bytes read through the header accessor the props use: part
// boxes under every mask, variants, hull points. Nothing may be read outside the entry.
#include "props/prop.h"
#include "render/vif_model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
    return 0;
}
