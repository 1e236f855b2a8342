#include "gfx/interim/vertex_text_compile.h"

#include "gfx/executor.h"
#include "gfx/gl_device.h"

// Interim: no shader stages yet; nothing compiles.
CompiledVertexShader* compileVertexText(GlDevice* device, const char*, uint32_t) {
    reportCommandFault(device, kFaultDrawProgram, "vertex shader texts compile");
    return nullptr;
}
