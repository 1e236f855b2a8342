/*
 * Supplies shader texts to tests from several sources. It reads files from the repository's data
 * folder, whose path is fixed at compile time, and can write them into an install folder. It also
 * provides an in-memory file source that records reads, a capability set whose caps point at its
 * own tables, and inline shader texts looked up by name. Data files are keyed by their path
 * relative to the data folder, so writing them keeps that layout.
 */
#include "tests/support/shader_texts.h"

#include "tests/support/files.h"

#include "port/mem/heap.h"

#include <cstring>

#ifndef KRUX_DATA_DIR
#error "KRUX_DATA_DIR names the repository's data folder"
#endif

namespace testsupport {

std::filesystem::path dataFolder() { return std::filesystem::path(KRUX_DATA_DIR); }

namespace {

std::map<std::string, std::string> dataFilesUnder(const char* sub) {
    std::map<std::string, std::string> out;
    std::filesystem::path root = dataFolder();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / "xdk" / sub, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::vector<uint8_t> bytes = readFileBytes(it->path());
        out[std::filesystem::relative(it->path(), root).generic_string()] =
            std::string(bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace

std::map<std::string, std::string> dataIncludeFiles() { return dataFilesUnder("glsl"); }

std::map<std::string, std::string> dataShaderFiles() { return dataFilesUnder("shaders"); }

// Only the top level of shaders/ is read, without recursion, and each file is keyed by its bare
// name.
std::map<std::string, std::string> gameShaderFiles() {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dataFolder() / "shaders", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::vector<uint8_t> bytes = readFileBytes(it->path());
        out[it->path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    return out;
}

// Include and data shaders keep their xdk/... paths under the install folder, while game shaders
// land at its top.
void writeShaderFiles(const std::filesystem::path& installFolder) {
    for (auto& [path, text] : dataIncludeFiles()) writeText(installFolder / path, text);
    for (auto& [path, text] : dataShaderFiles()) writeText(installFolder / path, text);
    for (auto& [name, text] : gameShaderFiles()) writeText(installFolder / name, text);
}

// A later add for the same path replaces the text.
void MemoryShaderFiles::add(const std::string& path, const std::string& text) {
    files_[path] = text;
}

void MemoryShaderFiles::addDataIncludes() {
    for (auto& [path, text] : dataIncludeFiles()) files_[path] = text;
}

// Logs every requested path, misses included. A missing or empty file yields null with size 0;
// otherwise the size is set and copyShaderText's result for the stored text is returned.
char* MemoryShaderFiles::readWhole(const char* path, uint32_t* size) {
    reads.emplace_back(path);
    *size = 0;
    auto it = files_.find(path);
    if (it == files_.end() || it->second.empty()) return nullptr;
    *size = uint32_t(it->second.size());
    return copyShaderText(it->second.data(), it->second.size());
}

namespace {
// The rows a device has after creation on a desktop driver without the extensions of the
// mobile rows: the forced rows, row 1, and row 20 (always set); 21 and 25 cleared.
constexpr int kDeviceRows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 18, 19, 20,
                               24, 26, 27, 33, 34};
} // namespace

// Marks each listed row and maps attribute register i to location i. It then aims caps at this
// object's own flags and locations arrays.
TestCaps::TestCaps() {
    for (int row : kDeviceRows) flags[row] = 1;
    for (int i = 0; i < kAttributeRegisterCount; ++i) locations[i] = i;
    caps.flags = flags;
    caps.fragmentSubPrecision = 24;
    caps.driverVersion = 0x7FFFFFFF;
    caps.sampleCount = 0;
    caps.attributeLocations = AttributeLocationTable{locations, sizeof(int32_t)};
}

// Copying goes through assignment, so the pointer fix-up is done in one place.
TestCaps::TestCaps(const TestCaps& other) { *this = other; }

// Copies the arrays and caps, then re-aims caps.flags and attributeLocations at this object's
// arrays; without that they would still point into other.
TestCaps& TestCaps::operator=(const TestCaps& other) {
    std::memcpy(flags, other.flags, sizeof flags);
    std::memcpy(locations, other.locations, sizeof locations);
    caps = other.caps;
    caps.flags = flags;
    caps.attributeLocations = AttributeLocationTable{locations, sizeof(int32_t)};
    return *this;
}

// Marks every attribute register as having no location; flags are untouched.
void TestCaps::clearLocations() {
    for (int32_t& l : locations) l = -1;
}

namespace {

// Macro attributes, varyings and vertex constants from register 4 on.
const char kMacroVs[] = R"(#define D3D_START_CONST 4
ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v5(lowp vec4);
VARYING_oD0(lowp vec4);
VARYING_oT0(highp vec4);
uniform highp vec4 c[4];
XVS_MAIN()
{
    oPos = vec4(v0.xy * c[0].xy + c[1].xy, 0.0, 1.0);
    oD0 = v5 * c[2] + c[3];
    oT0 = vec4(v0.zw, 0.0, 1.0);
}
)";

// Plain attribute declarations.
const char kPlainVs[] = R"(attribute vec4 v3;
attribute vec4 v1;
varying vec4 oD0;
uniform vec4 c[2];
void main()
{
    gl_Position = v3;
    oD0 = v1 * c[0] + c[1];
}
)";

// Both combiner macros, a 2D sampler on unit 0 and pixel constants.
const char kCombinerPs[] = R"(VARYING_oD0(lowp vec4);
VARYING_oT0(highp vec4);
uniform sampler2D u0;
uniform lowp vec4 c[2];
XPS_MAIN()
{
    lowp vec4 v0 = oD0;
    lowp vec4 t0 = texture2D(u0, oT0.xy);
    lowp vec4 r0 = c[0];
    XPS_PROD_SET( r0.rgb, c[1].rgb );
    XPS_FINAL_COMBINER_RGB (  v0.rgb,   t0.rgb,   r0.a,    prod );
    oCol.a = v0.a;
}
)";

// The vertex colour as it is.
const char kColourPs[] = R"(VARYING_oD0(lowp vec4);
XPS_MAIN()
{
    oCol = oD0;
}
)";

// Alpha test on the alpha of stage 2, reference and sign as floats.
const char kAlphaPs[] = R"(#define D3D_ALPHA_TEST 0
#define D3D_ALPHA_TEST_PARAMS uniform vec2 D3D_ALPHA_REF_SIGN;
#define D3D_ALPHA_TEST_OP(a) if (alphaTestFails((a), D3D_ALPHA_REF_SIGN)) discard
VARYING_oD0(lowp vec4);
VARYING_oT2(highp vec4);
uniform sampler2D u2;
#if D3D_ALPHA_TEST
D3D_ALPHA_TEST_PARAMS
bool alphaTestFails(float a, vec2 refSign)
{
    float v = floor(a * 255.0 + 0.5) - refSign.x;
    return refSign.y == 0.0 ? v != 0.0 : v * refSign.y <= 0.0;
}
#endif
XPS_MAIN()
{
    lowp vec4 t2 = texture2D(u2, oT2.xy);
#if D3D_ALPHA_TEST
    D3D_ALPHA_TEST_OP( t2.a );
#endif
    oCol = vec4(oD0.rgb, t2.a);
}
)";

