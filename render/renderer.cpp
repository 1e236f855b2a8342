/*
 * Starts and stops the renderer. initRenderer checks that the shader include files exist, creates
 * the render lock and block-heap arena, and resets the draw list and hooks. It then creates the
 * device, sets the first states, and builds each vertex shader from its table row's tokens and
 * text. Next it loads the pixel shaders into their slots, sets samplers, alpha test and the gamma
 * ramp, and presents one cleared frame. Shader texts pass through readShaderText and
 * loadShaderText, which turn away missing files and over-long texts. shutDownRenderer tears down
 * in order: the particle buffer and water patches go before the device and the block heap.
 */
#include "render/renderer.h"

#include "engine/block_heap.h"
#include "engine/engine_hooks.h"
#include "engine/font/text.h"
#include "engine/font/text_hooks.h"
#include "engine/render_lock.h"
#include "gfx/device.h"
#include "kot/system/assert.h"
#include "port/file/windows_file.h"
#include "port/mem/heap.h"
#include "port/window/platform_window.h"
#include "port/winemu/windows_sync.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_commands.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "render/water.h"
#include "render/world_device.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The first word of every declaration initRenderer builds; kEndToken closes it.
constexpr uint32_t kStreamToken = 0x20000000u;
constexpr uint32_t kEndToken = 0xFFFFFFFFu;

struct VertexShaderRow {
    void** shader;
    const char* path;
    // Zero entries are skipped when the declaration is built; with at most eight, the built array
    // needs ten words: lead token, eight, end.
    uint32_t tokens[8]; // register tokens, 0 ends
};

// Rows are created in this order and row i writes vertexShaderIndex[i]; the same normal.xvu text
// is built twice, with different tokens.
const VertexShaderRow kVertexShaders[] = {
    {&skinShader, "d:\\skin.xvu", {0x40350000, 0x40310002, 0x40210009, 0x40420001}},
    {&haloShader, "d:\\halo.xvu", {0x40350000, 0x40310002, 0x40210009, 0x40420001, 0x40310003}},
    {&flatShader, "d:\\flat.xvu", {0x40350000, 0x40310002, 0x40210009, 0x40420001}},
    {&worldShader, "d:\\world.xvu", {0x40350000, 0x40310002, 0x40210009}},
    {&shadowShader, "d:\\shadow.xvu", {0x40350000, 0x40250001}},
    {&normalShader, "d:\\normal.xvu", {0x40350000, 0x40250001}},
    {&normalFloatShader, "d:\\normal.xvu", {0x40320000, 0x40220001}},
    {&particleShader, "d:\\particle.xvu", {0x40450000, 0x40450001}},
};

struct PixelShaderRow {
    PixelShaderSlot* slot;
    const char* path;
};

// Loaded in this order; the first failure stops initRenderer, and shutDownRenderer zeroes every
// row's slot.
const PixelShaderRow kPixelShaders[] = {
    {&worldPixelShader, "d:\\world.xpu"},         {&normalPixelShader, "d:\\normal.xpu"},
    {&pointPixelShader, "d:\\point.xpu"},         {&reflectPixelShader, "d:\\reflect.xpu"},
    {&refworldPixelShader, "d:\\refworld.xpu"},   {&notexturePixelShader, "d:\\notexture.xpu"},
};

// Reads at most `limit` bytes of the file into a heap buffer of limit + 1 bytes, terminated.
// Null when the file cannot be opened; *full is set when it held `limit` bytes or more.
char* readShaderText(const char* path, uint32_t limit, uint32_t* size, bool* full) {
    *full = false;
    *size = 0;
    WINEMU::HANDLE* file = WINEMU::createFile(path, WINEMU::kGenericRead);
    if (!WINEMU::isHandle(file)) return nullptr;
    // If the allocation fails, text stays null and the caller reports the file as missing.
    auto* text = static_cast<char*>(memAlloc(size_t(limit) + 1, "unnamed_allocation"));
    uint32_t got = 0;
    if (text) {
        while (got < limit) {
            uint32_t n = 0;
            // readFile may return fewer bytes than asked, so the loop keeps reading; a failed read
            // or a zero-byte read (end of file) ends it with what was gathered.
            if (!WINEMU::readFile(file, text + got, limit - got, &n, nullptr) || n == 0) break;
            got += n;
        }
        // One byte more tells whether the file ends here.
        char extra = 0;
        // The extra byte is tried only when exactly limit bytes came in. With limit 10239 and a
        // 10239-byte file it gets nothing and full stays false; a longer file sets it.
        uint32_t n = 0;
        *full = got == limit && WINEMU::readFile(file, &extra, 1, &n, nullptr) && n == 1;
        // The buffer has limit + 1 bytes, so index got (at most limit) is in range.
        text[got] = 0;
    }
    WINEMU::closeHandle(file);
    *size = got;
    return text;
}

