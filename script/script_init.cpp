// Image checks, compact expansion, the runtime record, the code walk and the native callback.
#include "script/script_image.h"
#include "script/script_opcodes.h"

#include "kot/system/bytes.h"
#include "port/mem/heap.h"

#include <cstring>

using KOT::loadU16LE;
using KOT::loadU32LE;
using KOT::storeU32LE;

namespace {

int32_t i32At(const uint8_t* image, size_t offset) {
    return int32_t(loadU32LE(image + offset));
}
int16_t i16At(const uint8_t* image, size_t offset) {
    return int16_t(loadU16LE(image + offset));
}

// A table of `count` 24-byte stubs at `offset` must lie between the header and the code, and
// every name must end within its 20 bytes.
bool stubTableFits(const uint8_t* image, int32_t offset, int32_t count, int32_t cod) {
    if (count < 0) return false;
    if (count == 0) return true;
    int64_t end = int64_t(offset) + int64_t(count) * ScriptFuncStub::Bytes;
    if (offset < int32_t(ScriptImageHeader::Bytes) || end > cod) return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* stub = image + offset + size_t(i) * ScriptFuncStub::Bytes;
        const uint8_t* name = stub + ScriptFuncStub::Name;
        if (!std::memchr(name, 0, ScriptFuncStub::NameBytes)) return false;
    }
    return true;
}

// Reads the compact stream [cod, end) backwards as the expansion does; with `out` it also
// stores the cells from the top of out downwards. Returns the number of cells.
int64_t decodeCompact(const uint8_t* image, uint32_t cod, uint32_t end, uint8_t* out,
                      int64_t outCells) {
    int64_t cells = 0;
    uint32_t r = end;
    while (r > cod) {
        uint32_t c = 0;
        uint32_t s = 0;
        uint8_t b = 0;
        do {
            b = image[--r];
            c |= uint32_t(b & 0x7F) << (s & 31);
            s += 7;
        } while (r > cod && (image[r - 1] & 0x80));
        if (b & 0x40)
            for (; s < 32; s += 8) c |= 0xFFu << s;
        ++cells;
        if (out && cells <= outCells) storeU32LE(out + 4 * (outCells - cells), c);
    }
    return cells;
}

} // namespace

bool scriptImageOf(const ScriptRuntime* record, ScriptImage* out) {
    auto* header = static_cast<uint8_t*>(resolveHandle(scriptField(record->base), HandleKind::ScriptImage));
    if (!header) return false;
    out->header = header;
    out->cod = loadU32LE(header + ScriptImageHeader::Cod);
    out->dat = loadU32LE(header + ScriptImageHeader::Dat);
    out->code = header + out->cod;
    out->data = header + out->dat;
    out->codeSize = out->dat - out->cod;
    out->cip = i32At(header, ScriptImageHeader::Cip);
    out->numPublics = i16At(header, ScriptImageHeader::NumPublics);
    out->publics = loadU32LE(header + ScriptImageHeader::Publics);
    out->numNatives = i16At(header, ScriptImageHeader::NumNatives);
    out->natives = loadU32LE(header + ScriptImageHeader::Natives);
    return true;
}

namespace {
uint8_t* stubAt(const ScriptImage& image, uint32_t table, int32_t i) {
    return image.header + table + size_t(i) * ScriptFuncStub::Bytes;
}
} // namespace

const char* scriptStubName(const ScriptImage& image, uint32_t table, int32_t i) {
    return reinterpret_cast<const char*>(stubAt(image, table, i) + ScriptFuncStub::Name);
}
uint8_t* scriptStubField(const ScriptImage& image, uint32_t table, int32_t i) {
    return stubAt(image, table, i) + ScriptFuncStub::Address;
}
uint32_t scriptStubAddress(const ScriptImage& image, uint32_t table, int32_t i) {
    return loadU32LE(stubAt(image, table, i) + ScriptFuncStub::Address);
}
void setScriptStubAddress(const ScriptImage& image, uint32_t table, int32_t i, uint32_t value) {
    storeU32LE(stubAt(image, table, i) + ScriptFuncStub::Address, value);
}

