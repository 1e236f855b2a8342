#pragma once
// The shader preprocessor: a generated prelude, includes from the data folder "xdk/", line
// joining, comment removal, the conditional blocks that test names defined earlier in the
// text, and fixed attribute locations for the vertex registers. It works on the text with
// substring searches and does not parse GLSL.
#include "gfx/shader/shader_text.h"

// Returns a new heap text (freeShaderText) that the caller owns; null only when out of
// memory. topLevel is on for a shader's own text: a nested run (an include's text) only
// expands includes, joins lines and removes comments.
char* preprocessShaderSource(const char* source, int stage, uint32_t flags, bool topLevel,
                             ShaderTextContext& context);

// "d3dcaps.h" is generated from the capability view; any other name is read as the data
// file "xdk/<name>", else by the name itself. Carriage returns become spaces. A refused or
// missing name is reported and gives an empty text.
char* loadShaderInclude(const char* name, int stage, uint32_t flags, ShaderTextContext& context);

// The generated capability header for a stage.
char* generateCapsHeader(const ShaderCaps& caps, int stage);

// Include names are relative paths under the data folder: 1..63 characters, no "..", no
// leading '/', no '\\' or ':' and no control characters.
bool isSafeIncludeName(const char* name, size_t length);

// The files of the installation folder, read through the port file layer.
ShaderFileSource& installationShaderFiles();
