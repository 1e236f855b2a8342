/*
 * The present blit draws a colour target onto the window as one immediate-mode quad, then puts
 * back everything it touched. First it saves six render states, texture stage 0, the vertex and
 * pixel shader records, the declaration and the vertex program. It then forces depth, blend and
 * stencil off and sets a fixed cull and colour mask. It binds the window surfaces, selects the
 * built-in copy shaders and feeds the four corners through setVertexData before endPrimitive draws
 * them. The saved values are written back afterwards through the same setters, so the GL cache
 * follows them.
 */
#include "gfx/present_blit.h"

#include "gfx/builtin_shaders.h"
#include "gfx/gl_device.h"
#include "gfx/immediate_mode.h"
#include "gfx/render_states.h"
#include "gfx/render_target.h"
#include "gfx/shader/program_cache.h"
#include "gfx/texture.h"
#include "gfx/vertex_format.h"

#include <iterator>

namespace {

// The render states the blit changes, in the order they are saved and put back.
constexpr uint32_t kSavedStates[] = {kRsColourWriteMask, kRsCullMode, kRsDepthWrite,
                                     kRsDepthTest,       kRsBlendEnable, kRsStencilEnable};

// Texture coordinate (register 9) then position of the four corners.
constexpr float kCorners[4][2][4] = {
    {{0, 0, 0, 1}, {-1, -1, -1, 1}},
    {{1, 0, 0, 1}, {1, -1, -1, 1}},
    {{1, 1, 0, 1}, {1, 1, -1, 1}},
    {{0, 1, 0, 1}, {-1, 1, -1, 1}},
};

} // namespace

void presentBlitOffscreen(GlDevice* d, uint32_t useOffscreenTargets) {
    // What the blit changes.
    d->restoreColour = d->currentColour;
    // The targets current before the blit are recorded as the ones to return to, since the blit
    // leaves the window bound and sets restorePending.
    d->restoreDepth = d->currentDepth;
    // The shadow values are copied before any setRenderState call below overwrites them.
    uint32_t saved[std::size(kSavedStates)];
    for (size_t i = 0; i < std::size(kSavedStates); ++i) saved[i] = d->renderStateShadow[kSavedStates[i]];
    const TextureStage stage0 = d->stages[0];
    const VertexShaderRecord* vertexShader = d->currentVertexShader;
    const VertexDeclaration* declaration = d->currentDeclaration;
    void* vertexProgram = d->currentVertexProgram;
    const PixelShaderRecord* pixelShader = d->currentPixelShader;

    // Clearing the vertex shader record makes the draw use the built-in vertex program set a few
    // lines down.
    d->currentVertexShader = nullptr;
    setRenderState(d, kRsDepthTest, 0);
    setRenderState(d, kRsDepthWrite, 0);
    setRenderState(d, kRsBlendEnable, 0);
    setRenderState(d, kRsStencilEnable, 0);
    // In setRenderState, 0x900 turns culling on with GL_BACK.
    setRenderState(d, kRsCullMode, 0x900);
    setRenderState(d, kRsColourWriteMask, 0x01010101);
    setStageState(d, 0, 0, 3);
    setStageState(d, 0, 1, 3);

    // The source: the off-screen colour target, or whatever colour target is current.
    TextureHeader* source = d->currentColour;
    // When the off-screen pair is bound first, bindRenderTargets creates and first-clears its
    // framebuffer if the pair has not been bound before. Its colour target then becomes the
    // source.
    if (useOffscreenTargets) {
        bindRenderTargets(d, d->offscreenColour, d->offscreenDepth);
        source = d->offscreenColour;
    }
    // A non-zero gammaMode swaps the plain texture copy for the gamma pixel shader.
    void* pixelCopy = d->gammaMode ? d->gammaPixelShader : d->texPixelShader;

    bindRenderTargets(d, &d->windowColourSurface, &d->windowDepthSurface);
    bumpChangeStamp(d);
    // restorePending tells later code that the window was left bound in place of restoreColour and
    // restoreDepth.
    d->restorePending = 1;
    d->currentDeclaration = nullptr;
    d->currentVertexProgram = builtinVertexStage(d->posUvVertexShader);
    makeCurrentPixelShader(d, builtinPixelRecord(pixelCopy));
    d->stages[0].texture = deviceTextureOf(source);
    d->immediatePrimitive = kPrimitiveQuads;
    // Each corner sets register 9 (the texture coordinate), and register -1 then completes the
    // vertex at its position. This yields four vertices spanning -1..1 in x and y.
    for (const auto& corner : kCorners) {
        setVertexData(d, 9, corner[0]);
        setVertexData(d, -1, corner[1]);
    }
    // The draw happens only here, once the quad's four vertices are gathered.
    endPrimitive(d);

    // Each saved state goes back through setRenderState, so the GL calls and deferred groups are
    // issued again, not just the shadow restored.
    for (size_t i = 0; i < std::size(kSavedStates); ++i) setRenderState(d, kSavedStates[i], saved[i]);
    d->lastAppliedTexture[0] = nullptr;
    d->stages[0] = stage0;
    d->currentVertexShader = vertexShader;
    d->currentDeclaration = declaration;
    d->currentVertexProgram = vertexProgram;
    makeCurrentPixelShader(d, pixelShader);
}
