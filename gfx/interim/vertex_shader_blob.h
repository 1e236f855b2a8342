#pragma once
// Interim: the compiled vertex shader of the current record, until the fixed-function
// generator lands: text records only; format-code records have none yet.
#include <cstdint>

struct GlDevice;
struct CompiledVertexShader;
struct VertexShaderRecord;

CompiledVertexShader* getVertexShaderBlob(GlDevice* device, VertexShaderRecord* record,
                                          uint32_t* key);
