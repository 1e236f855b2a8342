// A ".fnt" entry of arbitrary bytes: the fix-up refuses it or leaves a font whose every read
// stays inside the entry; measuring and converting texts with it then stay inside too.
#include "engine/font/font_format.h"
#include "engine/font/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> font(data, data + size); // ASan bounds the reads to the entry
    const bool accepted = fixUpFont(font.data(), int32_t(font.size()));
    // An entry without a whole count field has nothing to mark: it must be refused, and its
    // holder drops it (lumps refuse font entries under their header before the fix-up).
    if (size < size_t(kFontCountField + 2)) {
        if (accepted) __builtin_trap();
        return 0;
    }
    if (accepted != fontUsable(font.data())) __builtin_trap();
    beginTextDraw(font.data(), 0xFFFFFFFF, 0); // no device: state only
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += char(c);
    textWidth8(bytes.c_str());
    std::u16string wide;
    for (size_t i = 0; i + 1 < size && wide.size() < 512; i += 2)
        wide += char16_t((data[i] | data[i + 1] << 8) | 1);
    wide += u"AV\nx";
    textWidth16(wide.data(), int32_t(wide.size()));
    std::u16string codes(64, char16_t(0xF800));
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = char16_t(0xF800 | (i * 37 % 0x800));
    textWidth16(codes.data(), int32_t(codes.size()));
    beginTextDraw(nullptr, 0, 0);
    return 0;
}
