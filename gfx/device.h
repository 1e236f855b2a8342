#pragma once
// The graphics device as the engine and the game see it: device creation and shut-down, the
// drawing-thread writers, resource creation and release with the formats, usages and kinds
// they pass, the frame hand-off and the queries callers need. Everything else of gfx/ (the
// device record, the command ring and its opcodes, the executor, the state cache, the render
// thread) is private to gfx/. Every writer runs on the drawing thread.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gfx/command_writer.h"

struct GlDevice; // the device record, private to gfx/

// The process-wide device, or null while there is none. Callers outside gfx/ test it and pass
// it back; they never look inside.
extern GlDevice* gDevice;

// The device's command writer: the record begins with its command ring, and the ring with its
// writer (checked where the record is defined), so the inline writers below reach the write
// position and the room at a fixed place behind `gDevice`.
inline CommandWriter& deviceWriter() { return *reinterpret_cast<CommandWriter*>(gDevice); }

// A group of `words` words on the device's writer (see CommandGroup). The reservation's slow
// road never changes which device is the process's, but the compiler cannot see that through
// the call: unless told, it reads `gDevice` again after it and so cannot keep the device and
// its write position in registers from one inline writer to the next (each writer would
// reload the position the one before it has just stored, one store-to-load delay after
// another).
inline CommandGroup deviceGroup(uint32_t words, uint32_t opcode = CmdSkip) {
    CommandWriter& writer = deviceWriter();
    return CommandGroup(writer, words, opcode, [&writer] {
        if (&deviceWriter() != &writer) __builtin_unreachable();
    });
}

// A command whose payload is only fixed-size fields, on the device's writer (see
// postCommand).
template <typename... Fields> inline void postDeviceCommand(uint32_t opcode, Fields... fields) {
    CommandGroup group = deviceGroup(commandWords<Fields...>(), opcode);
    group.add(opcode, fields...);
}

// ---- Device creation and shut-down ----

// The presentation parameters, sixteen 32-bit words. The device reads the back-buffer size and
// format, the automatic depth-stencil flag and the depth-stencil format (it makes no
// multisampled copies); it writes the width back when the window's aspect ratio changed during
// the warm-up.
struct DeviceCreationParams {
    uint32_t backBufferWidth;
    uint32_t backBufferHeight;
    uint32_t backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multisampleType;
    uint32_t swapEffect;
    uint32_t windowWords[3]; // the window and windowed words: zero, not read
    uint32_t autoDepthStencil;
    uint32_t depthStencilFormat;
    uint32_t flags;
    uint32_t refreshRate; // zero, not read
    uint32_t presentationInterval;
    uint32_t surfaces[2]; // zero, not read
};
static_assert(sizeof(DeviceCreationParams) == 64);

// Bytes of the command ring; the renderer start-up sets 0x300000 before it creates the device.
extern uint32_t commandRingBytes;
// The push-buffer constant-load base; the renderer start-up sets -96.
extern int32_t constantLoadBase;

// Allocates the device record and creates the device on it (see createGlDevice): runs once on
// the main thread, which holds the window lock with the OpenGL context current; returns with
// the render thread owning both and the set-up commands executed.
GlDevice* createDevice(DeviceCreationParams* params);
// Shut-down (the game's device otherwise lives until the process ends): the off-screen
// targets are released by the render thread, which then stops; the shaders, the core and the
// record are freed and the context comes back to the calling thread.
void destroyDevice(GlDevice* device);
// Process end: the render thread runs every command written so far and stops; the device and
// its objects stay, the context comes back to the calling thread. The exit handlers then never
// run beside a thread that is drawing (the OpenGL driver's libraries are torn down by them).
void stopDeviceThread(GlDevice* device);
// One line on stderr with the fixed-function shader cache's counters of this run: "krux: shader
// cache: warm-up compiled C, linked L, refused R; draws generated G, linked N" (the krux
// program prints it at exit under KRUX_SHADER_CACHE_REPORT; a warm start generates nothing).
// Read after stopDeviceThread, when no thread draws.
void printShaderCacheCounts(const GlDevice* device);

