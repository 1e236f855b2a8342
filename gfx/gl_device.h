#pragma once
// The one graphics device: a plain record reached through `gDevice`. Game code writes
// commands into its ring; the render thread executes them with OpenGL. Groups are in the
// record's order; fields marked "render thread" are never read by the drawing side.
#include "gfx/command_ring.h"
#include "gfx/device.h"
#include "gfx/index_buffer.h"
#include "gfx/render_target.h"
#include "gfx/resource.h"
#include "gfx/state_cache.h"
#include "port/file/tables.h"
#include "port/thread/critical_section.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <semaphore>
#include <vector>

class PlatformWindow;
namespace KOT {
class Thread;
}
namespace WINEMU {
class WindowsEvent;
class WindowsThread;
} // namespace WINEMU

struct DeviceTexture;
struct FixedShaderMaps;
struct PixelShaderRecord;
struct VertexShaderRecord;
class ProgramCache;
class Shader;
struct VertexBufferObject;
struct VertexDeclaration;
struct VertexShaderTables;

using FrameSemaphore = std::counting_semaphore<0x7FFFFFFF>;

inline constexpr int kCapabilityCount = 49;
inline constexpr int kRenderStateCount = 174;
inline constexpr int kTextureStages = 4;
inline constexpr int kStageStateCount = 32;
inline constexpr int kVsConstantRegisters = 192;
inline constexpr int kPsConstantRegisters = 32;
inline constexpr int kMatrixSlots = 8;          // view in 0, texture matrices in 2-5
inline constexpr int kMatrixArrayMatrices = 32; // room for the model-view arrays
inline constexpr int kLights = 8;
inline constexpr int kLightWords = 26;
inline constexpr uint32_t kValueArrayLimit = 0x10000; // CmdStoreValue grows no further
inline constexpr int kStreams = 16;

struct TextureStage {
    uint32_t states[kStageStateCount];
    void* palette;           // CmdSetPalette; bit 0 carries the palette's top flag bit
    DeviceTexture* texture;  // CmdSetTexture
};

struct DeferredStates {
    uint32_t blendSrc, blendDst, blendSrcAlpha, blendDstAlpha;
    uint32_t stencilFunc, stencilRef, stencilReadMask;
    uint32_t stencilFail, stencilDepthFail, stencilPass;
    uint32_t offsetFactorBits, offsetUnitsBits; // floats as bit patterns
    uint32_t blendEquation, blendEquationAlpha;
    uint32_t dirty; // 0x01 blend factors, 0x02 stencil function, 0x04 stencil ops,
                    // 0x08 polygon offset, 0x10 blend equations
};

struct StreamSource {
    VertexBufferObject* buffer;
    uint32_t stride;
};

// One immediate-mode attribute value.
struct ImmediateValue {
    float v[4];
};

// One light: the light command's words, then the enable word (a command of its own).
struct LightRecord {
    uint32_t type; // 1 point, 2 spot, 3 directional
    float diffuse[4];
    float specular[4]; // not used
    float ambient[4];
    float position[3];
    float direction[3];
    float range;
    float falloff;
    float attenuation[3];
    float theta; // inner cone angle
    float phi;   // outer cone angle
    uint32_t enable;
};
static_assert(offsetof(LightRecord, enable) == kLightWords * 4);

struct UseRow {
    uint32_t unread[2];
    uint32_t useCount;
    uint32_t unread3;
};

// Game-side viewport copy sent by the resize reaction.
struct ViewportCopy {
    int32_t x, y, width, height;
    float nearZ, farZ;
};

// Sites of the executor's payload checks: each is reported once per device.
enum CommandFaultSite : uint32_t {
    kFaultUnknownOpcode,
    kFaultShortPayload,
    kFaultConsumedOtherwise,
    kFaultStageIndex,
    kFaultStageState,
    kFaultRenderState,
    kFaultVsConstants,
    kFaultPsConstants,
    kFaultMatrixSlot,
    kFaultMatrixCount,
    kFaultLightIndex,
    kFaultUseIndex,
    kFaultValueIndex,
    kFaultPushBufferEnd,
    kFaultPushBufferStride,
    kFaultPushBufferConstants,
    kFaultBlockSize,
    kFaultReleaseAtZero,
    kFaultVertexLayout,
    kFaultDrawProgram,
    kFaultPrimitiveType,
    kFaultImmediateRegister,
    kFaultSiteCount
};

struct GlDevice {
    // Ring bookkeeping.
    CommandRing ring;

