#pragma once
// The compiled level script: a 96-byte runtime record at the start of the "script.scr" entry,
// followed by the image (header, public and native tables, code, data, then room for heap and
// stack). The record is the machine's own working memory; of what the file stores there only
// the flags word is read. Pointers that the record and the native table keep in 32-bit fields
// are PointerHandles.
#include "port/pointer_handle_map.h"

#include <cstddef>
#include <cstdint>

struct ScriptRuntime {
    PointerHandle base;      // the image header
    PointerHandle callback;  // the native call function
    PointerHandle debug;     // the debug hook (never called)
    int32_t cip;             // code offset, saved at each native call
    int32_t frm;             // frame, data offset
    int32_t hea;             // top of the heap, data offset
    int32_t stk;             // stack pointer, data offset
    int32_t stp;             // top of the stack (the sentinel cell), data offset
    uint32_t flags;
    int32_t curline;
    int32_t curfile;
    int32_t dbgcode;
    int32_t dbgaddr;
    int32_t dbgparam;
    PointerHandle dbgname;   // not kept: always 0
    uint8_t reserved[32];
    int32_t error;           // left by a native command; cleared before each call
};
static_assert(sizeof(ScriptRuntime) == 96);

// A handle field of the record, which lies in the level's script entry: registered, read and
// dropped as a field of that entry.
inline uint8_t* scriptField(PointerHandle& field) { return reinterpret_cast<uint8_t*>(&field); }
inline const uint8_t* scriptField(const PointerHandle& field) {
    return reinterpret_cast<const uint8_t*>(&field);
}
static_assert(offsetof(ScriptRuntime, flags) == 32);
static_assert(offsetof(ScriptRuntime, reserved) == 60);
static_assert(offsetof(ScriptRuntime, error) == 92);

inline constexpr size_t kScriptRecordSize = 96;

// Record flags.
inline constexpr uint32_t kScriptInitialised = 0x2000;
inline constexpr uint32_t kScriptReserved = 0x4000;
inline constexpr uint32_t kScriptBrowsed = 0x8000;

// Image header fields (byte offsets from the image start).
namespace ScriptImageHeader {
inline constexpr size_t Size = 0, Magic = 4, FileVersion = 6, MachineVersion = 7, Flags = 8,
                        Defsize = 10, Cod = 12, Dat = 16, Hea = 20, Stp = 24, Cip = 28,
                        NumPublics = 32, Publics = 36, NumNatives = 40, Natives = 44;
inline constexpr size_t Bytes = 48;
inline constexpr uint16_t MagicValue = 0xF1E0;
inline constexpr int MaxMachineVersion = 3;
inline constexpr uint16_t FlagWideChars = 0x01, FlagDebug = 0x02, FlagCompact = 0x04;
} // namespace ScriptImageHeader

// A row of the public and native tables: uint32 address, then a name of at most 19
// characters and a terminator (byte offsets from the row start).
namespace ScriptFuncStub {
inline constexpr size_t Address = 0, Name = 4;
inline constexpr size_t NameBytes = 20;
inline constexpr int16_t Bytes = 24; // also the header's defsize
} // namespace ScriptFuncStub

// Error codes of a run and of initialisation.
enum ScriptError : int32_t {
    ScriptOk = 0,
    ScriptErrStackHeap = 3,     // stack and heap collide; also a run nested too deep
    ScriptErrBounds = 4,
    ScriptErrMemory = 5,
    ScriptErrInstruction = 6,
    ScriptErrStackLow = 7,
    ScriptErrHeapLow = 8,
    ScriptErrCallback = 9,
    ScriptErrNative = 10,       // no such native, or its stub has no handler
    ScriptErrDivide = 11,
    ScriptErrFormat = 17,
    ScriptErrVersion = 18,
    ScriptErrIndex = 20,
    ScriptErrDebugger = 21,
    ScriptErrNotInitialised = 22,
};

// A native command: params[0] is the argument byte count, params[k] the k-th argument.
using ScriptNativeHandler = int32_t (*)(ScriptRuntime* record, const int32_t* params);
// The callback through which the interpreter reaches native commands.
using ScriptCallback = int32_t (*)(ScriptRuntime* record, int32_t index, int32_t* result,
                                   int32_t* params);

// Arguments a handler may read: params[1 .. kScriptMaxNativeArgs], 0 beyond what was passed.
inline constexpr int kScriptMaxNativeArgs = 16;

// Checks the image of imageSize bytes (which must hold the stack too), expands a compact
// image, places the stack sentinel, fills the record and validates the code. 0, 17 (bad
// format) or 18 (newer machine). A refused image is left untouched. A record already
// initialised on this image returns 0 and changes nothing.
int32_t scriptInit(ScriptRuntime* record, uint8_t* image, size_t imageSize);
// Walks the code; 0 and flag 0x8000 when every instruction is known and fits the code
// section, else 6.
int32_t scriptBrowse(ScriptRuntime* record);
// Before an initialised entry's memory goes: drops the handles of the record and of its
// native stubs (the stubs go back to 0).
void scriptReleaseHandles(ScriptRuntime* record);
int32_t callNative(ScriptRuntime* record, int32_t index, int32_t* result, int32_t* params);
int32_t scriptDebugHook(ScriptRuntime* record);

// Runs public function `index` (-1: the main entry point) with the argument cells. On a normal
// end and on HALT, pri goes to *result (when given). Returns an error code or HALT's operand.
int32_t scriptExec(ScriptRuntime* record, int32_t* result, int32_t index, int32_t argCount,
                   const int32_t* args);

// Runs nested deeper than this fail with 3.
inline constexpr int kScriptMaxNesting = 64;

// For fuzzing only: when 0 or more, every jump, call and return taken uses one unit and a run
// that finds none left ends with 6, so that endless loops end. -1 (the default) means no limit.
extern int64_t scriptJumpBudget;