void shaderFileFault(const char* path, const char* what) {
    std::fprintf(stderr, "krux: shader file \"%s\" %s\n", path, what);
}

// The terminated text of a shader file shorter than `limit` bytes; otherwise null, with the
// fault reported ("is missing", or `tooLong`).
char* loadShaderText(const char* path, uint32_t limit, const char* tooLong) {
    uint32_t size = 0;
    bool full = false;
    char* text = readShaderText(path, limit, &size, &full);
    if (!text) {
        shaderFileFault(path, "is missing");
        return nullptr;
    }
    // Full means limit bytes or more: the text is freed and null is returned.
    if (full) {
        memFree(text);
        shaderFileFault(path, tooLong);
        return nullptr;
    }
    return text;
}

void* blockHeapArena = nullptr;

} // namespace

bool loadVertexShaderFile(const uint32_t* declaration, const char* path, void** shaderOut,
                          int32_t* indexOut, int32_t* counter) {
    // The text must leave room for its terminator in the 10,240-byte buffer.
    char* text = loadShaderText(path, kVertexShaderTextBytes - 1, "holds 10240 bytes or more");
    if (!text) return false;
    VertexShaderRecord* record = nullptr;
    createVertexShader(declaration, text, &record);
    memFree(text);
    *shaderOut = record;
    *indexOut = *counter;
    // The index is written and the counter advances even when creation fails; a null record
    // returns false, which ends initRenderer's loop.
    ++*counter;
    return record != nullptr;
}

bool loadPixelShaderFile(const char* path, PixelShaderSlot* slot) {
    // A pixel text may hold at most 65535 bytes; exactly 65536 or more is rejected as too long.
    char* text = loadShaderText(path, kPixelShaderTextBytes, "is too long");
    if (!text) return false;
    ShaderBlob* blob = nullptr;
    createShaderFromText(text, 0, &blob);
    memFree(text);
    if (!blob) return false;
    // The record area is 1272 bytes after the leading word: a 1300-byte blob is refused and
    // reported, and the slot is left as it was.
    const bool fits = blob->data && blob->size <= sizeof slot->record;
    if (fits) std::memcpy(slot->record, blob->data, blob->size);
    releaseShaderBlob(blob);
    if (!fits) shaderFileFault(path, "gives a record larger than its slot");
    return fits;
}

// Every shader text includes these from the installation's shader include folder "xdk/glsl":
// without them nothing compiles, and the splash would stay on screen for the whole play.
bool shaderIncludesPresent() {
    // Each file is only opened and closed to prove it exists; the first missing one is reported
    // and ends start-up.
    for (const char* path : {"xdk/glsl/gles2/xvs.h", "xdk/glsl/gles2/xps.h", "xdk/glsl/varying.h",
                             "xdk/glsl/attribute.h"}) {
        WINEMU::HANDLE* file = WINEMU::createFile(path, WINEMU::kGenericRead);
        if (!WINEMU::isHandle(file)) {
            shaderFileFault(path, "is missing (the shader include folder \"xdk/glsl\"): nothing can be drawn");
            return false;
        }
        WINEMU::closeHandle(file);
    }
    return true;
}

void installRendererHooks() {
    installTextItemHooks();
    engineHooks.fixUpTexture = &fixUpTexture;
    engineHooks.releaseTexture = &releaseTexture;
    installModelHooks();
    installWorldDeviceHooks();
}

