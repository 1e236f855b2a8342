/*
 * Shows a loading screen while preloading the fixed-function shader cache. It counts the shipped
 * and per-user folders, then reads each folder's vertex, pixel and link files in that order, so
 * links look up shaders stored just before. Texts are stored, programs are prepared, and a
 * progress picture and bar are redrawn at most once per frame period. A quit event sets the
 * device's stop flag, which the loops check between files. Counts collect in a WarmUpReport, and
 * warmShaderCache passes its totals to noteWarmUpCounts; all drawing uses built-in shaders and
 * immediate-mode quads on the calling thread.
 */
#include "gfx/fixed/shader_warmup.h"

#include "gfx/executor.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/fixed_state.h"
#include "gfx/fixed/shader_cache_files.h"
#include "gfx/gl.h"
#include "gfx/draw.h"
#include "gfx/gl_device.h"
#include "gfx/immediate_mode.h"
#include "gfx/vertex_format.h"
#include "gfx/builtin_shaders.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/state_cache.h"
#include "gfx/surface.h"
#include "gfx/render_states.h"
#include "gfx/resource.h"
#include "gfx/texture.h"
#include "gfx/texture_png.h"
#include "port/events/event_listeners.h"
#include "port/file/directory.h"
#include "port/mem/heap.h"
#include "port/time/port_time.h"
#include "port/window/platform_window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

namespace {

// When false, drawFrame renders without swapping or waiting; tests clear it.
bool gSwapFrames = true;

// progressFrame draws at most once per this many microseconds, about 30 times a second.
constexpr int64_t kFramePeriodMicroseconds = 33333;
constexpr size_t kMaxOpsBytes = 4096;

// Only sets the stop flag; the reading loops notice it between files.
void onQuit(void* device) { static_cast<GlDevice*>(device)->warmUpStop = kWarmUpQuitFlag; }

// A built-in vertex and pixel shader: the private copies of their blobs' data, kept while
// the warm-up draws with them.
struct BuiltinPair {
    void* vertex = nullptr;
    void* pixel = nullptr;
    // Usable only when both copies yield a vertex stage and a pixel record.
    bool usable() const { return builtinVertexStage(vertex) && builtinPixelRecord(pixel); }
};

struct Quad {
    float position[4][4];
    float colour[4][4];
    float uv[4][4];
};

class WarmUp {
public:
    WarmUp(GlDevice* d, WarmUpReport& report) : d_(d), report_(report) {}

    void run();
    void drawOneFrame(uint64_t done, uint64_t total);

private:
    GlDevice* d_;
    WarmUpReport& report_;
    int64_t lastFrame_ = 0;
    uint64_t done_ = 0;
    uint64_t total_ = 0;
    TextureHeader* picture_ = nullptr;
    BuiltinPair pictureShaders_;
    BuiltinPair colourShaders_;

