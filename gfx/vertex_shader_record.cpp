/*
 * Keeps per-device tables of vertex shader records and compiled vertex shaders behind one lock.
 * Format codes and declarations map to shared records. A record with console shader text gets its
 * own text copy and is queued to the render thread, which compiles it once, reuses an entry with
 * an equal text key, frees the text and stamps the word 0xE000. Set-vertex-shader commands carry a
 * format code or a record address, and the executor turns either into the device's current record.
 */
#include "gfx/vertex_shader_record.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "kot/system/assert.h"
#include "port/mem/heap.h"

#include <cstring>
#include <unordered_map>

// Records live for the device's life; so do compiled entries.
struct VertexShaderTables {
    std::unordered_map<uint32_t, VertexShaderRecord*> records;
    std::unordered_map<uint32_t, CompiledVertexShader*> compiled;
    // Text records are never shared, so this list is their only holder; it lets release free each
    // record and any text copy it still owns.
    std::vector<VertexShaderRecord*> textRecords; // not in the map; kept for release
    std::vector<Shader*> textStages;              // stages compiled from console texts
};

namespace {

// Declarations without text come from game start-up while no render thread reads the map.
KOT::CriticalSection gTablesLock;

VertexShaderTables& tablesOf(GlDevice* d) {
    if (!d->vertexShaderTables) d->vertexShaderTables = new VertexShaderTables;
    return *d->vertexShaderTables;
}

// memAlloc zero-fills, so compiled starts null; null comes back when the allocation fails.
VertexShaderRecord* newRecord(const VertexDeclaration& declaration, uint64_t word) {
    auto* r = static_cast<VertexShaderRecord*>(memAlloc(sizeof(VertexShaderRecord), "vertex shader record"));
    if (!r) return nullptr;
    r->declaration = declaration;
    r->word = word;
    return r;
}

// A console vertex shader text through the shader stages (no fixed-function flag); the
// entry keeps the blob's block (the stage's address). Null when the text is no vertex shader.
CompiledVertexShader* compileVertexText(GlDevice* d, const char* text, uint32_t key) {
    ShaderBlob* blob = nullptr;
    createShaderFromText(text, 0, &blob);
    if (!blob) return nullptr;
    CompiledVertexShader* entry = nullptr;
    // A vertex stage blob is exactly one pointer, the stage's address. It is copied out to compare
    // with what the map keeps after the store.
    if (blob->data && blob->size == sizeof(void*)) {
        VertexStageShader* stage = nullptr;
        std::memcpy(&stage, blob->data, sizeof stage);
        entry = storeCompiledVertexShader(d, key, 0, blob->data, blob->size);
        // A different stage means an entry with the same key was kept first, or the store failed
        // and gave null; either way this stage has no owner and is deleted.
        if (compiledStage(entry) != stage) {
            delete stage; // an entry of the same text was there first
        } else {
            KOT::ScopedLock lock(gTablesLock);
            tablesOf(d).textStages.push_back(stage);
        }
    } else {
        reportCommandFault(d, kFaultDrawProgram, "vertex shader record holds a vertex shader text");
        // A blob the size of a pixel shader record is read as one, and its two stages are deleted
        // because nothing else keeps them.
        if (blob->data && blob->size == sizeof(PixelShaderRecord)) {
            const auto* record = static_cast<const PixelShaderRecord*>(blob->data);
            delete record->mainStage;
            delete record->alphaVariant;
        }
    }
    releaseShaderBlob(blob);
    return entry;
}

const char* recordText(const VertexShaderRecord* r) {
    // Format codes lie below 0xE000 and 0xE000 marks a compiled text, so only a larger word is a
    // text address.
    return r->word > kTextCompiledWord ? reinterpret_cast<const char*>(uintptr_t(r->word)) : nullptr;
}

// CmdCallback function of createVertexShader.
void compileQueuedRecord(void* record) {
    compileVertexShaderRecord(gDevice, static_cast<VertexShaderRecord*>(record));
}

void makeCurrent(GlDevice* d, uint64_t value) {
    // Values below 0xE000 are format codes, resolved (and created on first use) through
    // getFormatRecord; larger values are taken as a record's address.
    const VertexShaderRecord* r = value < kTextCompiledWord
                                      ? getFormatRecord(d, uint32_t(value))
                                      : reinterpret_cast<const VertexShaderRecord*>(uintptr_t(value));
    d->currentVertexShader = r;
}

} // namespace

void* compiledStage(const CompiledVertexShader* entry) {
    if (!entry || entry->size < sizeof(void*) || !entry->data) return nullptr;
    void* stage = nullptr;
    std::memcpy(&stage, entry->data, sizeof(stage));
    return stage;
}

VertexShaderRecord* getFormatRecord(GlDevice* d, uint32_t code) {
    KOT::ScopedLock lock(gTablesLock);
    VertexShaderTables& t = tablesOf(d);
    if (auto it = t.records.find(code); it != t.records.end()) return it->second;
    VertexDeclaration declaration;
    formatDeclaration(code, declaration);
    // When the allocation fails, null is returned and nothing is stored, so the next call tries
    // again.
    VertexShaderRecord* r = newRecord(declaration, code);
    if (r) t.records.emplace(code, r);
    return r;
}

