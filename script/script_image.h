#pragma once
// The fields of an initialised image header, read once into plain numbers. Only images that
// passed scriptInit's checks are read this way, so the sections lie inside the image.
#include "script/script_runtime.h"

#include <cstdint>

struct ScriptImage {
    uint8_t* header;
    uint8_t* code;       // header + cod
    uint8_t* data;       // header + dat
    uint32_t cod, dat;   // offsets from the header (LCTRL 0 and 1 read them)
    uint32_t codeSize;   // dat - cod, whole cells
    int32_t cip;         // main entry point; negative: none
    int32_t numPublics;
    uint32_t publics;
    int32_t numNatives;
    uint32_t natives;
};

// The image of an initialised record; false when its base handle names nothing.
bool scriptImageOf(const ScriptRuntime* record, ScriptImage* out);

// The name of stub i of a table (at most 19 characters and a terminator, checked at init).
const char* scriptStubName(const ScriptImage& image, uint32_t table, int32_t i);
uint32_t scriptStubAddress(const ScriptImage& image, uint32_t table, int32_t i);
// The stub's handle word, as a field of the image.
uint8_t* scriptStubField(const ScriptImage& image, uint32_t table, int32_t i);
void setScriptStubAddress(const ScriptImage& image, uint32_t table, int32_t i, uint32_t value);
