/*
 * Reads a built-in shader's text file, compiles it with createShaderFromText and returns a heap
 * copy of the resulting blob. Every stage compiled this way is appended to the device's
 * builtinStages, and releaseBuiltinShaders deletes those stages along with the five copies kept on
 * the device. A vertex copy holds just a stage pointer, read back with builtinVertexStage; a pixel
 * copy is a PixelShaderRecord.
 */
#include "gfx/builtin_shaders.h"

#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "port/file/file.h"
#include "port/mem/heap.h"

#include <cstdio>
#include <cstring>

void* loadBuiltinShader(GlDevice* device, const char* name, uint32_t* sizeOut) {
    // The size is zeroed first, so every early return reports 0.
    if (sizeOut) *sizeOut = 0;
    char path[64];
    // Names that do not fit the 64-byte path are truncated. A null name gives the bare directory.
    std::snprintf(path, sizeof path, "xdk/shaders/%s", name ? name : "");
    KOT::File file;
    char* text = nullptr;
    uint32_t length = 0;
    // Shader files are small; anything past a megabyte is not one.
    if (file.open(path, KOT::kFileRead) && file.size <= (1u << 20)) length = uint32_t(file.size);
    text = static_cast<char*>(memAlloc(length + 1, "builtin shader text"));
    if (!text) return nullptr;
    // A short read falls back to an empty text rather than a partial one.
    if (length && file.read(text, length) != length) length = 0;
    text[length] = 0;
    file.close();

    ShaderBlob* blob = nullptr;
    createShaderFromText(text, 0, &blob);
    memFree(text);
    if (!blob) return nullptr;
    // A ".vsh" file must give a vertex shader and an ".fsh" file a pixel shader; a missing or
    // broken file whose text reads as the other stage gives no shader (its stages still go to
    // the device's list, for the release).
    const size_t nameLength = name ? std::strlen(name) : 0;
    const bool wantVertex = nameLength > 4 && std::strcmp(name + nameLength - 4, ".vsh") == 0;
    const bool wantPixel = nameLength > 4 && std::strcmp(name + nameLength - 4, ".fsh") == 0;
    // The stage kind comes from the blob's size: a pointer-sized blob is a vertex stage.
    const bool isVertex = blob->size == sizeof(VertexStageShader*);
    const bool wrongStage = (wantVertex && !isVertex) || (wantPixel && isVertex);
    // The size is rounded down to a multiple of 4, so 10 bytes becomes 8. An empty result still
    // allocates 4 bytes so that the copy is non-null.
    const uint32_t bytes = blob->size & ~3u;
    void* copy = memAlloc(bytes ? bytes : 4, "builtin shader");
    if (copy && bytes) std::memcpy(copy, blob->data, bytes);
    if (device) {
        if (blob->size == sizeof(PixelShaderRecord)) {
            const auto* record = static_cast<const PixelShaderRecord*>(blob->data);
            for (Shader* stage : {static_cast<Shader*>(record->mainStage),
                                  static_cast<Shader*>(record->alphaVariant)})
                if (stage) device->builtinStages.push_back(stage);
        } else if (VertexStageShader* stage = builtinVertexStage(blob->data)) {
            device->builtinStages.push_back(stage);
        }
    }
    releaseShaderBlob(blob);
    if (wrongStage) {
        std::fprintf(stderr, "krux: built-in shader %s is not a %s shader\n", path,
                     wantVertex ? "vertex" : "pixel");
        memFree(copy);
        return nullptr;
    }
    // The size is reported only when the copy was allocated.
    if (sizeOut && copy) *sizeOut = bytes;
    return copy;
}

VertexStageShader* builtinVertexStage(const void* copy) {
    VertexStageShader* stage = nullptr;
    // The stage pointer is read with memcpy, so the copy's bytes need no pointer alignment.
    if (copy) std::memcpy(&stage, copy, sizeof stage);
    return stage;
}

void releaseBuiltinShaders(GlDevice* device) {
    for (void** copy : {&device->posUvVertexShader, &device->texPixelShader,
                        &device->gammaPixelShader, &device->posVertexShader,
                        &device->gammaFetchPixelShader}) {
        memFree(*copy);
        *copy = nullptr;
    }
    for (Shader* stage : device->builtinStages) delete stage;
    device->builtinStages.clear();
}
