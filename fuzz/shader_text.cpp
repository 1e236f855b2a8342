// Preprocessing, translation and both scans on arbitrary text, with includes from memory.
// Byte 0 holds options: bit 0 the alpha-test extension, bit 1 the fixed-function flag, bit 2
// an unassigned attribute table, bit 3 separate shader objects. The rest is split at NUL
// bytes: the shader text, then pairs of include path and include text.
#include "gfx/shader/preprocess.h"
#include "gfx/shader/translate.h"
#include "tests/support/shader_texts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::map<std::string, std::string> ourIncludes = testsupport::dataIncludeFiles();
    const uint8_t options = data[0];
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back().push_back(char(data[i]));
    }

    testsupport::MemoryShaderFiles files;
    for (auto& [path, text] : ourIncludes) files.add(path, text);
    for (size_t i = 1; i + 1 < parts.size(); i += 2) files.add(parts[i], parts[i + 1]);

    testsupport::TestCaps caps;
    caps.set(kCapQcomAlphaTest, options & 1);
    caps.set(kCapSeparateShaderObjects, options & 8);
    if (options & 4) caps.clearLocations();
    ShaderTextReport report;
    report.quiet = true;
    ShaderTextContext context;
    context.caps = caps.view();
    context.files = &files;
    context.report = &report;

    const char* source = parts[0].c_str();
    int stage = shaderStageOfText(source);
    char* text = preprocessShaderSource(source, stage, (options & 2) ? kShaderFixedFunctionFlag : 0,
                                        true, context);
    if (!text || std::strlen(text) > kMaxShaderTextBytes + parts[0].size() + 4096) std::abort();
    for (int32_t location : caps.locations)
        if (location < -1 || location >= kAttributeRegisterCount) std::abort();

    if (stage == kVertexStage) {
        VertexShaderInterface face;
        scanVertexShaderText(text, context.caps, face, &report);
        releaseVertexInterface(face);
    } else {
        PixelRewrite rewrite = rewritePixelShaderText(text, context.caps, &report);
        for (const char* t : {rewrite.text, rewrite.alphaVariantText}) {
            if (!t) continue;
            PixelShaderInterface face;
            scanPixelShaderText(t, face, &report);
            if (face.alphaSourceStage > 4) std::abort();
            releasePixelInterface(face);
        }
        if (rewrite.alphaSourceStage > 4) std::abort();
        releasePixelRewrite(rewrite);
    }
    freeShaderText(text);
    return 0;
}
