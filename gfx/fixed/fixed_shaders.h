#pragma once
// The device's compiled fixed-function shaders: vertex entries and pixel records by key, the
// set of linked pairs, generation on a miss, and the cache files written for what compiled.
#include <cstdint>

struct GlDevice;
struct PixelShaderRecord;
class VertexStageShader;

struct FixedVertexEntry {
    uint32_t outputMask;
    uint32_t size;            // bytes of the stage reference below
    VertexStageShader* stage; // copy of the shader blob's data block
};

// Makes the maps (device creation); frees them (tests).
void setupFixedShaders(GlDevice* device);
void releaseFixedShaders(GlDevice* device);

FixedVertexEntry* findFixedVertexShader(const GlDevice* device, uint32_t key);
PixelShaderRecord* findFixedPixelShader(const GlDevice* device, uint32_t key);
uint32_t fixedVertexShaderCount(const GlDevice* device);
uint32_t fixedPixelShaderCount(const GlDevice* device);

// Compiles a text (flag 0x1000000) and stores its entry under the key. compiled (may be
// null) tells whether the driver took the text. With onlyCompiled a failed text is
// dropped and nothing stored (texts read from the cache); otherwise it is stored as it is,
// so the draw does not generate it again.
FixedVertexEntry* storeVertexShader(GlDevice* device, const char* text, uint32_t outputMask,
                                    uint32_t key, bool onlyCompiled, bool* compiled);
PixelShaderRecord* storePixelShader(GlDevice* device, const char* text, uint32_t key,
                                    bool onlyCompiled, bool* compiled);

// Draw set-up (render thread): the entry for a fixed-function format under the current
// state; generated, compiled, stored and written to the per-user cache on a miss.
FixedVertexEntry* getFixedVertexShader(GlDevice* device, uint32_t formatCode, uint32_t* key);
// The pixel shader for the current stage set-up and the vertex shader's output mask.
PixelShaderRecord* getPixelShaderBlob(GlDevice* device, uint32_t vertexOutputMask, uint32_t* key);

// Counts of texts generated in this run (tests, the warm-up's second-run check).
uint32_t fixedShadersGenerated(const GlDevice* device);

// The cache's counters for this run: what the warm-up compiled and linked from the cache
// folders, and what the draws had to generate and link anew (a warm start has none).
struct FixedCacheCounts {
    uint32_t warmUpCompiled = 0;   // vertex and pixel texts read and compiled by the warm-up
    uint32_t warmUpLinked = 0;     // pairs linked by the warm-up from ".lnk" files
    uint32_t warmUpRejected = 0;   // names, files or texts the warm-up refused
    uint32_t generated = 0;        // texts generated and compiled on a miss at a draw
    uint32_t linkFilesWritten = 0; // pairs first linked at a draw
};
FixedCacheCounts fixedCacheCounts(const GlDevice* device);
// The warm-up's totals, kept for fixedCacheCounts.
void noteWarmUpCounts(GlDevice* device, uint32_t compiled, uint32_t linked, uint32_t rejected);

// The pair of keys has a linked program: true when it was new (and its link file was
// written by the draw set-up, or noted by the warm-up without writing).
bool isFixedPairLinked(const GlDevice* device, uint32_t pairKey);
void noteFixedPairLinked(GlDevice* device, uint32_t pairKey);
// Draw set-up: the first link of a fixed-function pair writes its ".lnk" file.
void recordFixedProgramLink(GlDevice* device, uint32_t vertexKey, uint32_t pixelKey);