    uint32_t shippedCount();
    uint32_t userCount();
    void loadPicture();
    void releasePicture();
    BuiltinPair builtinPair(const char* vertexName, const char* pixelName);
    void releaseShaders();
    void readFolder(const char* folder);
    void readKind(const char* folder, int kind);
    void readFile(const char* folder, const char* name, int kind);
    void progressFrame();
    void drawFrame();
    void drawQuad(const BuiltinPair& shaders, const Quad& quad, TextureHeader* texture);
};

uint32_t WarmUp::shippedCount() {
    if (!KOT::isDirectory(kShippedCacheFolder)) return 0;
    const std::string ops = std::string(kShippedCacheFolder) + "/ops";
    size_t size = 0;
    uint8_t* bytes = readCacheFile(ops.c_str(), kMaxOpsBytes, &size);
    uint32_t count = 0;
    const bool have = parseOpsFile(bytes, size, &count);
    memFree(bytes);
    // The count file wins over the folder listing, so the total may differ from the files actually
    // read; progressBarEnd clamps when done passes total.
    if (have) return count;
    KOT::Directory folder;
    folder.open(kShippedCacheFolder);
    const int32_t n = folder.count();
    // A failed or empty listing counts as zero.
    return n > 0 ? uint32_t(n) : 0;
}

uint32_t WarmUp::userCount() {
    if (!KOT::isDirectory(kUserCacheFolder)) return 0;
    KOT::Directory folder;
    folder.open(kUserCacheFolder);
    const int32_t n = folder.count();
    return n > 0 ? uint32_t(n) : 0;
}

BuiltinPair WarmUp::builtinPair(const char* vertexName, const char* pixelName) {
    BuiltinPair pair;
    pair.vertex = loadBuiltinShader(d_, vertexName);
    pair.pixel = loadBuiltinShader(d_, pixelName);
    return pair;
}

// The stages stay with the device; only the copies go.
void WarmUp::releaseShaders() {
    for (BuiltinPair* pair : {&pictureShaders_, &colourShaders_}) {
        memFree(pair->vertex);
        memFree(pair->pixel);
        *pair = BuiltinPair{};
    }
}

void WarmUp::loadPicture() {
    size_t size = 0;
    // The picture may be up to 64 MiB; without it only the bar is drawn.
    uint8_t* bytes = readCacheFile(kCacheProgressPicture, 64u << 20, &size);
    if (!bytes) return;
    report_.hadPicture = true;
    pictureShaders_ = builtinPair("pos_col_uv.vsh", "tex_col.fsh");
    // No render thread reads the ring yet: without a drawing thread the texture is made at
    // once, here, where the context is.
    KOT::Thread* drawing = d_->drawingThread.exchange(nullptr);
    createTextureFromPng(bytes, size, &picture_);
    // The drawing thread is put back so later texture creation follows its normal path.
    d_->drawingThread.store(drawing);
    memFree(bytes);
}

// The release is queued: the render thread deletes the texture once it runs.
void WarmUp::releasePicture() {
    if (!picture_) return;
    releaseResource(&picture_->resource);
    picture_ = nullptr;
}

void WarmUp::run() {
    const uint64_t b = shippedCount();
    const uint64_t c = userCount();
    // Cleared first so a stop left from earlier does not cut this run short.
    d_->warmUpStop = 0;
    // With nothing to read there is no screen, no listener and no built-in shader loading.
    if (b + c == 0) return;
    report_.listenerRegistered = addEventListener(onQuit, d_, kEventListenerQuit);
    lastFrame_ = portMicroseconds();
    done_ = 0;
    // For example, 300 shipped and 20 user entries give a total of 320 steps, one per listed file.
    total_ = b + c;
    report_.total = total_;
    loadPicture();
    colourShaders_ = builtinPair("pos_col.vsh", "col.fsh");
    report_.builtinShadersLoaded = true;
    if (b != 0) readFolder(kShippedCacheFolder);
    // The user folder is skipped if a quit arrived during the shipped one.
    if (c != 0 && d_->warmUpStop == 0) readFolder(kUserCacheFolder);
    if (report_.listenerRegistered) removeEventListener(onQuit, d_, kEventListenerQuit);
    // One full-bar frame ends the screen, however large the count file's total.
    done_ = total_;
    lastFrame_ = 0;
    drawFrame();
    // Released only after the final frame has drawn with them.
    releasePicture();
    releaseShaders();
}

void WarmUp::drawOneFrame(uint64_t done, uint64_t total) {
    // Sets up the same resources as run() for a single frame; swapping is turned off for it and
    // then restored.
    loadPicture();
    colourShaders_ = builtinPair("pos_col.vsh", "col.fsh");
    done_ = done;
    total_ = total;
    const bool swap = gSwapFrames;
    gSwapFrames = false;
    drawFrame();
    gSwapFrames = swap;
    releasePicture();
    releaseShaders();
}

void WarmUp::readFolder(const char* folder) {
    // Vertex and pixel files come before links because a link only finds shaders already stored.
    for (int kind : {kCacheVertex, kCachePixel, kCacheLink}) {
        if (d_->warmUpStop != 0) return;
        readKind(folder, kind);
    }
}

void WarmUp::readKind(const char* folder, int kind) {
    KOT::Directory dir;
    if (!dir.open(folder)) return;
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "*.%s", cacheFileExtension(kind));
    KOT::Directory::Iterator it(&dir, pattern, KOT::Directory::kWantFiles);
    KOT::Directory::Entry entry;
    // Each listed file advances the progress, whether it is stored or rejected.
    while (it.next(&entry)) {
        readFile(folder, entry.name, kind);
        progressFrame();
        if (d_->warmUpStop != 0) {
            dir.closeSearch();
            return;
        }
    }
}

