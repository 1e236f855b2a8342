// Include files of the installation folder (the working directory).
#include "gfx/shader/preprocess.h"

#include "port/mem/heap.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

class InstallationShaderFiles final : public ShaderFileSource {
public:
    char* readWhole(const char* path, uint32_t* size) override {
        *size = 0;
        struct stat info {};
        if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
        std::FILE* file = std::fopen(path, "rb");
        if (!file) return nullptr;
        size_t length = size_t(info.st_size);
        if (length == 0 || length > kMaxShaderTextBytes) {
            std::fclose(file);
            return nullptr;
        }
        char* text = static_cast<char*>(memAlloc(length + 1, "shader include"));
        size_t got = text ? std::fread(text, 1, length, file) : 0;
        std::fclose(file);
        if (!text || got == 0) {
            memFree(text);
            return nullptr;
        }
        text[got] = 0;
        *size = uint32_t(got);
        return text;
    }
};

} // namespace

ShaderFileSource& installationShaderFiles() {
    static InstallationShaderFiles files;
    return files;
}
