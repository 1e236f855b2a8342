#pragma once
// Files of the fixed-function shader cache: vertex texts (".xvu": text, zero byte, 32-bit
// output mask), pixel texts (".xpu": text and zero byte), program links (".lnk": vertex key,
// pixel key) and the shipped folder's entry count ("ops"). Names are the key in eight hex
// digits. Every file is validated before use; writers go through a temporary name and a
// rename, so a crash never leaves a cut-short file under a name the readers look at.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kShippedCacheFolder[] = "xdk/fixedfunc_gen_1";
inline constexpr char kUserCacheFolder[] = "xdk_fixedfunc_gen_1";
inline constexpr char kCacheProgressPicture[] = "xdk_fixedfunc_gen.png";

// Texts longer than this are refused (generated texts stay far below it).
inline constexpr size_t kMaxCachedTextBytes = 64 * 1024;

enum CacheFileKind : int { kCacheVertex = 0, kCachePixel = 1, kCacheLink = 2 };

// The extension of a kind: "xvu", "xpu" or "lnk".
const char* cacheFileExtension(int kind);

// "<folder>/<key>.<ext>" with the key as eight lower-case hex digits.
std::string cacheFilePath(const char* folder, int kind, uint32_t key);

// The key of a listed name: exactly eight hex digits, a dot and the kind's extension
// (ignoring case, as the listing does). False for any other name.
bool parseCacheFileName(const char* name, int kind, uint32_t* key);

// A vertex or pixel shader file of the cache, as read.
struct FixedShaderFile {
    const char* text = nullptr; // points into the file bytes; NUL-terminated there
    size_t length = 0;          // without the terminating zero
    uint32_t outputMask = 0;    // vertex files only
};

// Validation of a whole file's bytes. A vertex file needs at least a one-character text,
// its zero byte and the mask; a pixel file a text and its zero byte; the zero byte must end
// the text and be its only one; texts above kMaxCachedTextBytes are refused.
bool readVertexShaderFile(const uint8_t* bytes, size_t size, FixedShaderFile* out);
bool readPixelShaderFile(const uint8_t* bytes, size_t size, FixedShaderFile* out);
// A link file is exactly eight bytes.
bool readLinkFile(const uint8_t* bytes, size_t size, uint32_t* vertexKey, uint32_t* pixelKey);
// The "ops" count; false under four bytes (the file then counts as missing).
bool parseOpsFile(const uint8_t* bytes, size_t size, uint32_t* count);

// True when the per-user cache folder exists or was created.
bool ensureUserCacheFolder();

// Writers of the per-user cache (temporary name, then rename over the final name).
bool writeShaderCacheFile(char stageLetter, uint32_t key, const std::string& text,
                          const void* extra, uint32_t extraSize);
bool writeShaderLinkFile(uint32_t pairKey, uint32_t vertexKey, uint32_t pixelKey);

// Reads a whole file of a cache folder through the file layer into a heap block (memAlloc)
// that the caller frees with memFree; null when it cannot be read, is empty or is larger
// than maxBytes.
uint8_t* readCacheFile(const char* path, size_t maxBytes, size_t* size);
