/*
 * Carries out draw commands on the render thread and holds the drawing-thread writers that post
 * them. Each writer puts its arguments into the command ring, and the matching handler takes them
 * back in the same order. A handler checks the primitive, then calls prepareDraw, which resolves
 * the vertex shader, binds the stream-0 layout, finds or links and uploads the program, binds
 * stage textures, flushes deferred states and sets the alpha test before the GL draw. Quads are
 * drawn through the shared 16-bit quad index buffer, with the device's index buffer and base
 * vertex swapped in and restored around the draw. All GL bindings go through the device's state
 * cache, so direct GL calls here also update the cache by hand.
 */
#include "gfx/draw.h"

#include "gfx/capabilities.h"
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/vertex_shader_blob.h"
#include "gfx/render_states.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_declaration.h"
#include "gfx/vertex_format.h"
#include "gfx/vertex_shader_record.h"
#include "port/mem/heap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Index arguments below this are byte offsets into the bound index buffer; larger ones are
// pointers to indices in memory.
constexpr uint64_t kIndexOffsetLimit = 0x1FFFE;
// 16-bit indices reach vertex 65535: 16384 quads.
constexpr uint32_t kMostQuadVertices = 65536;

// Fills `info` from the primitive table. An invalid type is reported once per fault site, and
// every caller skips its draw when this returns false.
bool checkPrimitive(GlDevice* d, uint32_t primitive, PrimitiveInfo& info) {
    info = primitiveInfo(primitive);
    if (!info.valid) reportCommandFault(d, kFaultPrimitiveType, "drawable primitive type");
    return info.valid;
}

// The test is enabled only when the pixel stage asks for it and alphaTestNeeded agrees. The
// reference is the render-state byte scaled to 0..1, so 128 becomes about 0.502. glAlphaFunc is
// called only when the function or reference differs from the cached pair.
void applyAlphaTest(GlDevice* d, bool usesAlphaTest) {
    GlStateCache& c = d->cache;
    // The alpha test is decided per pixel stage; GL_ALPHA_TEST is only its fixed form.
    if (!usesAlphaTest || !alphaTestNeeded(d, 4)) {
        clearCap(c, GL_ALPHA_TEST);
        return;
    }
    setCap(c, GL_ALPHA_TEST);
    const uint32_t func = validCompareFunc(d->renderStateShadow[kRsAlphaFunc]);
    const float ref = float(d->renderStateShadow[kRsAlphaRef]) / 255.0f;
    if (func != c.alphaFunc || ref != c.alphaRef) {
        glAlphaFunc(func, ref);
        c.alphaFunc = func;
        c.alphaRef = ref;
    }
}

// Indices on the element binding: the buffer's offset, or memory with no buffer bound.
const void* bindIndices(GlDevice* d, uint64_t indices) {
    // Vertex array 0 is bound first so the element binding lands in the same default vertex array
    // that applyVertexLayout sets attributes on.
    bindVertexArrayCached(d->cache, 0);
    // With 16-bit indices, a small value such as 0x100 is a byte offset of 256 into the bound
    // index buffer, which starts at index 128.
    if (indices < kIndexOffsetLimit) {
        bindElementBufferCached(d->cache, d->indexBuffer ? d->indexBuffer->glName : 0);
        return reinterpret_cast<const void*>(uintptr_t(indices));
    }
    // With no element buffer bound, GL reads the indices straight from the memory at this address.
    bindElementBufferCached(d->cache, 0);
    return reinterpret_cast<const void*>(uintptr_t(indices));
}

// Indices are always 16-bit and each is offset by the device's base vertex. An instance count of 0
// selects the non-instanced call.
void drawElements(GlDevice* d, uint32_t mode, uint32_t count, const void* indices,
                  uint32_t instances) {
    const GLint base = GLint(d->baseVertex);
    if (instances == 0)
        glDrawElementsBaseVertex(mode, GLsizei(count), GL_UNSIGNED_SHORT, indices, base);
    else
        glDrawElementsInstancedBaseVertex(mode, GLsizei(count), GL_UNSIGNED_SHORT, indices,
                                          GLsizei(instances), base);
}

} // namespace

