// Include files of the installation, read whole through the port file layer.
#include "gfx/shader/preprocess.h"

#include "port/file/file.h"
#include "port/mem/heap.h"

#include <cstring>

namespace {

// Looks in the packs first and then on disk. Returns a heap copy with one spare byte and sets
// size, or returns null with size 0 for a missing, empty, over-long or unreadable text or a failed
// allocation.
class InstallationShaderFiles final : public ShaderFileSource {
public:
    char* readWhole(const char* path, uint32_t* size) override {
        *size = 0;
        uint32_t packed = 0;
        if (const void* bytes = KOT::findInPacks(path, &packed)) {
            if (packed == 0 || packed > kMaxShaderTextBytes) return nullptr;
            char* text = static_cast<char*>(memAlloc(size_t(packed) + 1, "shader include"));
            if (!text) return nullptr;
            std::memcpy(text, bytes, packed);
            *size = packed;
            return text;
        }
        KOT::File file;
        if (!file.open(path, KOT::kFileRead)) return nullptr;
        if (file.size == 0 || file.size > kMaxShaderTextBytes) return nullptr;
        const uint32_t length = uint32_t(file.size);
        char* text = static_cast<char*>(memAlloc(size_t(length) + 1, "shader include"));
        if (!text) return nullptr;
        // A folder opens but does not read.
        const uint32_t got = file.read(text, length);
        // 0xFFFFFFFF is treated as a failed read; zero bytes read also count as failure.
        if (got == 0xFFFFFFFFu || got == 0) {
            memFree(text);
            return nullptr;
        }
        // The text ends after the bytes actually read, which may be fewer than asked.
        text[got] = 0;
        *size = got;
        return text;
    }
};

} // namespace

// One shared instance, built on the first call.
ShaderFileSource& installationShaderFiles() {
    static InstallationShaderFiles files;
    return files;
}
