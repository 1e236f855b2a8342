/*
 * Writes a generator's text and extra bytes through the cache writer, and joins text parts after
 * reserving their summed length so that appending never reallocates.
 */
#include "gfx/fixed/generate_fixed_shader.h"

#include "gfx/fixed/shader_cache_files.h"

bool GenerateFixedShader::writeCacheFile() const {
    return writeShaderCacheFile(stageLetter_, key_, text_, extraData_, extraSize_);
}

void GenerateFixedShader::assembleText(std::initializer_list<std::string_view> parts) {
    size_t length = 0;
    for (std::string_view part : parts) length += part.size();
    text_.clear();
    text_.reserve(length);
    for (std::string_view part : parts) text_ += part;
}