// The scissor rectangles of negative width or height (right left of left, or bottom above
// top) the device has clamped to an empty box since its creation. The game's screens send none:
// a clip that ends before it begins means a row drew what its band leaves out. 0 without a
// device.
uint32_t invertedScissorCount(const GlDevice* device);
// One line on stderr with that count: "krux: device: inverted scissors clamped N" (the krux
// program prints it at exit beside the shader cache's counters). Read after stopDeviceThread.
void printInvertedScissorCount(const GlDevice* device);

// True when the device draws into a window (not the window-less core of some tests).
bool deviceHasWindow(const GlDevice* device);

// ---- Frames and threads ----

enum PresentFlags : uint32_t {
    kPresentNoSwap = 0x08,      // carried in the command: no blit, no swap
    kPresentNoEvents = 0x10,    // no frame-time record, no event pump
    kPresentHandOffOnly = 0x20, // no pad update, no present command
    kPresentNoWait = 0x40,      // write the present command and return
};

// Ends the frame and hands it to the render thread.
void presentFrame(uint32_t flags);

// The count and rectangles are not sent (0 and null); the stencil value sent is 0.
void clearTarget(uint32_t count, const void* rectangles, uint32_t flags, uint32_t colour,
                 float depth);

// Has `function(data)` called on the render thread when the ring reaches it.
using RenderThreadFunction = void (*)(void* data);
void runOnRenderThread(uint32_t flags, RenderThreadFunction function, void* data);

struct VirtualScreenSize {
    int32_t width;
    int32_t height;
};
// The virtual screen that fits the current window: the width rounded (an exact half rounds
// down), the height truncated.
VirtualScreenSize getVirtualScreenSize();

// The calling thread becomes the one that may write commands (nothing while no device
// exists). Every taker of the render lock calls it right after taking the lock.
void becomeDrawingThread();

// ---- Resources ----

// Word 0: reference count in bits 0-15, kind in bits 16-18, flags above. Word 1: handle.
struct ResourceHeader {
    uint32_t word;
    uint32_t handle; // low 16 bits; 0 = none
};

enum ResourceKind : uint32_t {
    kResourceVertexBuffer = 0,
    kResourceIndexBuffer = 0x10000,
    kResourcePalette = 0x30000,
    kResourceTexture = 0x40000,
};
inline constexpr uint32_t kResourceKindMask = 0x70000;

// Word 0 as the render thread reads it (kind and flags) while the drawing thread changes the
// count in its low half: both sides access it atomically (plain loads and stores on x86).
inline uint32_t resourceWord(const ResourceHeader* h) {
    std::atomic_ref<uint32_t> word(const_cast<uint32_t&>(h->word));
    return word.load(std::memory_order_relaxed);
}
inline void setResourceWord(ResourceHeader* h, uint32_t word) {
    std::atomic_ref<uint32_t>(h->word).store(word, std::memory_order_relaxed);
}
inline uint32_t resourceKind(const ResourceHeader* h) {
    return resourceWord(h) & kResourceKindMask;
}
inline uint32_t referenceCount(const ResourceHeader* h) { return resourceWord(h) & 0xFFFF; }
inline uint32_t resourceHandle(const ResourceHeader* h) { return h->handle & 0xFFFF; }
// Game code takes a reference inline: the low half counts, the high half stays.
inline void addReference(ResourceHeader* h) {
    const uint32_t word = resourceWord(h);
    setResourceWord(h, (word & 0xFFFF0000u) | ((word + 1) & 0xFFFF));
}

// Drops one reference; the last one returns the handle, cancels a pending create, queues the
// deletion of the device object and frees the header once the render thread has run every
// command written before. Returns the count left. A count already 0 is reported and stays 0.
uint32_t releaseResource(ResourceHeader* header);

// The device handle table (drawing thread): a free handle (the reclaimed ones first), -1 when
// the stack is empty; entering an object under a handle; giving a handle back; the object a
// handle names.
int32_t takeFreeDeviceHandle(GlDevice* device);
void setDeviceHandleObject(GlDevice* device, uint32_t handle, void* object);
void returnDeviceHandle(GlDevice* device, uint32_t handle);
void* deviceObjectOf(GlDevice* device, uint32_t handle);

// ---- Textures ----

// Texture and surface header: its words 1-5 are the resource words followed by the lock
// count, the format word and the size word.
struct TextureHeader {
    ResourceHeader resource;
    uint32_t lockCount;
    uint32_t format; // bit 2 cube, bits 8-15 format number, 16-19 levels, 20-27 log2 sizes
    uint32_t size;   // bits 0-11 width - 1, 12-23 height - 1, 24-31 row pitch / 64 - 1
};

