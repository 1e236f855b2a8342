#pragma once
// GLSL text generators for the fixed-function pipeline: one for the vertex side (transform,
// blending, lighting, texture coordinates, fog) and one for the texture-stage combiner. The
// texts are in the console dialect and go through the shader-text path like any other.
// Sections grow as needed and the assembled text is never cut: eight spot lights with
// normals alone give about 5000 bytes of body.
#include "gfx/fixed/fixed_state.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class GenerateFixedShader {
public:
    GenerateFixedShader(uint32_t key, char stageLetter) : key_(key), stageLetter_(stageLetter) {}
    virtual ~GenerateFixedShader() = default;
    GenerateFixedShader(const GenerateFixedShader&) = delete;
    GenerateFixedShader& operator=(const GenerateFixedShader&) = delete;

    uint32_t key() const { return key_; }
    char stageLetter() const { return stageLetter_; }
    const std::string& text() const { return text_; }
    // The bytes after the text's terminating zero in the cache file.
    const void* extraData() const { return extraData_; }
    uint32_t extraSize() const { return extraSize_; }

    // Writes the ".x?u" file of the per-user cache; the owner calls it only for a text that
    // compiled, so a failed text is generated again next time instead of being stored.
    bool writeCacheFile() const;

protected:
    std::string text_;
    std::string uniforms_;
    std::string varyings_;
    std::string body_;
    std::string defines_;
    uint32_t emitted_ = 0;
    uint32_t key_;
    char stageLetter_;
    const void* extraData_ = nullptr;
    uint32_t extraSize_ = 0;

    // Sets the text to the parts joined in order.
    void assembleText(std::initializer_list<std::string_view> parts);

    bool once(uint32_t flag) {
        if (emitted_ & flag) return false;
        emitted_ |= flag;
        return true;
    }
};

class GenerateFixedVS : public GenerateFixedShader {
public:
    // Builds the text for a format code under the state (lighting, lights, materials,
    // stages' coordinate sources); fog as the key had it.
    GenerateFixedVS(uint32_t key, uint32_t formatCode, const FixedFunctionState& state, bool fog);

    uint32_t outputMask() const { return outputMask_; }

private:
    std::string attributes_;
    uint32_t outputMask_ = 0;
    uint32_t formatCode_;
    uint32_t declaredRegisters_ = 0; // texture-coordinate registers declared once

    uint32_t positionKind() const { return formatCode_ & kFormatPositionMask; }
    void position();
    void normalTransform();
    void viewPositionWhenMissing();
    void lighting(const FixedFunctionState& state, const LightCounts& counts);
    void materials(const FixedFunctionState& state, bool litWithNormals);
    void light(const FixedFunctionState& state, uint32_t slot, uint32_t index, bool litWithNormals);
    void unlitColour();
    void texCoords(const FixedFunctionState& state);
    void fog();
};

class GenerateFixedPS : public GenerateFixedShader {
public:
    GenerateFixedPS(uint32_t key, const FixedFunctionState& state, uint32_t vertexOutputMask,
                    bool fog);

private:
    uint32_t vertexMask_;
    uint32_t stage_ = 0;

    void statement(const FixedFunctionState& state, bool colour);
    std::string argument(uint32_t code, bool colour, bool destination);
    std::string argumentBase(uint32_t code, bool destination);
};
