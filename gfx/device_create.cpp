// createGlDevice: the device core, the capability rows, the built-in shaders, the warm-up of
// the fixed-function shader cache, the render thread, the window and off-screen targets and
// the first hand-off.
#include "gfx/device_create.h"

#include "gfx/builtin_shaders.h"
#include "gfx/capabilities.h"
#include "gfx/capability_probe.h"
#include "gfx/device_core.h"
#include "gfx/draw.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/shader_warmup.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_target.h"
#include "gfx/render_thread.h"
#include "gfx/resource.h"
#include "gfx/shader/create_shader.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "port/file/file.h"
#include "port/window/platform_window.h"


namespace {

float aspectOf(const PlatformWindow* w) {
    return (w && w->renderHeight > 0) ? float(w->renderWidth) / float(w->renderHeight) : 1.0f;
}

// The capability rows from the driver's extensions and the option file.
void decideDeviceCapabilities(GlDevice* d) {
    CapabilityInputs in;
    in.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    uint8_t option[7] = {};
    KOT::File file;
    if (file.open("xdk/cmptexfmt", KOT::kFileRead)) {
        const uint32_t want = file.size < 7 ? uint32_t(file.size) : 7;
        const uint32_t got = want ? file.read(option, want) : 0;
        in.hasFormatOption = true;
        in.formatOption = option;
        in.formatOptionSize = got == 0xFFFFFFFFu ? 0 : got;
    }
    in.options = d->optionTable;
    const CapabilityResult result = decideCapabilities(in);
    for (int row = 0; row < kCapabilityCount; ++row) d->caps[row] = result.rows[row];
    d->tiledGpu = result.tiledGpu;
    d->fragmentSubPrecision = 24;
    d->driverVersion = 0x7FFFFFFF;
    d->sampleCount = 0;
    if (d->caps[D3DCAP_ANISO_FILTER])
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &d->maxAnisotropy);
}

// A one-level target texture whose level-0 surface, with a reference of its own,
// is the off-screen surface.
TextureHeader* offscreenSurface(uint32_t width, uint32_t height, uint32_t usage, uint32_t format) {
    TextureHeader* texture = createTexture(width, height, 0, 1, usage, format);
    DeviceTexture* object = deviceTextureOf(texture);
    if (!object) return nullptr;
    addReference(&object->surfaceHeader.resource);
    return &object->surfaceHeader;
}

} // namespace

GlDevice* createGlDevice(GlDevice* d, DeviceCreationParams* params) {
    PlatformWindow* w = platformWindowInstance();
    DeviceCoreParams core;
    core.backBufferWidth = int32_t(params->backBufferWidth);
    core.backBufferHeight = int32_t(params->backBufferHeight);

    // The core: ring, state cache, handle table, value tables, stage and render-state
    // defaults, clear caches, current targets.
    setupDeviceCore(d, core);
    d->window = w;
    setupShaderState(d);
    setupFixedShaders(d);
    // Point sprites sized by the vertex program.
    glEnable(GL_POINT_SPRITE);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    // The quad index buffer's name, bound; buildQuadIndexBuffer fills it below.
    GLuint quadIndices = 0;
    glGenBuffers(1, &quadIndices);
    d->quadIndexBuffer.glName = quadIndices;
    bindVertexArrayCached(d->cache, 0);
    bindElementBufferCached(d->cache, quadIndices);
    // Capabilities (the probe must precede every shader: the texts read the rows).
    decideDeviceCapabilities(d);

    // Triangles for quads, 16-bit.
    buildQuadIndexBuffer(d, 4095);

    // The built-in blit shaders.
    GLint fragmentVectors = 0;
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &fragmentVectors);
    d->posUvVertexShader = loadBuiltinShader(d, "pos_uv.vsh");
    d->texPixelShader = loadBuiltinShader(d, "tex.fsh");

    // The fixed-function shader warm-up pumps events; a window that changed its aspect ratio
    // meanwhile gets a back buffer of the new shape.
    const float before = aspectOf(w);
    warmShaderCache(d);
    const float after = aspectOf(w);
    params->backBufferWidth = uint32_t(float(params->backBufferWidth) * (after / before));
    core.backBufferWidth = int32_t(params->backBufferWidth);
    d->backBufferSize[0] = core.backBufferWidth;

    // The render thread's start: semaphores, drawing thread, context and window lock to the
    // render thread, window scales, window surfaces.
    startRenderThread(d, w, core);

    // The window's framebuffer under the pair of its surfaces.
    enterWindowFramebuffer(d);
    // The off-screen targets (no multisampled copies) become the current targets;
    // the render thread makes them at the first hand-off.
    const uint32_t width = params->backBufferWidth, height = params->backBufferHeight;
    d->offscreenColour = offscreenSurface(width, height, kUsageColourTarget | kUsageScaleA,
                                          params->backBufferFormat);
    if (params->autoDepthStencil)
        d->offscreenDepth = offscreenSurface(width, height, kUsageDepthTarget | kUsageScaleA,
                                             params->depthStencilFormat);
    setRenderTarget(d->offscreenColour, d->offscreenDepth);

    // The gamma shaders (and, with frame-buffer fetch, their fetching forms).
    d->gammaPixelShader = loadBuiltinShader(d, gammaTextureShaderName(fragmentVectors));
    if (d->caps[D3DCAP_FETCH_FB] || d->caps[D3DCAP_NV_FETCH_FB]) {
        d->posVertexShader = loadBuiltinShader(d, "pos.vsh");
        d->gammaFetchPixelShader = loadBuiltinShader(d, gammaFetchShaderName(fragmentVectors));
    }
    // The first hand-off: no swap, no events.
    presentFrame(kPresentNoSwap | kPresentNoEvents);
    // The depth-bias scale (16.0) was set with the render-state defaults, before the
    // render thread took the shadow over.
    return d;
}

void releaseOffscreenTargets(GlDevice* d) {
    if (!d->offscreenColour && !d->offscreenDepth) return;
    setRenderTarget(&d->windowColourSurface, &d->windowDepthSurface);
    // A surface's device object names its texture.
    for (TextureHeader** surface : {&d->offscreenColour, &d->offscreenDepth}) {
        const DeviceObject* object = deviceTextureOf(*surface);
        if (object && object->header) releaseResource(&object->header->resource);
        *surface = nullptr;
    }
}

GlDevice* createDevice(DeviceCreationParams* params) {
    return createGlDevice(new GlDevice(), params);
}

void stopDeviceThread(GlDevice* d) {
    if (d && d->renderThread) stopRenderThread(d);
}

void destroyDevice(GlDevice* d) {
    releaseOffscreenTargets(d); // run by the render thread before it stops
    stopRenderThread(d);
    releaseFixedShaders(d);
    releaseShaderState(d);
    releaseBuiltinShaders(d);
    releaseDeviceCore(d);
    delete d;
}