bool initRenderer() {
    if (!shaderIncludesPresent()) return false;
    // Created only when absent; shutDownRenderer closes and nulls it, so a later start-up makes a
    // fresh one.
    if (!renderLock) renderLock = WINEMU::createMutex();
    // The arena is made once and kept; a second start-up (tests) reuses it.
    if (!blockHeapArena) {
        if (!createBlockHeapArena()) {
            std::fprintf(stderr, "krux: no memory for the block heap\n");
            return false;
        }
        // The arena's address is kept for reuse by a later start-up and for freeing in
        // shutDownRenderer.
        blockHeapArena = blockHeap.first;
    } else {
        // On reuse the arena is zeroed before initBlockHeap, so nothing from the previous run
        // remains in it.
        std::memset(blockHeapArena, 0, size_t(kBlockHeapArenaSize));
        initBlockHeap(blockHeapArena, kBlockHeapArenaSize);
    }
    resetDrawList();
    installRendererHooks();

    DeviceCreationParams params{};
    // A missing window instance is reported through the assert only once per process; start-up
    // still continues.
    if (!PlatformWindow::s_pInstance) {
        static bool reported = false;
        if (!reported)
            KOT::assertFailed("s_pInstance", "include/common/kot/patterns/singleton", 138, nullptr);
        reported = true;
    }
    // The height is fixed at 480, which the screen-centre constant below (240) matches.
    params.backBufferWidth = uint32_t(virtualScreenWidth());
    params.backBufferHeight = 480;
    params.backBufferFormat = 6;
    params.backBufferCount = 2;
    params.swapEffect = 1;
    params.autoDepthStencil = 1;
    params.depthStencilFormat = 42;
    params.flags = 0x100;
    params.presentationInterval = 1;
    commandRingBytes = kRendererRingBytes;
    createDevice(&params);

    writeRenderState(147, 0); // cull none
    writeRenderState(102, 0); // lighting off
    writeRenderState(105, 1); // colour vertex
    writeRenderState(92, 0);  // fog off
    writeRenderState(119, 1); // point scale
    constantLoadBase = -96;

    int32_t counter = 0;
    for (size_t i = 0; i < std::size(kVertexShaders); ++i) {
        const VertexShaderRow& row = kVertexShaders[i];
        // The stream token comes first, then the row's non-zero tokens, then kEndToken: the
        // particle row gives {stream, two tokens, end}.
        uint32_t tokens[10] = {kStreamToken};
        size_t n = 1;
        for (uint32_t t : row.tokens)
            if (t) tokens[n++] = t;
        tokens[n] = kEndToken;
        // Any failure returns false at once, leaving the later shaders unloaded; since the counter
        // starts at 0 and rises once per row, vertexShaderIndex[i] ends equal to i.
        if (!loadVertexShaderFile(tokens, row.path, row.shader, &vertexShaderIndex[i], &counter))
            return false;
    }
    for (const PixelShaderRow& row : kPixelShaders)
        if (!loadPixelShaderFile(row.path, row.slot)) return false;
    // Normal pixel and skin vertex shaders are the pair selected when start-up ends.
    writePixelShader(pixelShaderRecord(normalPixelShader));
    writeVertexShader(skinShader);
    // The text code selects the flat shader for its quads.
    textVertexShader = uint64_t(reinterpret_cast<uintptr_t>(flatShader));

    // Constant 0 is the screen centre: a width of 640 gives (320, 240, 0, 1), since the halving is
    // integer division.
    const float screen[4] = {float(virtualScreenWidth() / 2), 240.0f, 0.0f, 1.0f};
    setVertexShaderConstants(0, screen, 1);
    // Both stages filter linearly; stage 0 clamps both coordinates and stage 1 wraps them.
    for (uint32_t stage = 0; stage < 2; ++stage) {
        const uint32_t address = stage == 0 ? 3 : 1; // clamp, wrap
        const StateValue samplers[] = {{4, 2},        // linear minification
                                       {3, 2},        // linear magnification
                                       {0, address},  // address u
                                       {1, address}}; // address v
        setTextureStageStates(stage, samplers, 4);
    }
    writeRenderState(60, 1);     // alpha test on
    writeRenderState(58, 0x204); // greater
    writeRenderState(61, 1);     // reference 1

    uint8_t ramp[768];
    buildGammaRamp(ramp, 1.2f, 1.0f);
    writeGammaRamp(0, ramp);
    // One cleared frame is presented before start-up returns, so the window shows a defined
    // picture before the first game frame.
    clearTarget(0, nullptr, 0xF3, 0, 1.0f);
    presentFrame(0);
    return true;
}

void shutDownRenderer() {
    shutDownParticles(); // its buffer goes while the device runs
    allocWaterPatches(0); // the patches lie in the block heap that goes below
    releasePatchGridBuffers();
    // The device goes before the pixel stages are deleted; each slot is then zeroed so a later
    // loadPixelShaderFile writes into an empty slot.
    if (GlDevice* d = gDevice) destroyDevice(d);
    for (const PixelShaderRow& row : kPixelShaders) {
        auto* record = reinterpret_cast<PixelShaderRecord*>(row.slot->record);
        deletePixelStages(record);
        std::memset(row.slot, 0, sizeof *row.slot);
    }
    // Shader pointers and textVertexShader are cleared so that nothing selects a destroyed shader.
    for (const VertexShaderRow& row : kVertexShaders) *row.shader = nullptr;
    textVertexShader = 0;
    if (renderLock) WINEMU::closeHandle(renderLock);
    renderLock = nullptr;
    // The heap bookkeeping is reset before its arena memory is freed; a null blockHeapArena makes
    // the next initRenderer create a new arena.
    blockHeap = BlockHeap{};
    memFree(blockHeapArena);
    blockHeapArena = nullptr;
    // Engine and text hooks go back to their defaults; installRendererHooks puts the renderer's in
    // again on the next start-up.
    resetEngineHooks();
    resetTextHooks();
}
