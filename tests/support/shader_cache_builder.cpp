/*
 * Builds the bytes of shader cache files (vertex, pixel, link and ops) in their whole layouts and
 * in damaged forms, names them by key, and writes or lists them in a cache folder.
 * damagedCacheFile starts from a whole file made by the same writers and then cuts, corrupts or
 * replaces it.
 */
#include "tests/support/shader_cache_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/files.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

std::vector<uint8_t> vertexShaderFile(const std::string& text, uint32_t outputMask) {
    ByteWriter w;
    w.text(text).u8(0).u32(outputMask);
    return w.data();
}

std::vector<uint8_t> pixelShaderFile(const std::string& text) {
    ByteWriter w;
    w.text(text).u8(0);
    return w.data();
}

std::vector<uint8_t> shaderLinkFile(uint32_t vertexKey, uint32_t pixelKey) {
    ByteWriter w;
    w.u32(vertexKey).u32(pixelKey);
    return w.data();
}

std::vector<uint8_t> opsFile(uint32_t count) {
    ByteWriter w;
    w.u32(count);
    return w.data();
}

std::vector<uint8_t> damagedCacheFile(const std::string& extension, CacheDamage damage) {
    // 34 characters, so in vertex and pixel files the zero byte sits at index 34.
    const std::string text = "XVS_MAIN()\n{\n\toPos = vec4(0.0);\n}\n";
    std::vector<uint8_t> whole = extension == "xvu"   ? vertexShaderFile(text, 0x40)
                                 : extension == "xpu" ? pixelShaderFile(text)
                                                      : shaderLinkFile(0x11111111, 0x22222222);
    switch (damage) {
    case CacheDamage::CutShort:
        // Example: the 39-byte vertex file keeps 26 bytes.
        whole.resize(whole.size() * 2 / 3);
        break;
    case CacheDamage::NoZeroByte:
        // A link file is 8 bytes, shorter than the text, so this case leaves it whole.
        if (whole.size() > text.size()) whole[text.size()] = 'x';
        break;
    case CacheDamage::Tiny:
        whole = {'a', 0, 0x40, 0};
        break;
    case CacheDamage::Oversize: {
        const std::string big(70000, 'a');
        whole = extension == "xvu" ? vertexShaderFile(big, 0x40) : pixelShaderFile(big);
        // lnk gets the first 9 bytes of the big pixel file, one more than the 8-byte link layout.
        if (extension == "lnk") whole.resize(9, 0);
        break;
    }
    }
    return whole;
}

std::string cacheFileName(uint32_t key, const std::string& extension) {
    char buffer[32];
    // Key 0x1A with xvu gives 0000001a.xvu; a name longer than the buffer is cut short.
    std::snprintf(buffer, sizeof buffer, "%08x.%s", key, extension.c_str());
    return buffer;
}

std::string nonKeyCacheFileName(const std::string& extension) { return "shader-1." + extension; }

void writeCacheFile(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<uint8_t>& bytes) {
    writeFile(folder / name, bytes);
}

std::vector<std::string> listCacheFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Any iteration error ends the loop, so a missing folder gives an empty list.
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
