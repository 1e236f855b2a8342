#pragma once
// Strings passed to native commands: the data address of a packed or unpacked script string.
#include "script/script_runtime.h"

#include <cstddef>
#include <cstdint>

// What a command reads a string argument into: at most 159 characters.
inline constexpr size_t kScriptStringBuffer = 160;

// Copies the string at `address` into out (at most outSize - 1 characters and a terminator).
// The address must lie in [0, hea) or [stk, stp) of the record; every cell read stays inside
// the region it starts in, so a string running past hea stops there. A bad address reads as
// the empty string. A first cell of 255 or less (signed) marks an unpacked string (one
// character a cell, in its low byte); otherwise it is packed, four characters a cell, the
// first in the top byte.
void readScriptString(const ScriptRuntime* record, int32_t address, char* out,
                      size_t outSize = kScriptStringBuffer);

// Copies count cells from `address` into out: all of them must lie in the region the address
// starts in ([0, hea) or [stk, stp)). False, and nothing copied, otherwise.
bool readScriptCells(const ScriptRuntime* record, int32_t address, int32_t* out, int count);