// Usage flags given to createTexture.
enum TextureUsage : uint32_t {
    kUsageColourTarget = 0x1,
    kUsageDepthTarget = 0x2,
    kUsageScaleA = 0x4,
    kUsageSurface = 0x20,
    kUsageScaleB = 0x40,
    kUsageSamples2 = 0x20000000,
    kUsageSamples4 = 0x40000000,
    kUsageSamples9 = 0x80000000,
};

// Pixel rows handed out by a lock.
struct LockedRect {
    uint32_t pitch;
    void* bits;
};

// Levels 0 means 1; the third argument is not used. Null when out of memory.
TextureHeader* createTexture(uint32_t width, uint32_t height, uint32_t unused, uint32_t levels,
                             uint32_t usage, uint32_t format);
// Level 0's pitch and pixels (the level argument is not used).
void lockTexture(TextureHeader* header, uint32_t level, LockedRect* out);
// Queues the upload of the pixel memory.
void unlockTexture(TextureHeader* header);
// The stage's palette (the palette resource's colours; bit 0 from its top flag).
void setPalette(uint32_t stage, ResourceHeader* palette);
// The texture's (or a surface's) device object on a stage.
void setTexture(uint32_t stage, TextureHeader* header);
// A device object as it stands (a texture's or a surface's, or null) on a stage.
inline void setStageDeviceTexture(uint32_t stage, const void* deviceTexture) {
    postDeviceCommand(CmdSetTexture, stage, deviceTexture);
}
// setStageDeviceTexture then setPalette of the same stage, in one reservation of the ring.
void setStageTextureAndPalette(uint32_t stage, const void* deviceTexture,
                               const ResourceHeader* palette);
// Lets go of a palette texture's OpenGL copy: through the command ring (the render-thread
// call, flags 1) its OpenGL object is deleted and made again empty and its palette binding
// forgotten, so the next use with a palette uploads the pixel memory again; the header, the
// handle and the pixel memory stay. Only paletted textures come back that way: any other
// texture, a target, or a header without a device object is left as it is (false).
bool discardTextureCopy(TextureHeader* header);

// ---- Palettes ----

// Palette resources: game code makes them in its own memory (a heap block or a slot of a
// palette table) as a three-word header followed by 256 colour words; the device handle table
// entry points at the colours, which is what the stage palette command hands to the upload.
inline constexpr uint32_t kPaletteHeaderBytes = 12;
inline constexpr uint32_t kPaletteResourceBytes = kPaletteHeaderBytes + 1024;

// Colour words alpha << 24 | red << 16 | green << 8 | blue behind the header.
inline uint32_t* paletteEntries(ResourceHeader* palette) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(palette) + kPaletteHeaderBytes);
}

// Writes the header into `block` (kPaletteResourceBytes bytes: kind palette, one reference, a
// handle from the top of the free-handle stack, 0) and points the handle's table entry at the
// colours. With the stack empty the handle is 0 and no entry is made: the palette cannot reach
// a stage. The colours are left for the caller.
ResourceHeader* makePaletteResource(void* block);

// ---- Vertex and index buffers ----

struct IndexBufferObject;
struct VertexBufferObject;

struct IndexBufferHeader {
    ResourceHeader resource; // kind 0x10000
    uint32_t reserved[2];
    uint32_t byteSize; // word 4
};

// The object over `data`, a handle in word 1, and its create command. Null when out of memory.
IndexBufferObject* createIndexBuffer(IndexBufferHeader* header, const void* data);
// Game code's refill: the object's data is uploaded again.
void refillIndexBuffer(IndexBufferHeader* header);
// The index binding (null unbinds).
void setIndices(IndexBufferHeader* header);

// A vertex buffer: the header with its data behind it.
struct VertexBufferHeader {
    ResourceHeader resource; // kind 0, count 1 at creation
    uint32_t lockCount;
    uint32_t length; // bytes of vertex data following the header
};

inline uint8_t* vertexData(VertexBufferHeader* header) {
    return reinterpret_cast<uint8_t*>(header + 1);
}

