/*
 * Seeds the shader cache file fuzzer with a vertex, a pixel, a link and an ops file. It then adds
 * every pairing of xvu, xpu and lnk with the four CacheDamage kinds, twelve seeds named like
 * xvu_cut, and the bytes of one cache file name.
 */
#include "tests/support/registry.h"
#include "tests/support/shader_cache_builder.h"

#include <string>

using namespace testsupport;

KRUX_FUZZ_SEEDS(shader_cache_file) {
    sink.add("vertex", vertexShaderFile("XVS_MAIN()\n{\n\toPos = v0;\n}\n", 0x140));
    sink.add("pixel", pixelShaderFile("XPS_MAIN()\n{\n\toCol = vec4(1.0);\n}\n"));
    sink.add("link", shaderLinkFile(0x01234567, 0x89abcdef));
    sink.add("ops", opsFile(0xFFFFFFFF));
    const char* extensions[] = {"xvu", "xpu", "lnk"};
    const struct {
        const char* name;
        CacheDamage damage;
    } damages[] = {{"cut", CacheDamage::CutShort},
                   {"nozero", CacheDamage::NoZeroByte},
                   {"tiny", CacheDamage::Tiny},
                   {"oversize", CacheDamage::Oversize}};
    for (const char* ext : extensions)
        for (const auto& d : damages)
            sink.add(std::string(ext) + "_" + d.name, damagedCacheFile(ext, d.damage));
    const std::string name = cacheFileName(0xdeadbeef, "xvu");
    sink.add("name", std::vector<uint8_t>(name.begin(), name.end()));
}
