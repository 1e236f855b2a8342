#pragma once
// Files of the fixed-function shader cache: whole and damaged ".xvu", ".xpu", ".lnk" and
// "ops" files by key, and the listing of a cache folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Text, its zero byte, then the 32-bit output mask.
std::vector<uint8_t> vertexShaderFile(const std::string& text, uint32_t outputMask);
// Text and its zero byte.
std::vector<uint8_t> pixelShaderFile(const std::string& text);
// Vertex key, then pixel key.
std::vector<uint8_t> shaderLinkFile(uint32_t vertexKey, uint32_t pixelKey);
std::vector<uint8_t> opsFile(uint32_t count);

enum class CacheDamage {
    CutShort,   // the last third of the file is missing
    NoZeroByte, // the text's zero byte replaced by a letter
    Tiny,       // four bytes (under the five a vertex file needs; an "ops" count fits)
    Oversize,   // a text of 70,000 characters
};
// A damaged vertex (extension "xvu"), pixel ("xpu") or link ("lnk") file.
std::vector<uint8_t> damagedCacheFile(const std::string& extension, CacheDamage damage);

// "%08x.<extension>".
std::string cacheFileName(uint32_t key, const std::string& extension);
// A name the readers must refuse although it matches "*.<extension>".
std::string nonKeyCacheFileName(const std::string& extension);

// Writes a file into a cache folder (created when missing).
void writeCacheFile(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<uint8_t>& bytes);

// Names of the files in a folder, sorted; empty when the folder is missing.
std::vector<std::string> listCacheFolder(const std::filesystem::path& folder);

} // namespace testsupport