    // OpenGL state cache (render thread).
    GlStateCache cache;

    // Handle table of device objects (drawing thread).
    KOT::IndexFreeList handles{};

    // Capabilities and driver values.
    uint32_t caps[kCapabilityCount] = {};
    uint8_t tiledGpu = 0;
    uint32_t fragmentSubPrecision = 0;
    uint32_t driverVersion = 0;
    uint32_t sampleCount = 0;

    // Value stack, value array and counted-use table (render thread).
    uint32_t valueRegister = 0;
    std::vector<uint32_t> valueStack;
    std::vector<uint32_t> valueArray;
    std::vector<UseRow> useTable;
    KOT::CriticalSection useLock;

    // Deferred groups and anisotropy (render thread).
    DeferredStates deferred{};
    float maxAnisotropy = 0.0f;

    // Texture stages and the render-state shadow (render thread).
    TextureStage stages[kTextureStages]{};
    uint32_t stageStamps[kTextureStages] = {};
    uint32_t renderStateShadow[kRenderStateCount] = {};

    // Frames, stamps, running.
    uint32_t frameCount = 0;
    uint32_t changeStamp = 0;
    uint32_t pixelStateStamp = 0;
    uint32_t fogStamp = 0;
    uint32_t lodBiasStamp = 0;
    uint32_t vsConstantsStamp = 0;
    std::atomic<int32_t> running{0};

    // Locks, threads, hand-off.
    KOT::CriticalSection resourceLock;
    WINEMU::WindowsEvent* fenceEvent = nullptr;
    std::atomic<KOT::Thread*> drawingThread{nullptr};
    WINEMU::WindowsThread* renderThread = nullptr;
    FrameSemaphore* kickSemaphore = nullptr;
    FrameSemaphore* doneSemaphore = nullptr;
    PlatformWindow* window = nullptr;
    KOT::Thread* eventThread = nullptr; // the thread that set up video: the only one to pump
    KOT::CriticalSection deferredReleaseLock; // releases made off the drawing thread
    std::vector<ResourceHeader*> deferredReleases;
    // Handles of textures whose delete ran on the render thread, for the drawing thread to
    // put back on its free stack (same lock).
    std::vector<uint32_t> returnedHandles;

    // Vertex-shader constants (render thread).
    float vsConstants[kVsConstantRegisters][4] = {};
    uint32_t vsConstantStamps[kVsConstantRegisters] = {};

    // Streams and immediate mode (render thread).
    StreamSource streams[kStreams] = {};
    IndexBufferObject* indexBuffer = nullptr; // CmdSetIndices
    uint32_t baseVertex = 0;
    IndexBufferObject quadIndexBuffer{}; // triangles for quads, 16-bit
    uint32_t quadIndexCount = 0;
    std::vector<ImmediateValue> immediate[16]; // per attribute register
    uint32_t immediatePrimitive = 11;          // 11: none
    // CmdSetVertexProgram's declaration or the vertex shader's.
    const VertexDeclaration* currentDeclaration = nullptr;
    void* currentVertexProgram = nullptr;
    // Set by CmdSetVertexShader and CmdSetVertexShaderShort.
    const VertexShaderRecord* currentVertexShader = nullptr;
    VertexShaderTables* vertexShaderTables = nullptr;        // records and compiled shaders

    // Targets, clear caches, gamma.
    float targetScaleA[2] = {1.0f, 1.0f};
    float targetScaleB[2] = {1.0f, 1.0f};
    int32_t deviceWindowSize[2] = {};
    int32_t backBufferSize[2] = {}; // presentation parameters, words 0 and 1
    TextureHeader* currentColour = nullptr; // render thread
    TextureHeader* currentDepth = nullptr;
    TextureHeader* drawColour = nullptr; // drawing side
    TextureHeader* drawDepth = nullptr;
    TextureHeader windowColourSurface{};
    TextureHeader windowDepthSurface{};
    DeviceSurface windowColourObject;
    DeviceSurface windowDepthObject;
    uint32_t windowFramebuffer = 0;
    uint32_t clearColourCache = 0;
    float clearDepthCache = 0.0f;
    uint32_t clearStencilCache = 0;
    int32_t restorePending = 0;
    TextureHeader* restoreColour = nullptr;
    TextureHeader* restoreDepth = nullptr;
    ViewportCopy gameViewport{};
    float colourFactors[3] = {};
    void* (*targetProvider)() = nullptr;
    uint32_t gammaMode = 0; // 0 none, 1 colour factors, 2 gamma ramp
    float gammaTable[256][3] = {};
    uint32_t gammaStamp = 0;