// Walks every register of the declaration. A register is disabled when its type is unknown or has
// no components, or when its stream is out of range or has no buffer. Packed-normal and colour
// attributes are marked for conversion in their buffer first, and packed normals are then bound as
// four normalised bytes.
bool applyVertexLayout(GlDevice* d, const VertexDeclaration* decl, uint32_t,
                       const LayoutStream* streams, uint32_t streamCount) {
    if (!decl) return true;
    GlStateCache& c = d->cache;
    bindVertexArrayCached(c, 0);
    // No stream index matches this sentinel, so the first enabled register always binds its array
    // buffer.
    uint32_t previousStream = ~0u;
    for (uint32_t i = 0; i < uint32_t(kVertexRegisterCount); ++i) {
        const VertexElement& e = decl->registers[i];
        const VertexTypeInfo* info = vertexTypeInfo(e.type);
        const bool hasStream = e.stream < streamCount && streams[e.stream].buffer;
        if (!info || info->components == 0 || !hasStream) {
            enableAttributeCached(c, i, false);
            continue;
        }
        const LayoutStream& s = streams[e.stream];
        uint32_t type = e.type;
        if (type == kVertexPackedNormal || type == kVertexColour) {
            const uint8_t kind = type == kVertexColour ? kMarkColour : kMarkPackedNormal;
            if (!markVertexConversion(d, s.buffer, e.offset, s.stride, kind)) {
                reportCommandFault(d, kFaultVertexLayout, "converted attribute fits its stride");
                return false;
            }
            if (type == kVertexPackedNormal) type = kVertexByte4N;
            previousStream = ~0u; // a re-upload may have bound another buffer
        }
        if (e.stream != previousStream) {
            // A client-data buffer binds 0, so the attribute pointer set below is read as a memory
            // address rather than a buffer offset.
            bindArrayBufferCached(c, s.buffer->clientData ? 0 : s.buffer->glName);
            previousStream = e.stream;
        }
        enableAttributeCached(c, i, true);
        // Bit 7 of the flags gives divisor 1, so the attribute advances once per instance instead
        // of once per vertex.
        setAttributeDivisorCached(c, i, (e.flags >> 7) & 1);
        // For client data at 0x1000 with offset 12 the pointer is 0x100C. For a GL buffer it is
        // the plain offset 12.
        const uintptr_t base = s.buffer->clientData ? reinterpret_cast<uintptr_t>(s.buffer->data) : 0;
        const VertexTypeInfo* bound = vertexTypeInfo(type);
        setAttributePointer(c, i, bound->components, bound->glType, bound->normalised, s.stride,
                            reinterpret_cast<const void*>(base + e.offset));
    }
    return true;
}

