/*
 * Caches the device's fixed-function shaders in per-device maps keyed by 32-bit state keys;
 * setupFixedShaders creates the maps when they are first needed. Vertex entries and pixel records
 * live in memAlloc blocks owned by those maps. At a draw, getFixedVertexShader and
 * getPixelShaderBlob look a key up; on a miss they generate the text, compile it through
 * createShaderFromText and store it, writing a cache file only when the driver took it. The same
 * store functions serve texts read from the cache with onlyCompiled set. Linked vertex-pixel pairs
 * are remembered by pair key, so each pair's ".lnk" file is written at most once per run.
 */
#include "gfx/fixed/fixed_shaders.h"

#include "gfx/fixed/generate_fixed_shader.h"
#include "gfx/fixed/shader_cache_files.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "port/mem/heap.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

// Owned by the device through GlDevice::fixedShaders. Every pointer held in the two maps is a
// memAlloc block, and releaseFixedShaders deletes its stages before freeing it.
struct FixedShaderMaps {
    std::unordered_map<uint32_t, FixedVertexEntry*> vertex;
    std::unordered_map<uint32_t, PixelShaderRecord*> pixel;
    std::unordered_set<uint32_t> linkedPairs;
    uint32_t generated = 0;  // texts generated on a miss (each compiled by the driver)
    uint32_t linkFiles = 0;  // pairs first linked at a draw (each wrote its ".lnk")
    FixedCacheCounts warmUp; // what the warm-up read from the cache folders
};

namespace {

// A null device, or a device without maps, reads as empty, so the lookups and counters return null
// or 0 before setup.
FixedShaderMaps* mapsOf(const GlDevice* d) { return d ? d->fixedShaders : nullptr; }

// Whether the driver took a stage: the shader object compiled, or for a separable stage its
// program linked. Runs where the stage was compiled (a thread with the context).
template <typename Stage>
bool stageCompiled(Stage* stage) {
    if (!stage) return false;
    GLint ok = GL_FALSE;
    // For a separable stage the program's link status is read instead of a compile status. A stage
    // with no program or no shader name leaves ok at GL_FALSE and counts as not compiled.
    if (stage->separable) {
        const auto* data = stageProgramData(stage);
        if (data && data->program) glGetProgramiv(data->program, GL_LINK_STATUS, &ok);
    } else if (stage->glName) {
        glGetShaderiv(stage->glName, GL_COMPILE_STATUS, &ok);
    }
    return ok == GL_TRUE;
}

// The stages of a pixel blob handed back where a vertex shader was expected.
void dropPixelStages(ShaderBlob* blob) {
    // Only a blob sized exactly as a pixel record is taken as one. Its stages are deleted here,
    // while the blob's own memory goes with the caller's releaseShaderBlob.
    if (!blob || !blob->data || blob->size != sizeof(PixelShaderRecord)) return;
    const auto* record = static_cast<const PixelShaderRecord*>(blob->data);
    delete record->mainStage;
    delete record->alphaVariant;
}

} // namespace

void setupFixedShaders(GlDevice* d) {
    if (!d->fixedShaders) d->fixedShaders = new FixedShaderMaps;
}

void releaseFixedShaders(GlDevice* d) {
    FixedShaderMaps* maps = d->fixedShaders;
    if (!maps) return;
    // Each entry's stage is deleted before the heap block holding its pointer is freed.
    for (auto& [key, entry] : maps->vertex) {
        (void)key;
        delete entry->stage;
        memFree(entry);
    }
    for (auto& [key, record] : maps->pixel) {
        (void)key;
        delete record->mainStage;
        delete record->alphaVariant;
        memFree(record);
    }
    delete maps;
    d->fixedShaders = nullptr;
}

FixedVertexEntry* findFixedVertexShader(const GlDevice* d, uint32_t key) {
    FixedShaderMaps* maps = mapsOf(d);
    if (!maps) return nullptr;
    auto it = maps->vertex.find(key);
    return it == maps->vertex.end() ? nullptr : it->second;
}

PixelShaderRecord* findFixedPixelShader(const GlDevice* d, uint32_t key) {
    FixedShaderMaps* maps = mapsOf(d);
    if (!maps) return nullptr;
    auto it = maps->pixel.find(key);
    return it == maps->pixel.end() ? nullptr : it->second;
}

