// Override text of arbitrary bytes: every line is scanned within its buffers and whatever it
// sets lands only in registered variables; the compiled defaults of the rows never change.
#include "engine/tweak_registry.h"
#include "engine/tweekvalues/tweak_catalogue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static std::vector<float> defaults;
    if (defaults.empty())
        for (int32_t i = 0; i < tweakCount; ++i) defaults.push_back(tweakRegistry[i].defaultValue);
    std::vector<char> text(data, data + size); // no terminator: the length bounds the walk
    applyTweakOverrideText(text.data(), text.size());
    for (int32_t i = 0; i < tweakCount; ++i) {
        const TweakValue& row = tweakRegistry[i];
        if (row.defaultValue != defaults[size_t(i)]) __builtin_trap();
        if (row.value && !std::isfinite(*row.value)) __builtin_trap();
    }
    return 0;
}