// The same with an integer reference and sign.
const char kAlphaIntPs[] = R"(#define D3D_ALPHA_TEST 0
#define D3D_ALPHA_TEST_PARAMS uniform ivec2 D3D_ALPHA_REF_SIGN;
#define D3D_ALPHA_TEST_OP(a) if (alphaTestFails((a), D3D_ALPHA_REF_SIGN)) discard
VARYING_oD0(lowp vec4);
uniform sampler2D u1;
#if D3D_ALPHA_TEST
D3D_ALPHA_TEST_PARAMS
bool alphaTestFails(float a, ivec2 refSign)
{
    int v = int(floor(a * 255.0 + 0.5)) - refSign.x;
    return refSign.y == 0 ? v != 0 : v * refSign.y <= 0;
}
#endif
XPS_MAIN()
{
#if D3D_ALPHA_TEST
    D3D_ALPHA_TEST_OP( oD0.a );
#endif
    oCol = oD0;
}
)";

// An alpha test that always passes: no variant.
const char kAlphaOnePs[] = R"(#define D3D_ALPHA_TEST 0
#define D3D_ALPHA_TEST_PARAMS uniform vec2 D3D_ALPHA_REF_SIGN;
#define D3D_ALPHA_TEST_OP(a) if ((a) < 0.0) discard
VARYING_oD0(lowp vec4);
XPS_MAIN()
{
#if D3D_ALPHA_TEST
    D3D_ALPHA_TEST_OP( one_f );
#endif
    oCol = oD0;
}
)";

// Draw-path texts for tests that draw through the device: clip-space position from v0, the
// diffuse register (v3) or the normal (v2, mapped from [-1, 1] to [0, 1]) as colour, or
// v1 as the coordinates of stage 0's texture.
const char kPositionColourVs[] = R"(ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v3(lowp vec4);
VARYING_oD0(lowp vec4);
XVS_MAIN()
{
    oPos = vec4(v0.xy, 0.0, 1.0);
    oD0 = v3;
}
)";

// Each normal component maps from [-1, 1] to [0, 1]: -1 gives 0 and 0 gives 0.5, with alpha fixed
// at 1.
const char kPositionNormalVs[] = R"(ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v2(lowp vec4);
VARYING_oD0(lowp vec4);
XVS_MAIN()
{
    oPos = vec4(v0.xy, 0.0, 1.0);
    oD0 = vec4(v2.xyz * 0.5 + 0.5, 1.0);
}
)";

const char kPositionUvVs[] = R"(ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v1(highp vec4);
VARYING_oT0(highp vec4);
XVS_MAIN()
{
    oPos = vec4(v0.xy, 0.0, 1.0);
    oT0 = v1;
}
)";

// Samples unit 0 at oT0.xy, the coordinates position_uv_vs copies from v1.
const char kTexturePs[] = R"(VARYING_oT0(highp vec4);
uniform sampler2D u0;
XPS_MAIN()
{
    oCol = texture2D(u0, oT0.xy);
}
)";

} // namespace

// Built once, on the first call; each name is what dialectShader matches.
const std::vector<DialectShader>& dialectShaders() {
    static const std::vector<DialectShader> set = {
        {"macro_vs", kMacroVs},       {"plain_vs", kPlainVs},         {"combiner_ps", kCombinerPs},
        {"colour_ps", kColourPs},     {"alpha_ps", kAlphaPs},         {"alpha_int_ps", kAlphaIntPs},
        {"alpha_one_ps", kAlphaOnePs}, {"position_colour_vs", kPositionColourVs},
        {"position_normal_vs", kPositionNormalVs}, {"position_uv_vs", kPositionUvVs},
        {"texture_ps", kTexturePs},
    };
    return set;
}

// Exact, case-sensitive match by name; an unknown name gives an empty string.
std::string dialectShader(const char* name) {
    for (auto& s : dialectShaders())
        if (std::strcmp(s.name, name) == 0) return s.text;
    return {};
}

} // namespace testsupport
