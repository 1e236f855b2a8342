/*
 * Turns the driver's extension string, an optional format-option file and an option table into the
 * capability rows and a tiled-GPU flag. The probe sets a row when any of its names occurs in the
 * string. decideCapabilities then runs fixed steps in an order that matters, because later steps
 * overwrite what earlier ones set. The two gamma helpers pick shader file names from the fragment
 * uniform budget alone.
 */
#include "gfx/capability_probe.h"

#include "port/file/tables.h"

#include <cstring>

namespace {

// Up to four names per row, in the order they are tried.
const char* const kRowNames[kCapabilityRows][4] = {
    {"EXT_shadow_samplers"},
    {"EXT_TEST_SEPARATE_368"},
    {"EXT_occlusion_query_boolean"},
    {"NV_occlusion_query_samples"},
    {"OES_packed_depth_stencil"},
    {"OES_texture_half_float"},
    {"OES_texture_float"},
    {"EXT_color_buffer_half_float"},
    {"EXT_color_buffer_float"},
    {"EXT_frag_depth"},
    {"OES_depth_texture"},
    {"OES_depth24"},
    {"NV_depth_nonlinear"},
    {"OES_vertex_array_object"},
    {"APPLE_texture_max_level"},
    {"EXT_texture_format_BGRA8888"},
    {"APPLE_texture_format_BGRA8888"},
    {"EXT_texture_storage"},
    {"EXT_texture_rg"},
    {"EXT_blend_minmax"},
    {"QCOM_alpha_test"},
    {"EXT_discard_framebuffer"},
    {"EXT_shader_framebuffer_fetch"},
    {"NV_shader_framebuffer_fetch"},
    {"OES_mapbuffer"},
    {"EXT_separate_shader_objects"},
    {"EXT_TEST_SEPARATE_401"},
    {"EXT_TEST_SEPARATE_402"},
    {"EXT_draw_instanced"},
    {"EXT_API_NOT_SUPPPORTED_411"},
    {"EXT_API_NOT_SUPPPORTED_416"},
    {"EXT_API_NOT_SUPPPORTED_421"},
    {"ANGLE_instanced_arrays"},
    {"NV_texture_border_clamp", "EXT_texture_border_clamp", "OES_texture_border_clamp"},
    {"NV_uniform_buffer_object", "IMG_uniform_buffer_object"},
    {"EXT_texture_filter_anisotropic"},
    {"EXT_debug_marker"},
    {"EXT_debug_label"},
    {"OES_texture_compression_S3TC", "EXT_texture_compression_s3tc"},
    {"IMG_texture_compression_pvrtc"},
    {"EXT_API_NOT_SUPPPORTED_442"},
    {"AMD_compressed_ATC_texture", "ATI_texture_compression_atitc"},
    {"OES_compressed_ETC1_RGB8_texture"},
    {"EXT_TEST_SEPARATE_446"},
    {"ARM_mali"},
    {"VIV_shader_binary"},
    {"IMG_texture_compression_pvrtc", "IMG_texture_compression_pvrtc2"},
    {"INTEL_"},
    {"NV_shader_noperspective_interpolation"},
};

// Rows set to 1 after the probe, whatever the driver reported. Later steps may still clear some of
// them, such as rows 2, 13 and 21.
const int kForcedRows[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 18, 19, 21, 24, 26, 27, 33, 34};

// Indices into kRowNames used by the decision steps.
enum : int {
    kRowOcclusionBoolean = 2,
    kRowOcclusionSamples = 3,
    kRowVertexArrayObject = 13,
    kRowQcomAlphaTest = 20,
    kRowDiscardFramebuffer = 21,
    kRowSeparateShaderObjects = 25,
    kRowHighpFragment = 1,
    kRowPvrtc = 39,
    kRowPvrtc2 = 40,
    kRowMali = 44,
    kRowImagination = 46,
};

} // namespace

// All rows are cleared first, so a null string gives all zeros. Unused name slots are null and
// skipped, and the first matching name sets the row. Matching is plain substring search, so a name
// inside a longer extension name also matches, for example OES_texture_float within
// OES_texture_float_linear.
void probeExtensionRows(const char* extensions, uint32_t rows[kCapabilityRows]) {
    for (int row = 0; row < kCapabilityRows; ++row) rows[row] = 0;
    if (!extensions) return;
    for (int row = 0; row < kCapabilityRows; ++row)
        for (const char* name : kRowNames[row])
            if (name && std::strstr(extensions, name)) {
                rows[row] = 1;
                break;
            }
}

CapabilityResult decideCapabilities(const CapabilityInputs& in) {
    CapabilityResult out;
    uint32_t* rows = out.rows;
    probeExtensionRows(in.extensions, rows);
    // Read from the probed rows, before the forced rows below overwrite them.
    out.tiledGpu = (rows[kRowImagination] || rows[kRowMali] || rows[kRowQcomAlphaTest]) ? 1 : 0;

    // Kept now because the alpha-test row is forced to 1 a few steps later.
    const bool alphaTestFound = rows[kRowQcomAlphaTest] != 0;
    for (int row : kForcedRows) rows[row] = 1;
    // Runs after the forcing, so a probed PVRTC row turns the forced vertex-array row back off.
    if (rows[kRowPvrtc]) rows[kRowVertexArrayObject] = 0;
    if (alphaTestFound) rows[kRowOcclusionBoolean] = 0;
    rows[kRowQcomAlphaTest] = 1;

    // The PVRTC2 row keeps its probed value only when the file's first seven bytes are pvrtc2
    // followed by a zero byte. A five-byte file or a null buffer clears it, and without the file
    // the row is untouched.
    if (in.hasFormatOption) {
        static const uint8_t kPvrtc2[7] = {'p', 'v', 'r', 't', 'c', '2', 0};
        const size_t n = in.formatOptionSize < 7 ? in.formatOptionSize : 7;
        // Fewer than seven bytes never equal the name and its zero byte.
        if (n < 7 || !in.formatOption || std::memcmp(in.formatOption, kPvrtc2, 7) != 0)
            rows[kRowPvrtc2] = 0;
    }

    // Set after the forcing, so row 21 ends at 0 although it was forced on.
    rows[kRowDiscardFramebuffer] = 0;
    rows[kRowSeparateShaderObjects] = 0;
    rows[kRowHighpFragment] = 1;

    // Applied last, so a switch with a nonzero value clears its row whatever earlier steps
    // decided. A missing option or a zero value leaves the row as it is.
    if (in.options) {
        struct {
            const char* name;
            int row;
        } const switches[] = {{"disable_sso", kRowSeparateShaderObjects},
                              {"disable_occlusion_boolean", kRowOcclusionBoolean},
                              {"disable_occlusion_samples", kRowOcclusionSamples}};
        for (const auto& s : switches) {
            const KOT::OptionRecord* option = KOT::findOption(in.options, s.name);
            if (option && option->value != 0) rows[s.row] = 0;
        }
    }
    return out;
}

// 257 or more vectors pick the LUT texture shader, anything lower the pow one.
const char* gammaTextureShaderName(int32_t v) {
    return v >= 257 ? "gamma/tex_lut_uni.fsh" : "gamma/tex_pow.fsh";
}

// Below 256 vectors the pow fetch shader, otherwise the LUT one.
const char* gammaFetchShaderName(int32_t v) {
    return v < 256 ? "gamma/fetch_pow.fsh" : "gamma/fetch_lut_uni.fsh";
}
