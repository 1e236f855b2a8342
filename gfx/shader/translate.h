#pragma once
// Console shader translation: which stage a text is, the scans that list the names through
// which a stage talks to the device, and the rewrite of the pixel combiner macros into GLSL
// with the alpha-test variant. Pure text work over preprocessed texts.
#include "gfx/shader/shader_text.h"

// Name lists are heap arrays (memAlloc) of heap texts; a positive count means owned.
struct VertexShaderInterface {
    uint32_t firstConstant = 0;
    int32_t uniformCount = 0;
    const char** uniformNames = nullptr;
    int32_t attributeCount = 0;
    const char** attributeNames = nullptr;
    uint32_t varyingMask = 0;   // bits 3, 4 oD0, oD1; 5 oFog; 9..16 oT0..oT7
    uint32_t attributeMask = 0; // bit n for register vn
    int32_t macroAttributes = 0;
};

struct PixelShaderInterface {
    uint32_t firstConstant = 0;
    int32_t uniformCount = 0;
    const char** uniformNames = nullptr; // the last entry of an alpha-test text is fixed
    uint32_t samplerMask = 0;  // bit i: uniform name i is a sampler
    uint32_t samplerKinds = 0; // two bits per unit: 1 2D, 2 cube, 3 2D shadow, 0 other
    uint16_t alphaTestByExtension = 0;
    uint16_t alphaSourceStage = 4; // 4: none
};

// The fixed last uniform name of alpha-test pixel texts (not owned by the list).
extern const char kAlphaRefSignName[];

// Vertex when the text contains "oPos" or "gl_Position" anywhere, else pixel. Decided on the
// text before preprocessing.
int shaderStageOfText(const char* text);

// Fills out from a preprocessed vertex text; plain attribute declarations get device
// locations through caps.attributeLocations.
void scanVertexShaderText(const char* text, const ShaderCaps& caps, VertexShaderInterface& out,
                          ShaderTextReport* report);

// Fills out from a rewritten pixel text.
void scanPixelShaderText(const char* text, PixelShaderInterface& out, ShaderTextReport* report);

// Frees the name lists that the interface owns and zeroes their counts.
void releaseShaderNames(int32_t& count, const char**& names);
void releaseVertexInterface(VertexShaderInterface& face);
void releasePixelInterface(PixelShaderInterface& face);

// The pixel rewrite: discard lines, the product and sum temporaries, the final combiner, and
// the alpha-test decision. Texts are heap texts (freeShaderText).
struct PixelRewrite {
    char* text = nullptr;             // the rewritten text
    char* alphaVariantText = nullptr; // the same with the alpha test switched on, or null
    bool alphaTestByExtension = false; // the device's alpha-test extension does the test
    uint16_t alphaSourceStage = 4;    // stage of a "t%d.a" operand, 4 when none
};
PixelRewrite rewritePixelShaderText(const char* text, const ShaderCaps& caps,
                                    ShaderTextReport* report);
void releasePixelRewrite(PixelRewrite& rewrite);

// Longest combiner operand read; longer ones leave their macro unrewritten.
inline constexpr size_t kMaxCombinerOperand = 63;
