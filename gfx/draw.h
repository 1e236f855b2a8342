#pragma once
// Draw submission on the render thread: the vertex layout binding, the set-up before every
// draw, indexed, array, instanced and inline draws, and quads through the shared quad index
// buffer. Writers of the draw commands for the drawing thread.
#include <cstdint>

struct GlDevice;
struct PixelShaderRecord;
struct VertexBufferObject;
struct VertexDeclaration;
class VertexStageShader;

struct LayoutStream {
    VertexBufferObject* buffer;
    uint32_t stride;
    uint32_t length;
};

// Binds the declaration's attributes to the streams (cached). No declaration: nothing.
// False when an attribute needing conversion does not fit the stride (reported): the draw is
// skipped.
bool applyVertexLayout(GlDevice* device, const VertexDeclaration* declaration, uint32_t mode,
                       const LayoutStream* streams, uint32_t streamCount);

// Before every draw: vertex shader and layout, program, stage textures, deferred states, the
// alpha test and the one-value immediate arrays. False: the draw is skipped (reported).
// `layoutFromStream0`: inline draws have bound their own layout.
bool prepareDraw(GlDevice* device, bool layoutFromStream0 = true);

// CmdPrepareProgram's work: the program of a vertex stage and a pixel shader record (its stage as a
// draw would choose it) is found or linked and its uniforms uploaded; the program that was
// current before stays current.
void prepareProgram(GlDevice* device, VertexStageShader* vertex, const PixelShaderRecord* record);

// n quad vertices: 4 as one fan, more through the quad index buffer (grown when short).
void drawQuads(GlDevice* device, uint32_t n, int32_t firstVertex = 0);
// The quad index buffer with room for at least m indices (creation uses m = 4095).
void buildQuadIndexBuffer(GlDevice* device, uint32_t m);

// Vertices from memory (CmdDrawInline and the push-buffer replay) with the current declaration.
void drawInlineVertices(GlDevice* device, uint32_t primitive, uint32_t count, const void* data,
                        uint32_t stride);

// Writers (drawing thread).
void drawIndexed(uint32_t primitive, uint32_t indexCount, uint64_t indicesOrOffset);
void drawArrays(uint32_t primitive, uint32_t firstVertex, uint32_t vertexCount);
void drawIndexedInstanced(uint32_t primitive, uint32_t indexCount, uint64_t indicesOrOffset,
                          uint32_t instances);
void drawArraysInstanced(uint32_t primitive, uint32_t firstVertex, uint32_t vertexCount,
                         uint32_t instances);
void drawInline(uint32_t primitive, uint32_t count, const void* data, uint32_t stride);
// CmdSetVertexProgram: a declaration and a vertex program made current directly.
void setVertexProgram(const VertexDeclaration* declaration, void* program);

// Executor handlers of the vertex layout, vertex program, program preparation and draw
// commands. CmdSetVertexLayout carries a layout block (16
// register entries of stream, offset, type and flags; empty: no layout), the mode word and a
// stream block (entries of a 64-bit object pointer, stride and length).
void handleSetVertexLayout(GlDevice* device);
void handlePrepareProgram(GlDevice* device);
void handleSetVertexProgram(GlDevice* device);
void handleDrawIndexed(GlDevice* device);
void handleDrawArrays(GlDevice* device);
void handleDrawInline(GlDevice* device);
void handleDrawIndexedInstanced(GlDevice* device);
void handleDrawArraysInstanced(GlDevice* device);
