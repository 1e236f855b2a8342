#pragma once
// Stage objects: one per shader text and stage, compiled on the thread that has the OpenGL
// context. Plain stages hold a shader object for linking; the StageShaderProgram forms hold
// a separable program of their own (devices with D3DCAP_SEPARATE_SO).
#include "gfx/shader/program_data.h"
#include "gfx/shader/shader_text.h"
#include "port/gl/glsl_compile.h"

#include <cstdint>

namespace KOT::ShaderManager {
struct VertexDef;
struct PixelDef;
} // namespace KOT::ShaderManager

class Shader {
public:
    // Runs on the thread with the context: from CmdCompileShader or directly. length counts
    // the text's terminating NUL.
    virtual void compile(const char* text, int32_t length) = 0;
    // Stage objects live until the program ends; tests free theirs.
    virtual ~Shader() = default;
};

template <typename Def>
class StageShader : public Shader {
public:
    uint32_t firstConstant = 0;
    uint32_t glName = 0; // shader object, 0 when none
    ShaderSource source;
    uint8_t separable = 0; // a StageShaderProgram
};

class VertexStageShader : public StageShader<KOT::ShaderManager::VertexDef> {
public:
    // Runs the vertex scan over the preprocessed text (may assign attribute locations).
    VertexStageShader(const char* text, const ShaderCaps& caps, ShaderTextReport* report);
    ~VertexStageShader() override;
    void compile(const char* text, int32_t length) override;

    uint32_t varyingMask = 0;
    uint32_t attributeMask = 0;
    int32_t macroAttributes = 0;
};

class PixelStageShader : public StageShader<KOT::ShaderManager::PixelDef> {
public:
    // Runs the pixel scan over the rewritten text.
    PixelStageShader(const char* text, ShaderTextReport* report);
    ~PixelStageShader() override;
    void compile(const char* text, int32_t length) override;

    uint32_t samplerMask = 0;
    uint32_t samplerKinds = 0;
    uint16_t alphaTestByExtension = 0;
    uint16_t alphaSourceStage = 4;
};

template <typename Stage, typename Data>
class StageShaderProgram : public Stage {
public:
    template <typename... Args>
    explicit StageShaderProgram(Args&&... args) : Stage(static_cast<Args&&>(args)...) {
        this->separable = 1;
    }
    ~StageShaderProgram() override { releaseProgramData(data); }
    void compile(const char* text, int32_t length) override;

    Data data;
};

using VertexStageProgram = StageShaderProgram<VertexStageShader, VertexProgramData>;
using PixelStageProgram = StageShaderProgram<PixelStageShader, PixelProgramData>;

template <>
void StageShaderProgram<VertexStageShader, VertexProgramData>::compile(const char*, int32_t);
template <>
void StageShaderProgram<PixelStageShader, PixelProgramData>::compile(const char*, int32_t);

// The program data of a separable stage, or null for a plain one.
VertexProgramData* stageProgramData(VertexStageShader* stage);
PixelProgramData* stageProgramData(PixelStageShader* stage);

// The device's attribute location of register n of a "v%d" name; -1 when it has none.
int32_t attributeSlotOf(const char* name);
