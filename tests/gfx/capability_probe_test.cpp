// Capability rows from injected extension strings and option files.
#include "gfx/capability_probe.h"
#include "port/file/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the decision with only an extension string set, so no option file and no option table take
// part unless CapabilityInputs sets them by default.
CapabilityResult decide(const char* extensions) {
    CapabilityInputs in;
    in.extensions = extensions;
    return decideCapabilities(in);
}

// Runs the decision with a format option file of exactly these bytes; since the extension string
// alone sets row 40, a 0 in row 40 can only come from the file's content.
CapabilityResult withFormatOption(const std::string& bytes) {
    CapabilityInputs in;
    in.extensions = "GL_EXT_API_NOT_SUPPPORTED_442"; // a string that sets row 40 itself
    in.hasFormatOption = true;
    // The pointer borrows the string's bytes, which live until decideCapabilities has returned.
    in.formatOption = reinterpret_cast<const uint8_t*>(bytes.data());
    in.formatOptionSize = bytes.size();
    return decideCapabilities(in);
}

// With two ordinary extensions, rows 0 to 48 are each checked here: most are forced to 1 or left
// 0, and the device is not counted as tiled.
TEST(CapabilityProbe, ForcedRowsAndTheAlphaTestRule) {
    const CapabilityResult plain = decide("GL_ARB_multitexture GL_EXT_texture_filter_anisotropic");
    EXPECT_EQ(plain.rows[20], 1u); // alpha test forced on
    EXPECT_EQ(plain.rows[2], 1u);  // occlusion boolean forced on
    EXPECT_EQ(plain.rows[35], 1u);
    EXPECT_EQ(plain.rows[1], 1u);
    EXPECT_EQ(plain.rows[21], 0u); // forced on, then cleared
    EXPECT_EQ(plain.rows[25], 0u);
    EXPECT_EQ(plain.tiledGpu, 0u);
    const int forced[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 18, 19, 24, 26, 27, 33, 34};
    for (int row : forced) EXPECT_EQ(plain.rows[row], 1u) << row;
    for (int row : {12, 14, 15, 16, 22, 23, 28, 29, 30, 31, 32, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                    45, 46, 47, 48})
        EXPECT_EQ(plain.rows[row], 0u) << row;

    // The driver's own alpha-test extension: the occlusion boolean row is dropped.
    const CapabilityResult qcom = decide("GL_QCOM_alpha_test");
    // With only GL_QCOM_alpha_test, row 20 stays on and the device counts as tiled, while row 2
    // goes to 0.
    EXPECT_EQ(qcom.rows[20], 1u);
    EXPECT_EQ(qcom.rows[2], 0u);
    EXPECT_EQ(qcom.tiledGpu, 1u);
}

// Each extension is tested in a string of its own; a name like GL_INTEL_foo that only contains the
// vendor's part is enough to set row 47.
TEST(CapabilityProbe, SubstringMatches) {
    const CapabilityResult pvrtc = decide("GL_IMG_texture_compression_pvrtc");
    EXPECT_EQ(pvrtc.rows[13], 0u); // vertex array objects cleared
    EXPECT_EQ(pvrtc.rows[39], 1u);
    EXPECT_EQ(pvrtc.rows[46], 1u);
    EXPECT_EQ(pvrtc.tiledGpu, 1u);
    EXPECT_EQ(decide("GL_INTEL_foo").rows[47], 1u);
    EXPECT_EQ(decide("GL_ARM_mali_shader_binary").tiledGpu, 1u);
    EXPECT_EQ(decide("GL_OES_texture_border_clamp").rows[33], 1u);
    EXPECT_EQ(decide("GL_ATI_texture_compression_atitc").rows[41], 1u);
    EXPECT_EQ(decide("GL_EXT_texture_compression_s3tc").rows[38], 1u);
}

TEST(CapabilityProbe, NoExtensionStringLeavesOnlyTheForcedRows) {
    // A null string goes through the same path: probeExtensionRows sets no row, so every 1 left in
    // `none` is forced, such as row 13, which the pvrtc string clears.
    const CapabilityResult none = decide(nullptr);
    uint32_t probed[kCapabilityRows];
    probeExtensionRows(nullptr, probed);
    for (int row = 0; row < kCapabilityRows; ++row) EXPECT_EQ(probed[row], 0u);
    EXPECT_EQ(none.rows[38], 0u);
    EXPECT_EQ(none.rows[13], 1u);
    EXPECT_EQ(none.rows[20], 1u);
}

TEST(CapabilityProbe, CompressedFormatOption) {
    EXPECT_EQ(decide("GL_EXT_API_NOT_SUPPPORTED_442").rows[40], 1u); // no file: kept
    // The file keeps row 40 when it holds "pvrtc2" and its zero byte, whatever follows that byte;
    // a newline, another name or an empty file clears the row.
    EXPECT_EQ(withFormatOption(std::string("pvrtc2\0", 7)).rows[40], 1u);
    EXPECT_EQ(withFormatOption(std::string("pvrtc2\0trailing", 15)).rows[40], 1u);
    EXPECT_EQ(withFormatOption("pvrtc2").rows[40], 0u); // without its zero byte
    EXPECT_EQ(withFormatOption("pvrtc2\n").rows[40], 0u);
    EXPECT_EQ(withFormatOption("etc1").rows[40], 0u);
    EXPECT_EQ(withFormatOption("").rows[40], 0u);
}

// A record with value 1 turns its row off, as disable_occlusion_samples clears row 3; with value
// 0, disable_occlusion_boolean leaves row 2 at its forced 1.
TEST(CapabilityProbe, OptionTableSwitches) {
    KOT::OptionRecord records[2] = {};
    std::strcpy(records[0].name, "disable_occlusion_samples");
    records[0].value = 1;
    std::strcpy(records[1].name, "disable_occlusion_boolean");
    records[1].value = 0;
    KOT::OptionTable table{2, records};
    CapabilityInputs in;
    in.extensions = "";
    in.options = &table;
    const CapabilityResult out = decideCapabilities(in);
    EXPECT_EQ(out.rows[3], 0u);
    EXPECT_EQ(out.rows[2], 1u);
}

// At 256 the texture shader is still the pow one while the fetch shader already reads the uniform
// table; above it, both read the table.
TEST(CapabilityProbe, GammaShaderChoice) {
    EXPECT_STREQ(gammaTextureShaderName(256), "gamma/tex_pow.fsh");
    EXPECT_STREQ(gammaFetchShaderName(256), "gamma/fetch_lut_uni.fsh");
    EXPECT_STREQ(gammaTextureShaderName(257), "gamma/tex_lut_uni.fsh");
    EXPECT_STREQ(gammaFetchShaderName(255), "gamma/fetch_pow.fsh");
    EXPECT_STREQ(gammaTextureShaderName(1024), "gamma/tex_lut_uni.fsh");
}

} // namespace