void WarmUp::readFile(const char* folder, const char* name, int kind) {
    ++report_.filesRead;
    uint32_t key = 0;
    // The name is checked before any read, and a malformed name counts as rejected.
    if (!parseCacheFileName(name, kind, &key)) {
        ++report_.rejected;
        return;
    }
    const std::string path = std::string(folder) + "/" + name;
    size_t size = 0;
    // The limit leaves room beyond the largest text for its zero and the four mask bytes.
    uint8_t* bytes = readCacheFile(path.c_str(), kMaxCachedTextBytes + 8, &size);
    FixedShaderFile text;
    uint32_t vertexKey = 0, pixelKey = 0;
    bool stored = false;
    // A failed read gives null bytes, which every reader refuses, so the file falls through to
    // rejected.
    if (kind == kCacheVertex && readVertexShaderFile(bytes, size, &text)) {
        stored = storeVertexShader(d_, text.text, text.outputMask, key, true, nullptr) != nullptr;
        if (stored) ++report_.vertexStored;
    } else if (kind == kCachePixel && readPixelShaderFile(bytes, size, &text)) {
        stored = storePixelShader(d_, text.text, key, true, nullptr) != nullptr;
        if (stored) ++report_.pixelStored;
    } else if (kind == kCacheLink && readLinkFile(bytes, size, &vertexKey, &pixelKey)) {
        FixedVertexEntry* vertex = findFixedVertexShader(d_, vertexKey);
        PixelShaderRecord* pixel = findFixedPixelShader(d_, pixelKey);
        stored = true; // a link naming a missing shader is ignored, not refused
        // Both shaders must exist and have compiled stages before the program is prepared and the
        // pair noted.
        if (vertex && pixel && vertex->stage && pixel->mainStage) {
            prepareProgram(d_, vertex->stage, pixel);
            noteFixedPairLinked(d_, key);
            ++report_.pairsLinked;
        }
    }
    if (!stored) ++report_.rejected;
    memFree(bytes);
}

void WarmUp::progressFrame() {
    ++done_;
    const int64_t now = portMicroseconds();
    // For example, with the last frame at 0 µs, a file finished at 20000 µs draws nothing and one
    // at 40000 µs draws.
    if (now - lastFrame_ < kFramePeriodMicroseconds) return;
    lastFrame_ = now;
    drawFrame();
}