uint32_t fixedVertexShaderCount(const GlDevice* d) {
    return mapsOf(d) ? uint32_t(mapsOf(d)->vertex.size()) : 0;
}
uint32_t fixedPixelShaderCount(const GlDevice* d) {
    return mapsOf(d) ? uint32_t(mapsOf(d)->pixel.size()) : 0;
}
uint32_t fixedShadersGenerated(const GlDevice* d) { return mapsOf(d) ? mapsOf(d)->generated : 0; }

// The warm-up fields come from the stored copy; the two draw counters are filled in from the live
// fields.
FixedCacheCounts fixedCacheCounts(const GlDevice* d) {
    FixedShaderMaps* maps = mapsOf(d);
    if (!maps) return {};
    FixedCacheCounts counts = maps->warmUp;
    counts.generated = maps->generated;
    counts.linkFilesWritten = maps->linkFiles;
    return counts;
}

void printShaderCacheCounts(const GlDevice* d) {
    const FixedCacheCounts c = fixedCacheCounts(d);
    std::fprintf(stderr,
                 "krux: shader cache: warm-up compiled %u, linked %u, refused %u; draws generated %u, linked %u\n",
                 c.warmUpCompiled, c.warmUpLinked, c.warmUpRejected, c.generated, c.linkFilesWritten);
}

// Overwrites rather than adds, so the counts are those of the last call. Setup comes first so the
// maps exist even if nothing has been stored yet.
void noteWarmUpCounts(GlDevice* d, uint32_t compiled, uint32_t linked, uint32_t rejected) {
    setupFixedShaders(d);
    d->fixedShaders->warmUp.warmUpCompiled = compiled;
    d->fixedShaders->warmUp.warmUpLinked = linked;
    d->fixedShaders->warmUp.warmUpRejected = rejected;
}

FixedVertexEntry* storeVertexShader(GlDevice* d, const char* text, uint32_t outputMask, uint32_t key,
                                    bool onlyCompiled, bool* compiled) {
    setupFixedShaders(d);
    ShaderBlob* blob = nullptr;
    createShaderFromText(text, kShaderFixedFunctionFlag, &blob);
    // A vertex text's blob data is a single VertexStageShader pointer. It is copied out before the
    // blob is released, and the entry then owns the stage.
    VertexStageShader* stage = nullptr;
    // A text read as a pixel shader (no vertex markers, e.g. without its includes) gives no stage.
    if (blob && blob->data && blob->size == sizeof stage) std::memcpy(&stage, blob->data, sizeof stage);
    else dropPixelStages(blob);
    const bool ok = stageCompiled(stage);
    if (compiled) *compiled = ok;
    // With onlyCompiled the failed stage is deleted here. Without it, a failed or null stage is
    // still stored, so a text that gave no stage stores an entry whose stage is null.
    if (!ok && onlyCompiled) {
        releaseShaderBlob(blob);
        delete stage;
        return nullptr;
    }
    auto* entry = static_cast<FixedVertexEntry*>(memAlloc(sizeof(FixedVertexEntry), "fixed vertex shader"));
    entry->outputMask = outputMask;
    entry->size = sizeof stage;
    entry->stage = stage;
    releaseShaderBlob(blob);
    // operator[] inserts a null slot for a new key, so a null slot means this is the key's first
    // store.
    FixedVertexEntry*& slot = d->fixedShaders->vertex[key];
    if (slot) { // a key stored twice keeps the newer entry; the old stage stays alive
        memFree(slot);
    }
    slot = entry;
    return entry;
}