// The order is required: the vertex record sets the declaration the layout uses, and the linked
// pair gives the pixel stage whose sampler kinds and alpha flag the later steps read.
bool prepareDraw(GlDevice* d, bool layoutFromStream0) {
    const PixelShaderRecord* pixelRecord = d->currentPixelShader;
    // The current vertex shader record gives the declaration and the vertex program.
    if (d->currentVertexShader) {
        auto* record = const_cast<VertexShaderRecord*>(d->currentVertexShader);
        VertexShaderBlob vertex;
        if (!getVertexShaderBlob(d, record, vertex)) {
            reportCommandFault(d, kFaultDrawProgram, "vertex shader record has a compiled shader");
            return false;
        }
        // A bound vertex shader record overrides any declaration and program set by
        // CmdSetVertexProgram.
        d->currentDeclaration = &record->declaration;
        d->currentVertexProgram = vertex.stage;
        // No pixel shader: the fixed-function one of the stage set-up. Only pairs of two
        // generated shaders get a link file: the warm-up finds nothing else by key.
        if (!pixelRecord) {
            uint32_t pixelKey = 0;
            // The fixed pixel shader is chosen from the vertex outputs, and its key is returned
            // through `pixelKey` for the link record.
            pixelRecord = getPixelShaderBlob(d, vertex.outputMask, &pixelKey);
            if (pixelRecord && vertex.fixedFunction) recordFixedProgramLink(d, vertex.key, pixelKey);
        }
    }
    // The layout of the current declaration (the record's, or CmdSetVertexProgram's) over stream 0.
    if (layoutFromStream0 && d->streams[0].buffer && d->immediatePrimitive == kPrimitiveNone) {
        const LayoutStream s0{d->streams[0].buffer, d->streams[0].stride, d->streams[0].buffer->length};
        if (!applyVertexLayout(d, d->currentDeclaration, 1, &s0, 1)) return false;
    }
    // The program of the pair, with its uniforms.
    auto* vertexStage = static_cast<VertexStageShader*>(d->currentVertexProgram);
    PixelStageShader* pixelStage = pixelStageForDraw(d, pixelRecord);
    ProgramEntry* entry = findOrLinkProgram(d, vertexStage, pixelStage);
    // With no program, or no uniform upload for it, the draw is skipped and pixelStage below is
    // never read.
    if (!entry || !entry->upload) {
        reportCommandFault(d, kFaultDrawProgram, "draw has a vertex and a pixel shader");
        return false;
    }
    entry->upload(entry, pixelRecord, vertexStage, pixelStage);
    // Textures of the sampled stages.
    for (uint32_t i = 0; i < uint32_t(kTextureStages); ++i) {
        // Two bits per stage: a mask of 0b1100 leaves stage 0 unbound and binds stage 1 with kind
        // 3.
        const uint32_t kind = (pixelStage->samplerKinds >> (2 * i)) & 3;
        if (kind) bindStageTexture(d, &d->stages[i], i, kind);
    }
    // Deferred states and the alpha test.
    flushDeferredStates(d);
    applyAlphaTest(d, pixelStage->alphaTestByExtension != 0);
    // An immediate array with one value is a constant attribute.
    for (uint32_t r = 0; r < 16; ++r) {
        const std::vector<ImmediateValue>& a = d->immediate[r];
        const int32_t location = d->cache.attributes[r].location;
        if (a.size() == 1 && location >= 0) glVertexAttrib4fv(GLuint(location), a[0].v);
    }
    return true;
}

// The cache tracks either a current program or a bound program pipeline, so both are saved before
// linking.
void prepareProgram(GlDevice* d, VertexStageShader* vertex, const PixelShaderRecord* record) {
    // Linking makes the new program current too: what was current is noted first.
    const uint8_t pipelineBefore = d->cache.pipelineBound;
    const uint32_t programBefore = d->cache.program, pipelineNameBefore = d->cache.pipeline;
    PixelStageShader* pixel = pixelStageForDraw(d, record);
    ProgramEntry* entry = findOrLinkProgram(d, vertex, pixel);
    if (entry && entry->upload) entry->upload(entry, record, vertex, pixel);
    else reportCommandFault(d, kFaultDrawProgram, "prepared program has a vertex and a pixel shader");
    // The upload made its own program current: the one before comes back.
    if (pipelineBefore) {
        if (!d->cache.pipelineBound || d->cache.pipeline != pipelineNameBefore) {
            glUseProgram(0);
            glBindProgramPipeline(pipelineNameBefore);
            d->cache.program = 0;
            d->cache.pipelineBound = 1;
            d->cache.pipeline = pipelineNameBefore;
        }
    } else if (d->cache.pipelineBound || d->cache.program != programBefore) {
        useProgramCached(d->cache, programBefore);
    }
}

