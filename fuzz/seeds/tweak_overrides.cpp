// Seeds for fuzz/tweak_overrides.cpp: override files of the kinds the loader meets.
#include "tests/support/registry.h"

#include <string>

KRUX_FUZZ_SEEDS(tweak_overrides) {
    // The texts cover tabs with CRLF endings, a leading space, a missing value, an upper-case
    // name, a comment line, no final newline, and malformed or overflowing numbers. The explicit
    // length 42 in nul_inside takes the 41 written characters plus the literal's closing zero, so
    // that seed keeps its inner NUL, its second definition and a trailing zero byte.
    const std::pair<const char*, std::string> texts[] = {
        {"simple", "#define weather_rain_count 80\n#define hud_qs_x1 12.5\n"},
        {"crlf_tabs", "#define\tweather_rain_area \t 300\r\n#define light_enable 1\r\n"},
        {"ignored_lines", " #define hud_qs_x1 7\n#define hud_qs_x1\n#define HUD_QS_X1 3\n// x\n"},
        {"no_final_end", "#define groupVolume_27 50\n#define groupVolume_g1_09 -1e3"},
        {"numbers", "#define test_float1 abc\n#define test_float2 1e999\n#define test_float3 -.5e-2x\n"},
        {"long_line", "#define hud_qs_x1 " + std::string(1100, '9') + "\n#define hud_qs_x2 4\n"},
        {"nul_inside", std::string("#define hud_qs_x1 3\n\0#define hud_qs_x1 4\n", 42)},
    };
    // Each text is copied byte for byte, with no terminator added.
    for (const auto& [name, text] : texts) sink.add(name, std::vector<uint8_t>(text.begin(), text.end()));
}