PixelShaderRecord* storePixelShader(GlDevice* d, const char* text, uint32_t key, bool onlyCompiled,
                                    bool* compiled) {
    setupFixedShaders(d);
    ShaderBlob* blob = nullptr;
    createShaderFromText(text, kShaderFixedFunctionFlag, &blob);
    PixelShaderRecord* copy = nullptr;
    bool ok = false;
    // A blob at least as large as a pixel record is taken as one, and its bytes are copied into a
    // map-owned block that carries the stage pointers. ok needs the main stage compiled and, when
    // present, the alpha variant too.
    if (blob && blob->data && blob->size >= sizeof(PixelShaderRecord)) {
        copy = static_cast<PixelShaderRecord*>(memAlloc(sizeof(PixelShaderRecord), "fixed pixel shader"));
        std::memcpy(copy, blob->data, sizeof(PixelShaderRecord));
        ok = stageCompiled(copy->mainStage) && (!copy->alphaVariant || stageCompiled(copy->alphaVariant));
    } else if (blob && blob->data && blob->size == sizeof(VertexStageShader*)) {
        VertexStageShader* stage = nullptr; // a text read as a vertex shader
        std::memcpy(&stage, blob->data, sizeof stage);
        delete stage;
    }
    releaseShaderBlob(blob);
    if (compiled) *compiled = ok;
    if (!copy) return nullptr;
    if (!ok && onlyCompiled) {
        delete copy->mainStage;
        delete copy->alphaVariant;
        memFree(copy);
        return nullptr;
    }
    PixelShaderRecord*& slot = d->fixedShaders->pixel[key];
    // A key stored twice keeps the newer record. The older record's block is freed, but its stage
    // pointers are not deleted here.
    if (slot) memFree(slot);
    slot = copy;
    return copy;
}

FixedVertexEntry* getFixedVertexShader(GlDevice* d, uint32_t formatCode, uint32_t* keyOut) {
    const FixedFunctionState state = fixedFunctionStateOf(d);
    const uint32_t key = fixedVertexShaderKey(state, formatCode);
    if (keyOut) *keyOut = key;
    if (FixedVertexEntry* found = findFixedVertexShader(d, key)) return found;
    GenerateFixedVS generator(key, formatCode, state, fixedFogEnabled(state));
    bool compiled = false;
    FixedVertexEntry* entry =
        storeVertexShader(d, generator.text().c_str(), generator.outputMask(), key, false, &compiled);
    // The dereference relies on storeVertexShader having run setup. Since a miss is always stored,
    // each vertex key is generated at most once until the maps are released.
    ++d->fixedShaders->generated;
    // Only a text the driver took is written to the cache, so every cached vertex text is one that
    // compiled here.
    if (compiled) generator.writeCacheFile();
    return entry;
}

PixelShaderRecord* getPixelShaderBlob(GlDevice* d, uint32_t vertexOutputMask, uint32_t* keyOut) {
    const FixedFunctionState state = fixedFunctionStateOf(d);
    const uint32_t key = fixedPixelShaderKey(state, vertexOutputMask);
    if (keyOut) *keyOut = key;
    if (PixelShaderRecord* found = findFixedPixelShader(d, key)) return found;
    GenerateFixedPS generator(key, state, vertexOutputMask, fixedFogEnabled(state));
    bool compiled = false;
    // Unlike the vertex path, a text that yields no record stores nothing and returns null. The
    // same key is then generated, and counted in generated, again at the next draw.
    PixelShaderRecord* record = storePixelShader(d, generator.text().c_str(), key, false, &compiled);
    ++d->fixedShaders->generated;
    if (compiled) generator.writeCacheFile();
    return record;
}

bool isFixedPairLinked(const GlDevice* d, uint32_t pairKey) {
    FixedShaderMaps* maps = mapsOf(d);
    return maps && maps->linkedPairs.count(pairKey) != 0;
}

void noteFixedPairLinked(GlDevice* d, uint32_t pairKey) {
    setupFixedShaders(d);
    d->fixedShaders->linkedPairs.insert(pairKey);
}

void recordFixedProgramLink(GlDevice* d, uint32_t vertexKey, uint32_t pixelKey) {
    // Worked example: vertex key 1 and pixel key 2 give s = 3 and a pair key of 2 + 3*4/2 = 8.
    const uint32_t pair = fixedPairKey(vertexKey, pixelKey);
    if (isFixedPairLinked(d, pair)) return;
    writeShaderLinkFile(pair, vertexKey, pixelKey);
    // noteFixedPairLinked runs setup, so the counter below has maps even on a device that had
    // none.
    noteFixedPairLinked(d, pair); // also when writing failed
    ++d->fixedShaders->linkFiles;
}
