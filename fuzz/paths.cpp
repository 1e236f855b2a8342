// Console path mapping, the search name patterns and container-name narrowing.
// Input: text for the mapping; the same bytes split at the first '\n' as name and pattern;
// the bytes as little-endian 16-bit characters for a container name.
#include "port/file/console_path.h"
#include "port/save/save_container.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = text.substr(0, text.find('\0'));

    char mapped[KOT::kMappedPathSize];
    if (KOT::mapConsolePath(path.c_str(), mapped, sizeof mapped)) {
        const size_t n = std::strlen(mapped);
        if (n >= sizeof mapped || std::strchr(mapped, '\\') || mapped[0] == '/' ||
            !KOT::isSafeDataPath(mapped))
            __builtin_trap();
    } else if (mapped[0] != '\0') {
        __builtin_trap(); // a refused path leaves nothing behind
    }
    char tiny[4];
    KOT::mapConsolePath(path.c_str(), tiny, sizeof tiny);

    const size_t split = path.find('\n');
    const std::string name = path.substr(0, split);
    const std::string pattern = split == std::string::npos ? "*" : path.substr(split + 1);
    KOT::matchNamePattern(name.c_str(), pattern.c_str());
    KOT::matchWildcard(name.c_str(), pattern.c_str());
    // A pattern without '*' matches a name equal to it under both rules.
    if (pattern.find('*') == std::string::npos && pattern.find('?') == std::string::npos &&
        (!KOT::matchNamePattern(pattern.c_str(), pattern.c_str()) ||
         !KOT::matchWildcard(pattern.c_str(), pattern.c_str())))
        __builtin_trap();

    std::vector<char16_t> wide(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        wide[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    char narrowed[WINEMU::kContainerNameSize];
    if (WINEMU::narrowContainerName(wide.data(), narrowed) &&
        WINEMU::isValidContainerName(narrowed)) {
        if (std::strchr(narrowed, '/') || std::strcmp(narrowed, "..") == 0) __builtin_trap();
        char formatted[260];
        if (!WINEMU::formatSavePath(formatted, sizeof formatted, wide.data())) __builtin_trap();
        char remapped[KOT::kMappedPathSize];
        if (!KOT::mapConsolePath(formatted, remapped, sizeof remapped)) __builtin_trap();
    }
    return 0;
}