// From m requested indices, c is the smallest power of two of at least 2·ceil(m/2), raised to the
// next multiple of 6 above it. For m = 4095: b = 2048, c = 4096, and 4096 % 6 = 4, so c = 4098,
// which is 683 quads. For m = 0 the result is 6.
void buildQuadIndexBuffer(GlDevice* d, uint32_t m) {
    const uint32_t b = (m + 1) / 2;
    uint32_t c = 1;
    while (c < 2 * b) c <<= 1;
    c += 6 - c % 6;
    IndexBufferObject& q = d->quadIndexBuffer;
    // The GL name is made once and reused; each rebuild replaces the storage through glBufferData.
    if (!q.glName) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        q.glName = name;
    }
    bindVertexArrayCached(d->cache, 0);
    bindElementBufferCached(d->cache, q.glName);
    const GLsizeiptr bytes = GLsizeiptr(c) * 2;
    // Quad j, with vertices 4j to 4j+3, becomes two triangles sharing the diagonal: for j = 1 the
    // indices are 4,5,6,4,6,7.
    auto fill = [c](uint16_t* out) {
        for (uint32_t j = 0; j < c / 6; ++j) {
            const uint16_t v = uint16_t(4 * j);
            const uint16_t group[6] = {v, uint16_t(v + 1), uint16_t(v + 2),
                                       v, uint16_t(v + 2), uint16_t(v + 3)};
            std::memcpy(out + 6 * j, group, sizeof(group));
        }
    };
    void* mapped = nullptr;
    // When mapping is unavailable or glMapBuffer returns null, the indices are filled in a
    // temporary vector and uploaded instead.
    if (d->caps[D3DCAP_MAP_BUFFER]) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        mapped = glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
    }
    if (mapped) {
        fill(static_cast<uint16_t*>(mapped));
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    } else {
        std::vector<uint16_t> indices(c);
        fill(indices.data());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices.data(), GL_STATIC_DRAW);
    }
    // Capacity in indices, which drawQuads compares with the count it needs.
    d->quadIndexCount = c;
}

// Exactly 4 vertices draw as one fan with no index buffer. Otherwise only whole quads are drawn: n
// = 10 gives 2 quads and 12 indices, and fewer than 4 vertices draw nothing.
void drawQuads(GlDevice* d, uint32_t n, int32_t firstVertex) {
    if (n == 4) {
        if (prepareDraw(d)) glDrawArrays(GL_TRIANGLE_FAN, firstVertex, 4);
        return;
    }
    if (n > kMostQuadVertices) {
        reportCommandFault(d, kFaultPrimitiveType, "quad count fits 16-bit indices");
        n = kMostQuadVertices;
    }
    const uint32_t k = n / 4 * 6;
    if (k == 0) return;
    // The caller's index buffer and base vertex are saved and restored around the draw.
    // firstVertex becomes the base vertex, so the shared indices always start at 0.
    IndexBufferObject* savedIndices = d->indexBuffer;
    const uint32_t savedBase = d->baseVertex;
    // Device creation makes the buffer for 4095; a device made without it gets it here.
    if (!d->quadIndexBuffer.glName) buildQuadIndexBuffer(d, 4095);
    // Growing with m = k always leaves at least k indices, since c is never less than 2·ceil(k/2).
    if (d->quadIndexCount < k) buildQuadIndexBuffer(d, k);
    d->indexBuffer = &d->quadIndexBuffer;
    d->baseVertex = uint32_t(firstVertex);
    // Offset 0 into the quad buffer, which bindIndices reads as a byte offset.
    if (prepareDraw(d)) drawElements(d, GL_TRIANGLES, k, bindIndices(d, 0), 0);
    d->indexBuffer = savedIndices;
    d->baseVertex = savedBase;
}

