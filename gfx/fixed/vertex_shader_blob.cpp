/*
 * Fills a VertexShaderBlob for a vertex shader record at draw time. Records whose word is below
 * kTextCompiledWord take their generated fixed-function shader, mask and key from
 * getFixedVertexShader; any other record is compiled first, then its stage and output mask are
 * copied.
 */
#include "gfx/fixed/vertex_shader_blob.h"

#include "gfx/fixed/fixed_shaders.h"
#include "gfx/vertex_shader_record.h"

bool getVertexShaderBlob(GlDevice* device, VertexShaderRecord* record, VertexShaderBlob& out) {
    // Reset first, so a text record's blob keeps key 0 and fixedFunction false.
    out = VertexShaderBlob{};
    if (!record) return false;
    if (record->word < kTextCompiledWord) {
        FixedVertexEntry* entry = getFixedVertexShader(device, uint32_t(record->word), &out.key);
        if (!entry || !entry->stage) return false;
        out.stage = entry->stage;
        out.outputMask = entry->outputMask;
        out.fixedFunction = true;
        return true;
    }
    compileVertexShaderRecord(device, record);
    out.stage = static_cast<VertexStageShader*>(compiledStage(record->compiled));
    if (record->compiled) out.outputMask = record->compiled->outputMask;
    return out.stage != nullptr;
}