// A new buffer of `length` bytes with reference count 1; its OpenGL buffer is made when the
// render thread reaches the create command. Null when out of memory.
VertexBufferHeader* createVertexBuffer(uint32_t length);
// The game's lock: records the range for the unlock and hands out the data at the offset.
uint8_t* lockVertexBuffer(VertexBufferHeader* header, uint32_t offset, uint32_t size);
void unlockVertexBuffer(VertexBufferHeader* header);
// Stream 0's buffer and stride (null unbinds).
void setStreamSource(VertexBufferHeader* header, uint32_t stride);

// ---- States, immediate primitives, targets ----

// Records one render state change (state, value) for the render thread.
inline void recordRenderState(uint32_t state, uint32_t value) {
    postDeviceCommand(CmdSetRenderState, state, value);
}

// A state number and its value, for the writers that send several in a row.
struct StateValue {
    uint32_t state;
    uint32_t value;
};

// Render state numbers with an effect beyond the shadow.
enum RenderStateNumber : uint32_t {
    kRsDepthFunc = 57,
    kRsAlphaFunc = 58,
    kRsBlendEnable = 59,
    kRsAlphaTestEnable = 60,
    kRsAlphaRef = 61,
    kRsBlendSrc = 62,
    kRsBlendDst = 63,
    kRsDepthWrite = 64,
    kRsColourWriteMask = 67,
    kRsStencilDepthFail = 68,
    kRsStencilPass = 69,
    kRsStencilFunc = 70,
    kRsStencilRef = 71,
    kRsStencilReadMask = 72,
    kRsStencilWriteMask = 73,
    kRsBlendEquation = 74,
    kRsBlendColour = 75,
    kRsOffsetFactor = 77,
    kRsOffsetUnits = 78,
    kRsOffsetFill = 81,
    kRsFogFirst = 92,
    kRsFogLast = 96,
    kRsFogExtra = 138,
    kRsDepthTest = 143,
    kRsStencilEnable = 144,
    kRsStencilFail = 145,
    kRsCullMode = 147,
    kRsDepthBias = 149,
    kRsLineWidth = 157,
    kRsSeparateAlpha = 166,
    kRsBlendEquationAlpha = 167,
    kRsBlendSrcAlpha = 168,
    kRsBlendDstAlpha = 169,
    kRsAlphaTestGate = 170,
    kRsDepthBiasScale = 173,
};

inline void setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    postDeviceCommand(CmdSetTextureStageState, stage, state, value);
}
// The stage states of one stage in order, in one reservation of the ring.
inline void setTextureStageStates(uint32_t stage, const StateValue* states, uint32_t count) {
    CommandGroup group = deviceGroup(count * commandWords<uint32_t, uint32_t, uint32_t>());
    for (uint32_t i = 0; i < count; ++i)
        group.add(CmdSetTextureStageState, stage, states[i].state, states[i].value);
}
// setStageTextureAndPalette then setTextureStageStates of the same stage (an image with its
// samplers), in one reservation of the ring.
void setStageImageAndStates(uint32_t stage, const void* deviceTexture,
                            const ResourceHeader* palette, const StateValue* states,
                            uint32_t count);
// `count` registers of four floats from `first`: the first register, the block, the count.
inline void setVertexShaderConstants(uint32_t first, const void* data, uint32_t count) {
    const uint32_t words = commandWords<uint32_t, uint32_t>() + blockWords(count * 16);
    CommandGroup group = deviceGroup(words, CmdSetVertexShaderConstants);
    group.head(CmdSetVertexShaderConstants, words, first, blockWords(count * 16) - 1);
    group.blockBytes(data, count * 16);
    group.field(count);
}

// Mode 0 applies the 768-byte ramp (256 red, green, blue triples), mode 2 shows black until
// the next mode-0 ramp.
void setGammaRamp(uint32_t mode, const uint8_t* table768);

// Primitive types of beginPrimitive (besides the console's list, strip and fan numbers).
inline constexpr uint32_t kPrimitiveQuads = 8;
inline constexpr uint32_t kPrimitiveQuadStrip = 9;
inline constexpr uint32_t kPrimitiveNone = 11;