void WarmUp::drawFrame() {
    pumpEvents();
    // Falls back to the platform window instance when the device has none.
    PlatformWindow* w = d_->window ? d_->window : PlatformWindow::s_pInstance;
    clearNow(d_, 0xF0, 0xFF000000u, 1.0f, 0);
    if (w) setViewportCached(d_->cache, 0, 0, w->renderWidth, w->renderHeight);
    // An aspect of 1 is used when there is no window or its height is zero.
    const float aspect = (w && w->renderHeight) ? float(w->renderWidth) / float(w->renderHeight) : 1.0f;
    // The clear leaves depth as it was: the screen is drawn without the depth test.
    const uint32_t depthTest = d_->renderStateShadow[kRsDepthTest];
    setRenderState(d_, kRsDepthTest, 0);
    if (picture_ && pictureShaders_.usable()) {
        SurfaceDesc desc{};
        getTextureDesc(picture_, 0, &desc);
        float x = 0, y = 0;
        // The picture keeps its proportions at 0.7 of the half-height, shrinking when it would be
        // wider than the screen.
        progressPictureExtent(float(desc.width), float(desc.height), aspect, &x, &y);
        const Quad q = {{{-x, -y, -1, 1}, {x, -y, -1, 1}, {x, y, -1, 1}, {-x, y, -1, 1}},
                        {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
                        {{0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}}};
        drawQuad(pictureShaders_, q, picture_);
    }
    // A grey back quad spans the full bar, then a white quad over it ends where progressBarEnd
    // puts the current fraction.
    if (colourShaders_.usable()) {
        const float lo = -0.8725f, hi = -0.8475f, grey = 0.609375f;
        const Quad back = {{{-0.75f, lo, -1, 1}, {0.75f, lo, -1, 1}, {0.75f, hi, -1, 1}, {-0.75f, hi, -1, 1}},
                           {{grey, grey, grey, 1}, {grey, grey, grey, 1}, {grey, grey, grey, 1}, {grey, grey, grey, 1}},
                           {}};
        drawQuad(colourShaders_, back, nullptr);
        // For example, 160 of 320 done gives 0.5 * 1.5 - 0.75 = 0, the middle of the bar.
        const float p = progressBarEnd(done_, total_);
        const Quad bar = {{{-0.75f, lo, -1, 1}, {p, lo, -1, 1}, {p, hi, -1, 1}, {-0.75f, hi, -1, 1}},
                          {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
                          {}};
        drawQuad(colourShaders_, bar, nullptr);
    }
    setRenderState(d_, kRsDepthTest, depthTest);
    ++report_.framesDrawn;
    // Swapping and waiting happen only when enabled and a real window exists.
    if (gSwapFrames && w && w->window) {
        SDL_GL_SwapWindow(w->window);
        waitFramePeriod(*w);
    }
}

// One immediate-mode quad through the draw set-up, on the creating thread (it has the
// context and no render thread runs yet): white or coloured vertices, texture coordinates
// for the picture.
void WarmUp::drawQuad(const BuiltinPair& shaders, const Quad& quad, TextureHeader* texture) {
    GlDevice* d = d_;
    // Cleared so that the immediate draw uses the built-in program rather than a shader or
    // declaration set earlier.
    d->currentVertexShader = nullptr;
    d->currentDeclaration = nullptr;
    d->currentVertexProgram = builtinVertexStage(shaders.vertex);
    makeCurrentPixelShader(d, builtinPixelRecord(shaders.pixel));
    d->stages[0].texture = texture ? deviceTextureOf(texture) : nullptr;
    d->immediatePrimitive = kPrimitiveQuads;
    for (int v = 0; v < 4; ++v) {
        setVertexData(d, 3, quad.colour[v]);
        if (texture) setVertexData(d, 9, quad.uv[v]);
        setVertexData(d, -1, quad.position[v]);
    }
    endPrimitive(d);
    // The texture and shaders are unset so that later draws do not inherit them.
    d->stages[0].texture = nullptr;
    d->currentVertexProgram = nullptr;
    makeCurrentPixelShader(d, nullptr);
}

} // namespace

// Example: a 1024x512 picture at aspect 16/9 gives x = 2 * 0.7 / 1.778 ≈ 0.79 and y = 0.7; a 4:1
// picture at aspect 1 gives x = 2.8, which is clamped to 1 with y = 0.25.
void progressPictureExtent(float w, float h, float aspect, float* x, float* y) {
    *x = (h > 0 && aspect > 0) ? (w / h) * 0.7f / aspect : 0.0f;
    *y = 0.7f;
    // Too wide for the screen: the width is pinned to the edges and the height follows from the
    // picture's proportions.
    if (*x > 1.0f) {
        *x = 1.0f;
        *y = w > 0 ? (h / w) * aspect : 0.0f;
    }
}

float progressBarEnd(uint64_t done, uint64_t total) {
    // Maps progress onto -0.75 to 0.75; a zero total or done at or past total gives a full bar.
    if (total == 0 || done >= total) return 0.75f;
    return float(double(done) / double(total) * 1.5 - 0.75);
}

void setWarmUpSwapForTests(bool swap) { gSwapFrames = swap; }

void drawWarmUpFrameForTests(GlDevice* device, uint64_t done, uint64_t total) {
    WarmUpReport report;
    WarmUp warmUp(device, report);
    warmUp.drawOneFrame(done, total);
}

void warmShaderCache(GlDevice* device, WarmUpReport* report) {
    WarmUpReport local;
    // The report is optional; a local one gathers the counts otherwise.
    WarmUpReport& kept = report ? *report : local;
    WarmUp warmUp(device, kept);
    warmUp.run();
    // Stored vertex and pixel shaders are passed as one count, alongside linked pairs and rejected
    // files.
    noteWarmUpCounts(device, kept.vertexStored + kept.pixelStored, kept.pairsLinked, kept.rejected);
}
