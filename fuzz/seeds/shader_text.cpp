/*
 * Seeds the shader text fuzzer. Each input is one options byte, the shader text, and then for each
 * include a zero byte, its path, a zero byte and its body. Each dialect shader is added with
 * options 0, 4 and 9, and each data include file with option 2. Hand-written texts cover an
 * include cycle, unterminated constructs and combiner macros.
 */
#include "tests/support/registry.h"
#include "tests/support/shader_texts.h"

#include <algorithm>
#include <string>

namespace {
std::vector<uint8_t> seed(uint8_t options, const std::string& text,
                          std::initializer_list<std::pair<std::string, std::string>> includes = {}) {
    // Sized first and filled: g++ 12 misreads an insert after a one-byte start as an overflow.
    std::vector<uint8_t> out(1 + text.size());
    out[0] = options;
    std::copy(text.begin(), text.end(), out.begin() + 1);
    // No zero follows the last body, and each later include's leading zero ends the body before
    // it. So text "t" with one include {"p", "b"} becomes the option byte followed by t, 0, p, 0,
    // b.
    for (auto& [path, body] : includes) {
        out.push_back(0);
        out.insert(out.end(), path.begin(), path.end());
        out.push_back(0);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}
} // namespace

KRUX_FUZZ_SEEDS(shader_text) {
    using namespace testsupport;
    for (const DialectShader& shader : dialectShaders()) {
        sink.add(shader.name, seed(0, shader.text));
        sink.add(std::string(shader.name) + "_variant", seed(4, shader.text));
        // 1 | 8 sets two option bits, giving the byte 9.
        sink.add(std::string(shader.name) + "_extension", seed(1 | 8, shader.text));
    }
    int n = 0;
    for (auto& [path, text] : dataIncludeFiles())
        sink.add("include_" + std::to_string(n++), seed(2, text));
    // c1.h includes c2.h, which includes c1.h again.
    sink.add("cycle", seed(0, "#include \"c1.h\"\noCol = zero;\n",
                           {{"xdk/c1.h", "#include \"c2.h\"\n"}, {"xdk/c2.h", "#include \"c1.h\"\n"}}));
    sink.add("unterminated", seed(4, "ATTRIBUTE_v16(vec4);\n#ifdef X\n/* open\nATTRLOC_v3 oPos"));
    sink.add("combiners", seed(0, "lowp vec3 prod;\nXPS_PROD_SET( r0, one );\n"
                                  "XPS_FINAL_COMBINER_RGB (  prod,   t0,   v0.a,    zero );\n"
                                  "uniform sampler2D u16;\n#define D3D_ALPHA_TEST 0\n"
                                  "#define D3D_ALPHA_TEST_PARAMS\n#define D3D_ALPHA_TEST_OP(a) a\n"
                                  "D3D_ALPHA_TEST_OP( t9.a )"));
}