void drawInlineVertices(GlDevice* d, uint32_t primitive, uint32_t count, const void* data,
                        uint32_t stride) {
    PrimitiveInfo info{};
    if (!checkPrimitive(d, primitive, info) || count == 0 || stride == 0) return;
    const uint32_t length = count * stride;
    // Conversions happen in a copy: the data is the command's own.
    auto* copy = static_cast<uint8_t*>(memAlloc(length, "inline vertices"));
    if (!copy) return;
    std::memcpy(copy, data, length);
    VertexBufferObject temp{};
    // clientData makes applyVertexLayout point the attributes at the copy's memory.
    temp.clientData = 1;
    temp.data = copy;
    temp.stride = stride;
    temp.length = length;
    const LayoutStream s0{&temp, stride, length};
    if (applyVertexLayout(d, d->currentDeclaration, 1, &s0, 1)) {
        // Runs after the layout because applyVertexLayout records the conversion marks on `temp`.
        // They are then applied across the whole copy.
        convertVertexRange(temp.marks, copy, 0, length);
        if (primitive == kPrimitiveQuads)
            drawQuads(d, count);
        else if (prepareDraw(d, false))
            glDrawArrays(info.glMode, 0, GLsizei(count));
    }
    // No attribute slot may keep the temporary pointer as a cache hit.
    for (VertexAttributeSlot& slot : d->cache.attributes)
        if (slot.buffer == 0 && slot.pointer >= copy && slot.pointer < copy + length)
            slot.formatKey = 0;
    // The marks are released before the copy they describe is freed.
    releaseConversionMarks(temp.marks);
    memFree(copy);
}

// Each writer posts to the global device's ring. Its handler below takes the words back in the
// same order.
void drawIndexedInstanced(uint32_t primitive, uint32_t indexCount, uint64_t indices,
                          uint32_t instances) {
    postCommand(gDevice, CmdDrawIndexedInstanced, primitive, indexCount, indices, instances);
}

void drawArraysInstanced(uint32_t primitive, uint32_t firstVertex, uint32_t vertexCount,
                         uint32_t instances) {
    postCommand(gDevice, CmdDrawArraysInstanced, primitive, firstVertex, vertexCount, instances);
}

// The size is three plain words plus the block's words. The order (primitive, count, vertex block,
// stride) is the one handleDrawInline reads.
void drawInline(uint32_t primitive, uint32_t count, const void* data, uint32_t stride) {
    GlDevice* d = gDevice;
    const uint32_t bytes = count * stride;
    uint32_t* command = reserveCommand(d, CmdDrawInline, 3 + blockWords(bytes));
    putWord(d->ring, primitive);
    putWord(d->ring, count);
    writeCommandBytes(d, data, bytes);
    putWord(d->ring, stride);
    commitCommand(d, command);
}

void setVertexProgram(const VertexDeclaration* declaration, void* program) {
    postCommand(gDevice, CmdSetVertexProgram, declaration, program);
}

void handleSetVertexProgram(GlDevice* d) {
    d->currentDeclaration = takePointer<const VertexDeclaration>(d->ring);
    d->currentVertexProgram = takePointer<void>(d->ring);
    bumpChangeStamp(d);
}

// An empty layout block gives a null declaration, which applyVertexLayout ignores. The two-word
// check covers the mode word and the stream block's count.
void handleSetVertexLayout(GlDevice* d) {
    uint32_t layoutWords = 0, streamWords = 0;
    const uint32_t* layout = takeBlock(d, &layoutWords);
    if (!layout) return;
    if (d->ring.readCursor + 2 > currentCommandEnd(d)) {
        abandonCommand(d, kFaultShortPayload, "command payload fits its layout");
        return;
    }
    const uint32_t mode = takeWord(d->ring);
    const uint32_t* streamBlock = takeBlock(d, &streamWords);
    if (!streamBlock) return;
    constexpr uint32_t kEntryWords = 4;
    const uint32_t layoutNeeds = uint32_t(kVertexRegisterCount) * kEntryWords;
    // A non-empty layout must hold four words for every register, or nothing is applied.
    if (layoutWords != 0 && layoutWords < layoutNeeds) {
        reportCommandFault(d, kFaultVertexLayout, "vertex layout block holds 16 registers");
        return;
    }
    VertexDeclaration declaration;
    for (uint32_t r = 0; layoutWords && r < uint32_t(kVertexRegisterCount); ++r) {
        const uint32_t* e = layout + r * kEntryWords;
        declaration.registers[r] = {e[0], e[1], e[2], e[3]};
    }
    LayoutStream streams[kStreams] = {};
    // Partial entries are ignored: 10 stream words give 2 entries.
    const uint32_t count = std::min(streamWords / kEntryWords, uint32_t(kStreams));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* e = streamBlock + i * kEntryWords;
        uint64_t address = 0;
        // The 64-bit pointer spans two words and is read with memcpy instead of a wider load.
        std::memcpy(&address, e, sizeof address);
        streams[i] = {reinterpret_cast<VertexBufferObject*>(uintptr_t(address)), e[2], e[3]};
    }
    applyVertexLayout(d, layoutWords ? &declaration : nullptr, mode, count ? streams : nullptr, count);
}