VertexShaderRecord* getDeclarationRecord(GlDevice* d, const VertexDeclaration& declaration) {
    // Code and key depend on the declaration alone, so they are worked out before the lock; the
    // record's word gets the code, not the key.
    const uint32_t code = declarationFormatCode(declaration);
    const uint32_t key = declarationKey(declaration, code);
    KOT::ScopedLock lock(gTablesLock);
    VertexShaderTables& t = tablesOf(d);
    if (auto it = t.records.find(key); it != t.records.end()) return it->second;
    VertexShaderRecord* r = newRecord(declaration, code);
    if (r) t.records.emplace(key, r);
    return r;
}

int32_t createVertexShader(const uint32_t* tokens, const char* text, VertexShaderRecord** out) {
    GlDevice* d = gDevice;
    VertexDeclaration declaration;
    // Game declarations are a few tokens; a list without its end is read no further.
    if (!declarationFromTokens(tokens, 256, declaration))
        KOT_ASSERT_TEXT(false, "declaration token list ends within 256 tokens");
    if (!text) {
        *out = getDeclarationRecord(d, declaration);
        return 0;
    }
    // The copy is length + 1 zero-filled bytes and only length are copied, so the last byte stays
    // 0 and ends the text; "abc" takes 4 bytes.
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(memAlloc(length + 1, "vertex shader text"));
    VertexShaderRecord* r = copy ? newRecord(declaration, 0) : nullptr;
    // If either allocation fails, *out is null; memFree ignores a null copy. The result is 0 in
    // every case.
    if (!r) {
        memFree(copy);
        *out = nullptr;
        return 0;
    }
    std::memcpy(copy, text, length);
    r->word = uint64_t(reinterpret_cast<uintptr_t>(copy));
    {
        KOT::ScopedLock lock(gTablesLock);
        tablesOf(d).textRecords.push_back(r);
    }
    // The compile is queued to the render thread; until it runs, the record's word holds the text
    // address.
    runOnRenderThread(1, compileQueuedRecord, r);
    *out = r;
    return 0;
}

bool compileVertexShaderRecord(GlDevice* d, VertexShaderRecord* r) {
    const char* text = recordText(r);
    if (!text) return r->compiled != nullptr;
    const uint32_t key = shaderTextKey(text);
    CompiledVertexShader* entry = findCompiledVertexShader(d, key);
    if (!entry) entry = compileVertexText(d, text, key);
    r->compiled = entry;
    // The text is freed only after keying and compiling, which both read it. The word 0xE000 then
    // makes recordText null, so neither a second call nor release touches the freed copy.
    memFree(const_cast<char*>(text));
    r->word = kTextCompiledWord;
    return entry != nullptr;
}

CompiledVertexShader* findCompiledVertexShader(GlDevice* d, uint32_t key) {
    KOT::ScopedLock lock(gTablesLock);
    VertexShaderTables& t = tablesOf(d);
    auto it = t.compiled.find(key);
    return it == t.compiled.end() ? nullptr : it->second;
}

CompiledVertexShader* storeCompiledVertexShader(GlDevice* d, uint32_t key, uint32_t outputMask,
                                                const void* data, uint32_t size) {
    // Both blocks are allocated before the lock is taken; a zero size still gets a 1-byte block,
    // so data is non-null whenever that allocation succeeds.
    auto* entry = static_cast<CompiledVertexShader*>(memAlloc(sizeof(CompiledVertexShader), "compiled vertex shader"));
    if (!entry) return nullptr;
    entry->outputMask = outputMask;
    entry->size = size;
    entry->data = static_cast<uint8_t*>(memAlloc(size ? size : 1, "compiled vertex shader"));
    if (entry->data && data && size) std::memcpy(entry->data, data, size);
    KOT::ScopedLock lock(gTablesLock);
    VertexShaderTables& t = tablesOf(d);
    auto [it, added] = t.compiled.emplace(key, entry);
    if (!added) { // another compile of the same key won: keep the first
        memFree(entry->data);
        memFree(entry);
    }
    return it->second;
}

uint32_t vertexShaderRecordCount(GlDevice* d) {
    KOT::ScopedLock lock(gTablesLock);
    return uint32_t(tablesOf(d).records.size());
}

void setVertexShader(uint64_t value) {
    postCommand(gDevice, CmdSetVertexShader, value, 0u);
}

void handleSetVertexShader(GlDevice* d) {
    // Reads in the order setVertexShader posts: the 64-bit value, then the zero word.
    const uint64_t value = takeU64(d->ring);
    takeWord(d->ring); // not read
    makeCurrent(d, value);
}

void handleSetVertexShaderShort(GlDevice* d) { makeCurrent(d, takeU64(d->ring)); }

void releaseVertexShaderTables(GlDevice* d) {
    KOT::ScopedLock lock(gTablesLock);
    VertexShaderTables* t = d->vertexShaderTables;
    if (!t) return;
    for (auto& [key, r] : t->records) memFree(r);
    for (VertexShaderRecord* r : t->textRecords) {
        // An uncompiled text record still owns its copy; for a compiled one recordText is null,
        // which memFree ignores.
        memFree(const_cast<char*>(recordText(r)));
        memFree(r);
    }
    // Compiled text entries hold only a stage's address, so the stages themselves are deleted
    // here.
    for (Shader* stage : t->textStages) delete stage;
    for (auto& [key, e] : t->compiled) {
        memFree(e->data);
        memFree(e);
    }
    delete t;
    d->vertexShaderTables = nullptr;
}