// Draws `vertexCount` vertices of the stream-0 buffer from `firstVertex` (primitive 1:
// points).
inline void drawArrays(uint32_t primitive, uint32_t firstVertex, uint32_t vertexCount) {
    postDeviceCommand(CmdDrawArrays, primitive, firstVertex, vertexCount);
}
// Draws `indexCount` indices of the bound index buffer from the byte offset.
inline void drawIndexed(uint32_t primitive, uint32_t indexCount, uint64_t indicesOrOffset) {
    postDeviceCommand(CmdDrawIndexed, primitive, indexCount, indicesOrOffset);
}

// The render states in order, then the draw command with its fields, as one group.
template <typename... DrawFields>
inline void drawWithStates(const StateValue* states, uint32_t count, uint32_t drawOpcode,
                           DrawFields... draw) {
    CommandGroup group =
        deviceGroup(count * commandWords<uint32_t, uint32_t>() + commandWords<DrawFields...>());
    for (uint32_t i = 0; i < count; ++i)
        group.addFollowed(CmdSetRenderState, states[i].state, states[i].value);
    group.add(drawOpcode, draw...);
}
// The render states in order, then the indexed draw, in one reservation of the ring.
inline void drawIndexedWithStates(const StateValue* states, uint32_t count, uint32_t primitive,
                                  uint32_t indexCount, uint64_t indicesOrOffset) {
    drawWithStates(states, count, CmdDrawIndexed, primitive, indexCount, indicesOrOffset);
}
// The render states in order, then the array draw, in one reservation of the ring.
inline void drawArraysWithStates(const StateValue* states, uint32_t count, uint32_t primitive,
                                 uint32_t firstVertex, uint32_t vertexCount) {
    drawWithStates(states, count, CmdDrawArrays, primitive, firstVertex, vertexCount);
}

// Immediate mode: attribute values gathered one at a time per register between a begin and
// an end, drawn at the end from memory (a register holding one value is a constant).
void beginPrimitive(uint32_t primitive);
void endPrimitive();
void setVertexData4f(int32_t reg, float x, float y, float z, float w);

// Render targets (null colour or depth: the window's), scissor (enable 0 turns it off) and
// depth parameters.
void setRenderTarget(TextureHeader* colour, TextureHeader* depth);
// The targets last set on the drawing side (the window's surfaces until another is set).
void getRenderTargets(TextureHeader** colour, TextureHeader** depth);
// Level 0 of a texture as a surface, for setRenderTarget; null for an unknown texture.
TextureHeader* textureSurface(TextureHeader* texture);
void setScissorRect(uint32_t enable, int32_t left, int32_t top, int32_t right, int32_t bottom);
void setDepthParameters(float a, float b, uint32_t mode);

// ---- Shaders ----

struct VertexShaderRecord;
class PixelStageShader;

// A record for the declaration tokens (ended by 0xFFFFFFFF) and the text (null: the shared
// declaration record). A text record is compiled by the render thread; the record is handed
// back at once. Returns 0.
int32_t createVertexShader(const uint32_t* tokens, const char* text, VertexShaderRecord** out);
// A value below 0xE000 is a fixed-function format code, others a record's address.
void setVertexShader(uint64_t value);

// What createShaderFromText hands back. A receiver copies the block, then releases the blob.
struct ShaderBlob {
    int32_t referenceCount; // 1 at creation
    void* data;             // vertex: 8 bytes holding the stage pointer; pixel: a PixelShaderRecord
    uint32_t size;          // bytes of the block
};

// The game keeps its own copy of the record and passes the copy to setPixelShaderProgram.
struct PixelShaderRecord {
    uint32_t words[60];               // all 0xFFFFFFFF
    PixelStageShader* mainStage;      // built from the rewritten text
    const void* constantMap;          // always null
    PixelStageShader* alphaVariant;   // the alpha-testing stage, or null
};
inline constexpr uint32_t kPixelRecordCommandBytes = 228; // the first 57 words travel along

// Always 0; *blob receives the new blob. flags: 0, or kShaderFixedFunctionFlag.
int32_t createShaderFromText(const char* text, uint32_t flags, ShaderBlob** blob);
// Drops one reference; the last frees the block and the blob.
void releaseShaderBlob(ShaderBlob* blob);
// Deletes a record's stage objects (shut-down; the record's copy stays the caller's).
void deletePixelStages(PixelShaderRecord* record);

// The game's copy of a record as the current pixel shader, or null.
void setPixelShaderProgram(const PixelShaderRecord* record);
