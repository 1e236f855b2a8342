/*
 * Compiles a vertex text and a pixel text into blobs and takes the stage and the record from them
 * when a blob has the expected size. use installs both for drawing, and the destructor frees the
 * stages and then the blobs.
 */
#include "tests/support/draw_shaders.h"

#include "gfx/draw.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/stage_shader.h"

#include <cstring>

namespace testsupport {

DrawShaders::DrawShaders(const std::string& vertexText, const std::string& pixelText) {
    createShaderFromText(vertexText.c_str(), 0, &vertexBlob_);
    if (vertexBlob_ && vertexBlob_->size == sizeof vertex) std::memcpy(&vertex, vertexBlob_->data, sizeof vertex);
    createShaderFromText(pixelText.c_str(), 0, &pixelBlob_);
    // A pixel blob of any other size leaves pixel null, so use installs a null pixel record.
    if (pixelBlob_ && pixelBlob_->size == sizeof(PixelShaderRecord))
        pixel = static_cast<PixelShaderRecord*>(pixelBlob_->data);
}

DrawShaders::~DrawShaders() {
    delete vertex;
    if (pixel) {
        delete pixel->mainStage;
        delete pixel->alphaVariant;
    }
    releaseShaderBlob(vertexBlob_);
    releaseShaderBlob(pixelBlob_);
}

void DrawShaders::use(const VertexDeclaration* declaration) const {
    setVertexProgram(declaration, vertex);
    setPixelShaderProgram(pixel);
}

} // namespace testsupport