int32_t scriptInit(ScriptRuntime* record, uint8_t* image, size_t imageSize) {
    if (!record || !image || imageSize < ScriptImageHeader::Bytes) return ScriptErrFormat;
    if (loadU16LE(image + ScriptImageHeader::Magic) != ScriptImageHeader::MagicValue ||
        i16At(image, ScriptImageHeader::Defsize) != ScriptFuncStub::Bytes)
        return ScriptErrFormat;
    if (int8_t(image[ScriptImageHeader::MachineVersion]) > ScriptImageHeader::MaxMachineVersion)
        return ScriptErrVersion;
    const uint16_t hflags = loadU16LE(image + ScriptImageHeader::Flags);
    const int32_t stp = i32At(image, ScriptImageHeader::Stp);
    if (stp < 1 || stp > 0x7FFFFFFE || (hflags & ScriptImageHeader::FlagWideChars))
        return ScriptErrFormat;

    if (record->flags & kScriptInitialised) {
        // Done before on this very image; a record that claims it for another image (or came
        // from a file with the flag set) is refused.
        return resolveHandle(scriptField(record->base), HandleKind::ScriptImage) == image ? ScriptOk
                                                                                        : ScriptErrFormat;
    }

    // Every offset the machine will trust from now on is checked before anything changes:
    // the sections in order inside the image, room for the sentinel cell, whole code cells and
    // the stub tables between the header and the code.
    const int32_t size = i32At(image, ScriptImageHeader::Size);
    const int32_t cod = i32At(image, ScriptImageHeader::Cod);
    const int32_t dat = i32At(image, ScriptImageHeader::Dat);
    const int32_t hea = i32At(image, ScriptImageHeader::Hea);
    if (cod < int32_t(ScriptImageHeader::Bytes) || dat < cod || hea < dat ||
        int64_t(hea) + 4 > stp || uint64_t(stp) > imageSize || (dat - cod) % 4 != 0)
        return ScriptErrFormat;
    if (!stubTableFits(image, i32At(image, ScriptImageHeader::Publics),
                       i16At(image, ScriptImageHeader::NumPublics), cod) ||
        !stubTableFits(image, i32At(image, ScriptImageHeader::Natives),
                       i16At(image, ScriptImageHeader::NumNatives), cod))
        return ScriptErrFormat;

    if (hflags & ScriptImageHeader::FlagCompact) {
        const int64_t cells = (int64_t(dat) - cod) / 4;
        if (size < cod || size > dat) return ScriptErrFormat;
        if (decodeCompact(image, uint32_t(cod), uint32_t(size), nullptr, 0) != cells)
            return ScriptErrFormat;
        // Decoded aside and copied back: an in-place expansion would overwrite bytes not yet
        // read whenever early cells take more bytes than later ones.
        if (cells > 0) {
            auto* cellsOut = static_cast<uint8_t*>(memAlloc(size_t(cells) * 4, "script expand"));
            if (!cellsOut) return ScriptErrFormat;
            decodeCompact(image, uint32_t(cod), uint32_t(size), cellsOut, cells);
            std::memcpy(image + cod, cellsOut, size_t(cells) * 4);
            memFree(cellsOut);
        }
    }
    record->flags |= kScriptInitialised;

    // Handles from the file cannot name anything in this process: take fresh ones, and the
    // native stubs wait for their binding.
    {
        const int32_t natives = i32At(image, ScriptImageHeader::Natives);
        const int16_t numNatives = i16At(image, ScriptImageHeader::NumNatives);
        for (int32_t i = 0; i < numNatives; ++i)
            storeU32LE(image + natives + size_t(i) * ScriptFuncStub::Bytes, 0);
    }
    record->base = 0;
    record->callback = 0;
    record->debug = 0;
    record->dbgname = 0;
    registerField(scriptField(record->base), image, HandleKind::ScriptImage);

    const int32_t lowered = stp - 4;
    storeU32LE(image + ScriptImageHeader::Stp, uint32_t(lowered));
    storeU32LE(image + lowered, 0);
    record->hea = hea - dat;
    record->stk = record->stp = lowered - dat;
    record->frm = 0;
    record->cip = 0;
    registerField(scriptField(record->callback), reinterpret_cast<const void*>(&callNative),
                  HandleKind::ScriptCallback);
    registerField(scriptField(record->debug), reinterpret_cast<const void*>(&scriptDebugHook),
                  HandleKind::ScriptCallback);
    record->curline = record->curfile = 0;
    scriptBrowse(record);
    return ScriptOk;
}

