#pragma once
// A vertex stage and a pixel shader record made from dialect texts through
// createShaderFromText on the current device, for tests that draw through the device's draw
// path. The installation must hold our include files; made and freed where the OpenGL
// context is. The device's program cache must be released before the next pair is made at
// the same addresses (releaseShaderState).
#include <string>

struct ShaderBlob;
struct PixelShaderRecord;
struct VertexDeclaration;
class VertexStageShader;

namespace testsupport {

class DrawShaders {
public:
    DrawShaders(const std::string& vertexText, const std::string& pixelText);
    ~DrawShaders();
    DrawShaders(const DrawShaders&) = delete;
    DrawShaders& operator=(const DrawShaders&) = delete;

    // Writes opcode 23 (the declaration, may be null, with this vertex stage) and opcode 27
    // (this pixel record).
    void use(const VertexDeclaration* declaration) const;

    VertexStageShader* vertex = nullptr;
    PixelShaderRecord* pixel = nullptr;

private:
    ShaderBlob* vertexBlob_ = nullptr;
    ShaderBlob* pixelBlob_ = nullptr;
};

} // namespace testsupport
