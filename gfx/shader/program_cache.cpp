// The program cache, linking of stage pairs, and the current pixel shader
// (CmdSetPixelShaderProgram).
#include "gfx/shader/program_cache.h"

#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/shader/uniform_upload.h"
#include "port/mem/heap.h"

#include <cstring>

// Cantor pairing: s = a + b, then s(s+1)/2 + b, wrapping modulo 2^64. For a = 2, b = 3: s = 5, 15
// + 3 = 18, while a = 3, b = 2 gives 17, so the two stages' order matters.
uint64_t pairKey(uint64_t a, uint64_t b) {
    uint64_t s = a + b;
    return (s + 1) * s / 2 + b;
}

// The low 32 bits are mixed with a constant and cut to 31 bits, then multiplied by 16807 modulo
// 2^31 - 1 with Schrage's split (127773 and 2836 are the quotient and remainder of that modulus by
// 16807), so no product overflows 32 bits; a negative difference is brought back into range.
uint32_t pairHash(uint64_t key) {
    int32_t s = int32_t((uint32_t(key) ^ 0xDEADBEEFu) & 0x7FFFFFFFu);
    int32_t h = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (h < 0) h += 2147483647;
    return uint32_t(h);
}

// Nodes are doubly linked within a bucket; insert and grow keep previous in step, though lookup
// only follows next.
struct ProgramCache::Node {
    Node* next;
    Node* previous;
    uint64_t key;
    ProgramEntry entry;
};

ProgramCache::ProgramCache() {
    // 64 buckets to start; mask_ stays one less than a power of two so hash & mask_ picks a
    // bucket.
    mask_ = 63;
    buckets_ = static_cast<Node**>(memAlloc(sizeof(Node*) * (mask_ + 1), "program cache"));
}

ProgramCache::~ProgramCache() {
    for (uint32_t b = 0; b <= mask_; ++b) {
        for (Node* n = buckets_[b]; n;) {
            Node* next = n->next;
            // Only linked entries free their program data; pipeline entries borrow their stages'
            // data and leave it alone.
            if (n->entry.ownsData) {
                releaseProgramData(*n->entry.vertexData);
                releaseProgramData(*n->entry.pixelData);
                delete n->entry.vertexData;
                delete n->entry.pixelData;
            }
            delete n;
            n = next;
        }
    }
    memFree(buckets_);
}

ProgramEntry* ProgramCache::find(uint64_t key) const {
    for (Node* n = buckets_[pairHash(key) & mask_]; n; n = n->next)
        if (n->key == key) return &n->entry;
    return nullptr;
}

ProgramEntry* ProgramCache::insert(uint64_t key) {
    // Grows once the count reaches twice the bucket count: with 64 buckets the 129th insert first
    // rehashes into 128. The key is not checked for presence, so callers look it up first.
    if (count_ >= (mask_ + 1) * 2) grow();
    Node* n = new Node{nullptr, nullptr, key, ProgramEntry{}};
    Node*& head = buckets_[pairHash(key) & mask_];
    n->next = head;
    if (head) head->previous = n;
    head = n;
    ++count_;
    return &n->entry;
}

void ProgramCache::grow() {
    uint32_t newMask = mask_ * 2 + 1;
    auto** fresh = static_cast<Node**>(memAlloc(sizeof(Node*) * (newMask + 1), "program cache"));
    // If the larger table cannot be allocated, the old one stays and its chains just lengthen.
    if (!fresh) return;
    for (uint32_t b = 0; b <= mask_; ++b) {
        for (Node* n = buckets_[b]; n;) {
            Node* next = n->next;
            // Each node goes to the head of its new bucket, so chain order is not kept.
            Node*& head = fresh[pairHash(n->key) & newMask];
            n->previous = nullptr;
            n->next = head;
            if (head) head->previous = n;
            head = n;
            n = next;
        }
    }
    memFree(buckets_);
    buckets_ = fresh;
    mask_ = newMask;
}

void linkProgramPair(LinkResult& out, const ShaderSource& vertexSource, uint32_t vertexShader,
                     const ShaderSource& pixelSource, uint32_t pixelShader) {
    GLuint program = glCreateProgram();
    if (pixelShader) glAttachShader(program, pixelShader);
    if (vertexShader) glAttachShader(program, vertexShader);
    // The attribute count is used by magnitude whatever its sign; names with no device slot are
    // left to the linker.
    int32_t attributes = vertexSource.attributeCount < 0 ? -vertexSource.attributeCount
                                                         : vertexSource.attributeCount;
    for (int32_t i = 0; i < attributes; ++i) {
        int32_t location = attributeSlotOf(vertexSource.attributeNames[i]);
        if (location >= 0)
            glBindAttribLocation(program, GLuint(location), vertexSource.attributeNames[i]);
    }
    // Attribute bindings take effect at link time, so they must come before this call.
    glLinkProgram(program);
    checkProgramLinked(program, "program link");
    out.program = program;
    out.vertexLocations = fetchUniformLocations(vertexSource, program);
    // A stage whose locations could not be fetched reports zero uniforms.
    out.vertexCount = out.vertexLocations ? vertexSource.uniformCount : 0;
    out.pixelLocations = fetchUniformLocations(pixelSource, program);
    out.pixelCount = out.pixelLocations ? pixelSource.uniformCount : 0;
}