void scriptReleaseHandles(ScriptRuntime* record) {
    if (!record) return;
    ScriptImage img;
    if ((record->flags & kScriptInitialised) && scriptImageOf(record, &img))
        for (int32_t i = 0; i < img.numNatives; ++i) {
            erasePointerHandle(scriptStubField(img, img.natives, i), HandleKind::ScriptNative);
            setScriptStubAddress(img, img.natives, i, 0);
        }
    erasePointerHandle(scriptField(record->callback), HandleKind::ScriptCallback);
    erasePointerHandle(scriptField(record->debug), HandleKind::ScriptCallback);
    record->dbgname = 0; // never registered
    erasePointerHandle(scriptField(record->base), HandleKind::ScriptImage);
}

int32_t scriptBrowse(ScriptRuntime* record) {
    ScriptImage img;
    if (!scriptImageOf(record, &img)) return ScriptErrInstruction;
    const uint8_t* code = img.code;
    const uint32_t end = img.codeSize;
    uint32_t cip = 0;
    while (cip < end) {
        const int32_t op = int32_t(loadU32LE(code + cip));
        if (op < 1 || op > kScriptOpcodeCount) return ScriptErrInstruction;
        const uint32_t fixed = scriptOpcodeBytes(op);
        if (uint64_t(cip) + fixed > end) return ScriptErrInstruction;
        uint64_t next = uint64_t(cip) + fixed;
        switch (op) {
        case OpFile:
        case OpSymbol: {
            // The size operand covers the operands and the name after it; a size that would
            // leave the code or split a cell is a damaged image.
            const uint32_t sz = loadU32LE(code + cip + 4);
            const uint32_t least = op == OpFile ? 4 : 8;
            if (sz < least || sz % 4 != 0) return ScriptErrInstruction;
            next = uint64_t(cip) + 8 + sz;
            if (next > end) return ScriptErrInstruction;
            if (op == OpFile) {
                record->curfile = int32_t(loadU32LE(code + cip + 8));
                record->dbgcode = 1;
            } else {
                record->dbgaddr = int32_t(loadU32LE(code + cip + 8));
                record->dbgparam = int32_t(loadU32LE(code + cip + 12));
                record->dbgcode = 3;
            }
            break;
        }
        case OpLine:
            record->curline = int32_t(loadU32LE(code + cip + 4));
            record->curfile = int32_t(loadU32LE(code + cip + 8));
            record->dbgcode = 2;
            break;
        case OpSrange:
            record->dbgaddr = int32_t(loadU32LE(code + cip + 4));
            record->dbgparam = int32_t(loadU32LE(code + cip + 8));
            record->dbgcode = 8;
            break;
        case OpCasetbl: {
            const uint32_t n = loadU32LE(code + cip + 4);
            next = uint64_t(cip) + 12 + 8 * uint64_t(n);
            if (next > end) return ScriptErrInstruction;
            break;
        }
        default:
            break;
        }
        cip = uint32_t(next);
    }
    record->flags |= kScriptBrowsed;
    return ScriptOk;
}

int32_t callNative(ScriptRuntime* record, int32_t index, int32_t* result, int32_t* params) {
    ScriptImage img;
    if (!scriptImageOf(record, &img)) return ScriptErrNative;
    if (index < 0 || index >= img.numNatives) return ScriptErrNative;
    auto handler = reinterpret_cast<ScriptNativeHandler>(
        resolveHandle(scriptStubField(img, img.natives, index), HandleKind::ScriptNative));
    if (!handler) return ScriptErrNative;

    // The handler reads a copy: the arguments the script pushed (as far as they lie below the
    // stack top) and zeros after them, so a command never reads outside the data section.
    int32_t args[kScriptMaxNativeArgs + 1] = {};
    const int64_t available = (int64_t(record->stp) - record->stk) / 4;
    const auto* cells = reinterpret_cast<const uint8_t*>(params);
    if (available > 0) {
        args[0] = int32_t(loadU32LE(cells));
        int64_t count = int64_t(uint32_t(args[0])) / 4;
        if (count > available - 1) count = available - 1;
        if (count > kScriptMaxNativeArgs) count = kScriptMaxNativeArgs;
        for (int64_t k = 1; k <= count; ++k) args[k] = int32_t(loadU32LE(cells + 4 * k));
    }
    record->error = ScriptOk;
    *result = handler(record, args);
    return record->error;
}

int32_t scriptDebugHook(ScriptRuntime*) { return ScriptErrDebugger; }