// The two pointers are taken in the order the command stores them.
void handlePrepareProgram(GlDevice* d) {
    auto* vertex = takePointer<VertexStageShader>(d->ring);
    auto* record = takePointer<const PixelShaderRecord>(d->ring);
    prepareProgram(d, vertex, record);
}

void handleDrawIndexed(GlDevice* d) {
    const uint32_t primitive = takeWord(d->ring);
    const uint32_t count = takeWord(d->ring);
    // The 64-bit value is passed on to bindIndices, which treats it as an offset or a pointer.
    const uint64_t indices = takeU64(d->ring);
    PrimitiveInfo info{};
    if (!checkPrimitive(d, primitive, info) || !prepareDraw(d)) return;
    drawElements(d, info.glMode, count, bindIndices(d, indices), 0);
}

void handleDrawArrays(GlDevice* d) {
    const uint32_t primitive = takeWord(d->ring);
    const uint32_t first = takeWord(d->ring);
    const uint32_t count = takeWord(d->ring);
    PrimitiveInfo info{};
    if (!checkPrimitive(d, primitive, info)) return;
    // Quads return before prepareDraw because drawQuads calls it itself.
    if (primitive == kPrimitiveQuads) {
        drawQuads(d, count, int32_t(first));
        return;
    }
    if (prepareDraw(d)) glDrawArrays(info.glMode, GLint(first), GLsizei(count));
}

void handleDrawInline(GlDevice* d) {
    const uint32_t primitive = takeWord(d->ring);
    const uint32_t count = takeWord(d->ring);
    uint32_t words = 0;
    const uint32_t* block = takeBlock(d, &words);
    if (!block) return;
    const uint32_t stride = takeWord(d->ring);
    // Stride 0 is rejected, and the product is taken in 64 bits so it cannot overflow. For
    // example, 3 vertices of 32 bytes need a block of at least 24 words.
    if (stride == 0 || uint64_t(count) * stride > uint64_t(words) * 4) {
        reportCommandFault(d, kFaultVertexLayout, "inline vertices lie inside their block");
        return;
    }
    drawInlineVertices(d, primitive, count, block, stride);
}

void handleDrawIndexedInstanced(GlDevice* d) {
    const uint32_t primitive = takeWord(d->ring);
    const uint32_t count = takeWord(d->ring);
    const uint64_t indices = takeU64(d->ring);
    const uint32_t instances = takeWord(d->ring);
    PrimitiveInfo info{};
    // A zero instance count is tested after prepareDraw, so the set-up still runs even though
    // nothing is drawn.
    if (!checkPrimitive(d, primitive, info) || !prepareDraw(d) || instances == 0) return;
    drawElements(d, info.glMode, count, bindIndices(d, indices), instances);
}

void handleDrawArraysInstanced(GlDevice* d) {
    const uint32_t primitive = takeWord(d->ring);
    const uint32_t first = takeWord(d->ring);
    const uint32_t count = takeWord(d->ring);
    const uint32_t instances = takeWord(d->ring);
    PrimitiveInfo info{};
    // The same order as the indexed form: set-up first, then the instance check, then one
    // instanced array draw.
    if (!checkPrimitive(d, primitive, info) || !prepareDraw(d) || instances == 0) return;
    glDrawArraysInstanced(info.glMode, GLint(first), GLsizei(count), GLsizei(instances));
}
