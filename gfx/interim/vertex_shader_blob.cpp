#include "gfx/interim/vertex_shader_blob.h"

#include "gfx/vertex_shader_record.h"

// Interim: a format-code record has no generated shader yet.
CompiledVertexShader* getVertexShaderBlob(GlDevice* device, VertexShaderRecord* record,
                                          uint32_t* key) {
    if (key) *key = 0;
    if (record->word < kTextCompiledWord) return nullptr;
    compileVertexShaderRecord(device, record);
    return record->compiled;
}
