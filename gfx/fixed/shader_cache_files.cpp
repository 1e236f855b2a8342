/*
 * Builds and parses cache file names as eight hex digits plus a kind's extension, validates
 * whole-file bytes for each kind, and writes cache files. readCacheFile returns a heap block, and
 * the text pointers that the readers return point into it, so the block must outlive their use.
 * The writers lay out the bytes in memory and pass them to replaceFileContents once the user
 * folder exists.
 */
#include "gfx/fixed/shader_cache_files.h"

#include "kot/system/bytes.h"
#include "port/file/directory.h"
#include "port/file/file.h"
#include "port/file/replace_file.h"
#include "port/mem/heap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A text that ends at its only zero byte.
bool parseText(const uint8_t* bytes, size_t textBytes, FixedShaderFile* out) {
    // textBytes includes the zero, so at least 2 means at least one character; a text of exactly
    // kMaxCachedTextBytes characters passes, and one more is refused.
    if (textBytes < 2 || textBytes - 1 > kMaxCachedTextBytes) return false;
    if (bytes[textBytes - 1] != 0) return false;
    // Searching all but the last byte makes the final zero the only one, so length equals the
    // C-string length.
    if (std::memchr(bytes, 0, textBytes - 1) != nullptr) return false;
    out->text = reinterpret_cast<const char*>(bytes);
    out->length = textBytes - 1;
    return true;
}

} // namespace

const char* cacheFileExtension(int kind) {
    switch (kind) {
    case kCacheVertex: return "xvu";
    case kCachePixel: return "xpu";
    // Every kind other than vertex and pixel gets the link extension.
    default: return "lnk";
    }
}

std::string cacheFilePath(const char* folder, int kind, uint32_t key) {
    char buffer[300];
    // For example, key 0x1A2B gives "<folder>/00001a2b.xvu" for a vertex file.
    std::snprintf(buffer, sizeof buffer, "%s/%08x.%s", folder, key, cacheFileExtension(kind));
    return buffer;
}

bool parseCacheFileName(const char* name, int kind, uint32_t* key) {
    if (!name) return false;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        // A non-hex character, including an early terminator, stops the parse before any later
        // index is read.
        const int digit = hexDigit(name[i]);
        if (digit < 0) return false;
        value = (value << 4) | uint32_t(digit);
    }
    if (name[8] != '.') return false;
    const char* ext = cacheFileExtension(kind);
    for (int i = 0; i < 3; ++i)
        if (lowerAscii(name[9 + i]) != ext[i]) return false;
    // Only names ending right after the extension are accepted; "00001a2b.xvu~" is refused.
    if (name[12] != 0) return false;
    *key = value;
    return true;
}

bool readVertexShaderFile(const uint8_t* bytes, size_t size, FixedShaderFile* out) {
    *out = FixedShaderFile();
    // Six bytes is the smallest vertex file: one character, its zero and the four mask bytes.
    if (!bytes || size < 6) return false;
    FixedShaderFile text;
    if (!parseText(bytes, size - 4, &text)) return false;
    // The mask is the last four bytes, read little-endian whatever the host order; for a 10-byte
    // file the text takes bytes 0 to 5.
    text.outputMask = KOT::loadU32LE(bytes + size - 4);
    *out = text;
    return true;
}

bool readPixelShaderFile(const uint8_t* bytes, size_t size, FixedShaderFile* out) {
    *out = FixedShaderFile();
    if (!bytes) return false;
    return parseText(bytes, size, out);
}

bool readLinkFile(const uint8_t* bytes, size_t size, uint32_t* vertexKey, uint32_t* pixelKey) {
    if (!bytes || size != 8) return false;
    *vertexKey = KOT::loadU32LE(bytes);
    *pixelKey = KOT::loadU32LE(bytes + 4);
    return true;
}

bool parseOpsFile(const uint8_t* bytes, size_t size, uint32_t* count) {
    if (!bytes || size < 4) return false;
    *count = KOT::loadU32LE(bytes);
    return true;
}

bool ensureUserCacheFolder() {
    if (KOT::isDirectory(kUserCacheFolder)) return true;
    // The second check accepts a folder that exists after a create call that did not report
    // success.
    return KOT::createDirectory(kUserCacheFolder) == 1 || KOT::isDirectory(kUserCacheFolder);
}

bool writeShaderCacheFile(char stageLetter, uint32_t key, const std::string& text,
                          const void* extra, uint32_t extraSize) {
    if (!ensureUserCacheFolder()) return false;
    // Layout: text, one zero byte, then the extra bytes.
    std::vector<uint8_t> bytes(text.size() + 1 + extraSize);
    std::memcpy(bytes.data(), text.data(), text.size());
    bytes[text.size()] = 0;
    if (extraSize) std::memcpy(bytes.data() + text.size() + 1, extra, extraSize);
    const std::string path =
        cacheFilePath(kUserCacheFolder, stageLetter == 'v' ? kCacheVertex : kCachePixel, key);
    return KOT::replaceFileContents(path.c_str(), bytes.data(), uint32_t(bytes.size()));
}

bool writeShaderLinkFile(uint32_t pairKey, uint32_t vertexKey, uint32_t pixelKey) {
    if (!ensureUserCacheFolder()) return false;
    uint8_t bytes[8];
    KOT::storeU32LE(bytes, vertexKey);
    KOT::storeU32LE(bytes + 4, pixelKey);
    const std::string path = cacheFilePath(kUserCacheFolder, kCacheLink, pairKey);
    return KOT::replaceFileContents(path.c_str(), bytes, sizeof bytes);
}

uint8_t* readCacheFile(const char* path, size_t maxBytes, size_t* size) {
    *size = 0;
    KOT::File file;
    if (!file.open(path, KOT::kFileRead)) return nullptr;
    // Empty or oversized files give null with the size left at zero.
    if (file.size == 0 || file.size > maxBytes) return nullptr;
    const uint32_t length = uint32_t(file.size);
    auto* bytes = static_cast<uint8_t*>(memAlloc(length, "shader cache file"));
    if (!bytes) return nullptr;
    // A short read frees the block and fails.
    if (file.read(bytes, length) != length) {
        memFree(bytes);
        return nullptr;
    }
    *size = length;
    return bytes;
}
