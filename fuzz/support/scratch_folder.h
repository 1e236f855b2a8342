#pragma once
// Shared by the fuzz targets that read from a data folder: the working directory made a
// scratch folder of this process ("<name>-<pid>" in the temporary folder, with its "res"
// folder), removed again at exit. There is no device: textures get none (the texture
// cache's device call refuses).
#include "render/texture_cache.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzzsupport {

// Once per process; a later call does nothing.
inline void enterScratchFolder(const std::string& name) {
    static bool entered = false;
    if (entered) return;
    textureCacheCreateTexture = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) -> TextureHeader* {
        return nullptr;
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "res");
    std::filesystem::current_path(dir);
    static const std::filesystem::path scratch = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(scratch, ignored);
    });
    entered = true;
}

} // namespace fuzzsupport