    // Fixed-function state blocks (render thread).
    uint32_t blockA[16] = {};
    uint32_t blockAStamp = 0;
    uint32_t matrixSlots[kMatrixSlots][16] = {};
    uint32_t matrixSlotStamps[kMatrixSlots] = {};
    uint32_t matrixArrayA[kMatrixArrayMatrices][16] = {};
    uint32_t matrixArrayAStamp = 0;
    uint32_t matrixArrayB[kMatrixArrayMatrices][16] = {};
    uint32_t blockB[16] = {};
    uint32_t blockBStamp = 0;
    uint32_t blockC[17] = {};
    uint32_t blockCStamp = 0;
    LightRecord lights[kLights] = {};
    uint32_t lightStamp = 0;
    KOT::OptionTable* optionTable = nullptr;

    // Textures, surfaces and render targets.
    DeviceTexture* lastAppliedTexture[kTextureStages] = {}; // per unit (render thread)
    std::vector<TextureHeader*> resizableTargets;          // window-scaled textures (drawing side)
    TextureHeader* offscreenColour = nullptr;              // off-screen back-buffer surfaces
    TextureHeader* offscreenDepth = nullptr;
    FramebufferCache framebufferCache;                     // render thread
    FramebufferEntry* currentFramebuffer = nullptr;
    TargetDescription target{};
    ViewportRecord viewportRecord{};
    // Target constants read by the uniform upload, set with their stamps at each binding.
    float screenConstant[4] = {}; // pixel-centre constants of the bound target
    uint32_t screenConstantStamp = 0;
    float renderTargetScale[4] = {}; // scale x, y, their minimum and maximum
    uint32_t renderTargetScaleStamp = 0;
    float depthParams[3] = {}; // CmdSetDepthParams: a, b, b - a
    uint32_t depthParamsStamp = 0;
    // Scissor rectangles of negative width or height clamped to an empty box (render thread
    // counts, any thread reads).
    std::atomic<uint32_t> invertedScissors{0};

    // Device creation: built-in shaders (private copies of their blobs' data), the
    // fixed-function shaders and the warm-up's stop flag.
    void* posUvVertexShader = nullptr;
    void* texPixelShader = nullptr;
    void* gammaPixelShader = nullptr;
    void* posVertexShader = nullptr;       // only with frame-buffer fetch
    void* gammaFetchPixelShader = nullptr; // only with frame-buffer fetch
    FixedShaderMaps* fixedShaders = nullptr; // render thread after creation
    // Every stage made from a built-in shader file, freed by releaseBuiltinShaders.
    std::vector<Shader*> builtinStages;
    uint32_t warmUpStop = 0;                 // 0x8876086A: quit during the warm-up

    // Shader programs and uniforms (render thread).
    float psConstants[kPsConstantRegisters][4] = {};       // CmdSetPixelShaderConstants
    const PixelShaderRecord* currentPixelShader = nullptr; // CmdSetPixelShaderProgram
    ProgramCache* programCache = nullptr;

    // Executor reports, once per site for this device.
    uint32_t reportedFaults = 0;
};

// The public writers find the ring's writer at the record's start (deviceWriter). Neither
// record is standard-layout, so offsetof is the compiler's own (exact here: no virtual bases).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GlDevice, ring) == 0 && offsetof(CommandRing, writePos) == 0,
              "the device record begins with its ring's writer");
#pragma GCC diagnostic pop

// Commands of the device's ring.
inline uint32_t* reserveCommand(GlDevice* device, uint32_t opcode, uint32_t payloadWords) {
    return reserveCommand(device->ring, opcode, payloadWords);
}
inline void commitCommand(GlDevice* device, uint32_t* header) {
    commitCommand(device->ring, header);
}
template <typename... Fields>
uint32_t* postCommand(GlDevice* device, uint32_t opcode, Fields... fields) {
    return postCommand(device->ring, opcode, fields...);
}
inline void writeCommandBytes(GlDevice* device, const void* bytes, uint32_t length) {
    writeCommandBytes(device->ring, bytes, length);
}

// True on the thread that may write commands now.
bool onDrawingThread(const GlDevice* device);
// True while a render thread executes the ring.
inline bool renderThreadRunning(const GlDevice* device) {
    return device->renderThread != nullptr && device->running.load(std::memory_order_acquire);
}
