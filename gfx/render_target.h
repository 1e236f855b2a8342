#pragma once
// Render-target binding: one OpenGL framebuffer per distinct (colour, depth) surface pair,
// kept for the device's life; the target description derived from the bound surfaces; the
// viewport, scissor and depth-parameter commands.
#include "gfx/device.h"

#include <cstdint>
#include <vector>

struct GlDevice;
struct TextureHeader;
struct DeviceObject;

struct FramebufferEntry {
    uint64_t key;
    uint32_t framebuffer;
    DeviceObject* colour;
    DeviceObject* depth;
    FramebufferEntry* next; // bucket chain, ascending keys
};

// Hash map from pair keys to framebuffers: eight buckets at first, chains in ascending key
// order, doubling when the entries outnumber twice the buckets.
class FramebufferCache {
public:
    FramebufferCache();
    ~FramebufferCache();
    FramebufferCache(const FramebufferCache&) = delete;
    FramebufferCache& operator=(const FramebufferCache&) = delete;

    FramebufferEntry* find(uint64_t key) const;
    FramebufferEntry* insert(uint64_t key, uint32_t framebuffer, DeviceObject* colour,
                             DeviceObject* depth);
    // The first entry (in bucket order) attached to the object, or null.
    FramebufferEntry* findUsing(const DeviceObject* object) const;
    bool usesColour(const DeviceObject* object, const FramebufferEntry* except) const;
    bool usesDepth(const DeviceObject* object, const FramebufferEntry* except) const;
    void remove(FramebufferEntry* entry);
    uint32_t size() const { return count_; }
    uint32_t bucketCount() const { return uint32_t(buckets_.size()); }

private:
    void grow();
    std::vector<FramebufferEntry*> buckets_;
    uint32_t count_ = 0;
};

// Cantor pairing of the two header addresses (modulo 2^64).
uint64_t framebufferPairKey(const TextureHeader* colour, const TextureHeader* depth);
// Bucket of a key: one Park-Miller step of the key's low word, masked.
uint32_t framebufferBucket(uint64_t key, uint32_t mask);

// The size of the bound target (its pixel-centre constants and scale factors are in the
// device's screenConstant and renderTargetScale, read by the uniform upload).
struct TargetDescription {
    uint32_t width;
    uint32_t height;
    uint32_t sizeWord; // width << 16 | height
};

struct ViewportRecord {
    int32_t x, y, width, height;
    float nearZ, farZ;
};


// Render thread.
void bindRenderTargets(GlDevice* device, TextureHeader* colour, TextureHeader* depth);
// Device creation: the window's pair uses the window's own framebuffer.
void enterWindowFramebuffer(GlDevice* device);
void dropFramebuffersOf(GlDevice* device, const DeviceObject* object);
void setScissor(GlDevice* device, uint32_t enable, const int32_t rectangle[4]);
void setViewport(GlDevice* device, const ViewportRecord& viewport);
void setDepthParams(GlDevice* device, float a, float b, uint32_t mode);
// CmdCallback function of the resize reaction: the next binding binds again.
void forgetCurrentFramebuffer(void* device);
// Scale factors of a surface header: targetScaleA for bit 27, else targetScaleB for bit 31,
// else null (no scaling).
const float* surfaceScale(const GlDevice* device, const TextureHeader* header);

// Executor handlers of the render target, scissor, depth parameter and viewport commands.
void handleSetRenderTarget(GlDevice* device);
void handleSetScissor(GlDevice* device);
void handleSetDepthParams(GlDevice* device);
void handleSetViewport(GlDevice* device);