namespace {

ProgramDataCommon* textureScaleDataOf(ProgramEntry* e) {
    // The vertex data is preferred when both stages declare the texture-scale uniform.
    if (e->vertexData && e->vertexData->textureScaleLocation != -1) return e->vertexData;
    if (e->pixelData && e->pixelData->textureScaleLocation != -1) return e->pixelData;
    return nullptr;
}

void buildLinked(GlDevice* device, ProgramEntry* e, VertexStageShader* vertex,
                 PixelStageShader* pixel) {
    LinkResult link;
    linkProgramPair(link, vertex->source, vertex->glName, pixel->source, pixel->glName);
    e->glName = link.program;
    e->vertexData = new VertexProgramData;
    e->pixelData = new PixelProgramData;
    e->ownsData = 1;
    // The program is made current before discovery, which is told it works on the current program.
    useProgramCached(device->cache, link.program);
    // The data owns the arrays: the link result was only a carrier.
    e->vertexData->locations = link.vertexLocations;
    e->vertexData->locationCount = link.vertexCount;
    e->pixelData->locations = link.pixelLocations;
    e->pixelData->locationCount = link.pixelCount;
    discoverVertexUniforms(*e->vertexData, *vertex, link.program);
    discoverPixelUniforms(*e->pixelData, *pixel, link.program);
    // The upload is picked only after discovery has filled in the pixel data.
    e->upload = e->pixelData->integerAlphaRef ? uploadLinkedInteger : uploadLinkedFloat;
}

void buildPipeline(ProgramEntry* e, VertexStageShader* vertex, PixelStageShader* pixel) {
    GLuint pipeline = 0;
    glGenProgramPipelines(1, &pipeline);
    // A pipeline borrows each stage's separable program data; ownsData stays 0 so the cache never
    // frees it.
    e->vertexData = stageProgramData(vertex);
    e->pixelData = stageProgramData(pixel);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, e->vertexData->program);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, e->pixelData->program);
    e->glName = pipeline;
    e->upload = e->pixelData->integerAlphaRef ? uploadPipelineInteger : uploadPipelineFloat;
}

} // namespace

ProgramEntry* findOrLinkProgram(GlDevice* device, VertexStageShader* vertex,
                                PixelStageShader* pixel) {
    if (!device || !device->programCache || !vertex || !pixel) return nullptr;
    // The key comes from the stage objects' addresses, so a pair is identified by its two objects.
    uint64_t key = pairKey(uint64_t(reinterpret_cast<uintptr_t>(vertex)),
                           uint64_t(reinterpret_cast<uintptr_t>(pixel)));
    if (ProgramEntry* found = device->programCache->find(key)) return found;
    // The entry enters the cache before it is built, so later lookups of the pair find it without
    // relinking.
    ProgramEntry* e = device->programCache->insert(key);
    // Stages of one device are all separable or all plain; a pair with a plain stage links.
    if (!vertex->separable || !pixel->separable) buildLinked(device, e, vertex, pixel);
    else buildPipeline(e, vertex, pixel);
    e->textureScaleData = textureScaleDataOf(e);
    return e;
}

PixelStageShader* pixelStageForDraw(const GlDevice* device, const PixelShaderRecord* record) {
    if (!record) return nullptr;
    if (record->alphaVariant && alphaTestNeeded(device, record->alphaVariant->alphaSourceStage))
        return record->alphaVariant;
    return record->mainStage;
}

void setPixelShaderProgram(const PixelShaderRecord* record) {
    GlDevice* d = gDevice;
    // The reserved size depends on whether record bytes follow the pointer; a null record sends
    // none.
    uint32_t* command = reserveCommand(d, CmdSetPixelShaderProgram, record ? 60 : 3);
    putPointer(d->ring, record);
    writeCommandBytes(d, record, record ? kPixelRecordCommandBytes : 0);
    commitCommand(d, command);
}

void makeCurrentPixelShader(GlDevice* device, const PixelShaderRecord* record) {
    // A fresh change stamp marks pixel state as changed, so later uploads can compare against it.
    device->pixelStateStamp = bumpChangeStamp(device);
    device->currentPixelShader = record;
}

void handleSetPixelShaderProgram(GlDevice* device) {
    // Reads in the order setPixelShaderProgram wrote: pointer, then the byte block; if the block
    // cannot be taken, the current shader stays as it was.
    auto* record = takePointer<const PixelShaderRecord>(device->ring);
    uint32_t words = 0;
    // The record's words travel along but nothing reads them: no record has a constant map.
    if (!takeBlock(device, &words)) return;
    makeCurrentPixelShader(device, record);
}
