#pragma once
// Programs for pairs of stages: linked programs (or pipelines of separable programs), found
// by the pair's key in the program cache, made on first use on the render thread.
#include "gfx/shader/program_data.h"

#include <cstdint>

struct GlDevice;
struct ShaderSource;
struct PixelShaderRecord;
class VertexStageShader;
class PixelStageShader;
struct ProgramEntry;

using UniformUpload = void (*)(ProgramEntry* entry, const PixelShaderRecord* record,
                               VertexStageShader* vertex, PixelStageShader* pixel);

struct ProgramEntry {
    uint32_t glName = 0;      // a linked program or a program pipeline
    uint32_t lastUpload = 0;  // change stamp after this program's last upload
    VertexProgramData* vertexData = nullptr;
    PixelProgramData* pixelData = nullptr;
    ProgramDataCommon* textureScaleData = nullptr; // whichever has "D3D_PVRTC_UVSCALE"
    UniformUpload upload = nullptr;
    uint8_t ownsData = 0; // linked programs own their data; pipelines use their stages'
};

// The Cantor pairing of two addresses modulo 2^64, and its bucket hash: one Park-Miller step
// over the low word. The render-target cache keys its pairs the same way.
uint64_t pairKey(uint64_t a, uint64_t b);
uint32_t pairHash(uint64_t key);

// A hash map from pair keys to program entries; entries stay for the life of the device.
class ProgramCache {
public:
    ProgramCache();
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    ProgramEntry* find(uint64_t key) const;
    // The new entry for a key that is not present.
    ProgramEntry* insert(uint64_t key);
    uint32_t size() const { return count_; }

private:
    struct Node;
    void grow();
    Node** buckets_ = nullptr;
    uint32_t mask_ = 0;
    uint32_t count_ = 0;
};

struct LinkResult {
    uint32_t program = 0;
    int32_t vertexCount = 0;
    int32_t* vertexLocations = nullptr;
    int32_t pixelCount = 0;
    int32_t* pixelLocations = nullptr;
};

// Links a vertex and a pixel shader object with the vertex attributes bound to their device
// locations, then fetches both stages' uniform locations. Link failures print the log.
void linkProgramPair(LinkResult& out, const ShaderSource& vertexSource, uint32_t vertexShader,
                     const ShaderSource& pixelSource, uint32_t pixelShader);

// The entry of a pair, made on first use (render thread).
ProgramEntry* findOrLinkProgram(GlDevice* device, VertexStageShader* vertex,
                                PixelStageShader* pixel);

// The stage of a record a draw uses: the alpha variant when there is one and the alpha test
// matters for its source stage, else the main stage.
PixelStageShader* pixelStageForDraw(const GlDevice* device, const PixelShaderRecord* record);

// CmdSetPixelShaderProgram's work: the record becomes the current pixel shader.
void makeCurrentPixelShader(GlDevice* device, const PixelShaderRecord* record);
void handleSetPixelShaderProgram(GlDevice* device);
