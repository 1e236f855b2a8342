#include "gfx/fixed/generate_fixed_shader.h"

#include "gfx/fixed/shader_cache_files.h"

bool GenerateFixedShader::writeCacheFile() const {
    return writeShaderCacheFile(stageLetter_, key_, text_, extraData_, extraSize_);
}
