/*
 * Two test holders each own one assembled entry: the first kScriptRecordSize bytes are the
 * ScriptRuntime record, and the image follows them. LoadedScript calls scriptInit and scriptExec
 * on that entry directly. BoundScript instead passes it to bindLevelScript, so the thread and
 * native commands treat it as the level's script. Both read data cells by adding a name's data
 * address to the data offset stored in the image header, so a read sees the image as the runtime
 * left it. Neither holder can be copied, because the record and any registered handles refer to
 * bytes inside the entry itself.
 */
#pragma once
// An assembled script held in memory and initialised on its own record, its handles dropped
// when the test ends.
#include "script/script_runtime.h"
#include "tests/support/script_assembler.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

// A thread "start" that records, on each run, the state, changed flag and timer it sees, and then
// returns the next value of a list.
inline constexpr const char* kStateRecorder = R"(
    native getScriptState
    native checkNewState
    native getTimer
    data run 0
    data returns 5 5 7 -1
    data seenState 0 0 0 0
    data seenChanged 0 0 0 0
    data seenTimer 0 0 0 0
    public start
    PROC
    PUSH.C 0
    SYSREQ.C getScriptState
    STACK 4
    MOVE.alt
    LOAD.pri run
    SMUL.C 4
    ADD.C seenState
    XCHG
    STOR.I
    PUSH.C 0
    SYSREQ.C checkNewState
    STACK 4
    MOVE.alt
    LOAD.pri run
    SMUL.C 4
    ADD.C seenChanged
    XCHG
    STOR.I
    PUSH.C 0
    SYSREQ.C getTimer
    STACK 4
    MOVE.alt
    LOAD.pri run
    SMUL.C 4
    ADD.C seenTimer
    XCHG
    STOR.I
    LOAD.pri run
    INC run
    CONST.alt returns
    LIDX
    RETN
)";

class LoadedScript {
public:
    explicit LoadedScript(std::string_view source, const testsupport::ScriptBuildOptions& o = {})
        : assembled_(testsupport::assembleScript(source, o)) {}
    ~LoadedScript() {
        // An empty entry means assembly failed and there is no record, so there are no handles to
        // release.
        if (!assembled_.entry.empty()) scriptReleaseHandles(record());
    }
    LoadedScript(const LoadedScript&) = delete;
    LoadedScript& operator=(const LoadedScript&) = delete;

    const testsupport::AssembledScript& assembled() const { return assembled_; }
    std::vector<uint8_t>& entry() { return assembled_.entry; }
    // The record is read in place at the front of the entry's vector, so the pointer holds only
    // while the vector is not resized.
    ScriptRuntime* record() { return reinterpret_cast<ScriptRuntime*>(assembled_.entry.data()); }
    uint8_t* image() { return assembled_.entry.data() + kScriptRecordSize; }
    size_t imageSize() const { return assembled_.entry.size() - kScriptRecordSize; }
    // The image starts right after the record, and its size excludes the record.
    int32_t init() { return scriptInit(record(), image(), imageSize()); }
    int32_t publicIndex(std::string_view name) const { return assembled_.publicIndex(name); }
    // Runs a public function by name; the result starts at `start`.
    int32_t run(std::string_view name, int32_t* result, const std::vector<int32_t>& args = {}) {
        // With no arguments the count is 0, whatever args.data() returns for an empty vector.
        return scriptExec(record(), result, publicIndex(name), int32_t(args.size()), args.data());
    }
    // index counts 4-byte cells, so index 2 reads the cell 8 bytes past the named item.
    int32_t cellAt(std::string_view dataName, int index = 0);
    int32_t cellAtAddress(int32_t address);

private:
    testsupport::AssembledScript assembled_;
};

inline int32_t LoadedScript::cellAtAddress(int32_t address) {
    const uint8_t* image = this->image();
    // The little-endian word at image offset 16 is the data section's offset, named dat here. It
    // is read byte by byte, so no alignment is needed.
    uint32_t dat = uint32_t(image[16]) | uint32_t(image[17]) << 8 | uint32_t(image[18]) << 16 |
                   uint32_t(image[19]) << 24;
    // The address is relative to the data section, like the assembler's data addresses. For
    // example, dat 200 and address 8 read image bytes 208 to 211.
    const uint8_t* p = image + dat + address;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

inline int32_t LoadedScript::cellAt(std::string_view dataName, int index) {
    return cellAtAddress(assembled_.dataAddress(dataName) + 4 * index);
}

#include "script/script_threads.h"

// An assembled script bound as the level's script for one test; unbound at the end.
class BoundScript {
public:
    explicit BoundScript(std::string_view source, const testsupport::ScriptBuildOptions& o = {})
        : assembled_(testsupport::assembleScript(source, o)) {
        // A failed assembly is reported, but the constructor goes on and binds the entry anyway.
        EXPECT_TRUE(assembled_.ok()) << assembled_.error;
        // The size passed covers the whole entry, record included. NullOrTinyEntryBindsNoScript
        // shows that a 95-byte size binds nothing.
        bindLevelScript(record(), assembled_.entry.size());
    }
    // A null bind also empties the thread table and clears scriptOwnsCamera, as
    // NullOrTinyEntryBindsNoScript checks, so no thread outlives this entry.
    ~BoundScript() { bindLevelScript(nullptr, 0); }
    BoundScript(const BoundScript&) = delete;
    BoundScript& operator=(const BoundScript&) = delete;

    ScriptRuntime* record() { return reinterpret_cast<ScriptRuntime*>(assembled_.entry.data()); }
    uint8_t* image() { return assembled_.entry.data() + kScriptRecordSize; }
    const testsupport::AssembledScript& assembled() const { return assembled_; }
    std::vector<uint8_t>& entry() { return assembled_.entry; }
    // The cell of a data name (plus index cells).
    int32_t cell(std::string_view dataName, int index = 0) {
        const uint8_t* img = image();
        const uint32_t dat = uint32_t(img[16]) | uint32_t(img[17]) << 8 |
                             uint32_t(img[18]) << 16 | uint32_t(img[19]) << 24;
        // This is the same header read as cellAtAddress, with the name's data address and 4 bytes
        // per index added.
        const uint8_t* p = img + dat + assembled_.dataAddress(dataName) + 4 * index;
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                       uint32_t(p[3]) << 24);
    }
    // The handle stored in native stub i.
    uint32_t nativeStub(int i) {
        const uint8_t* img = image();
        // The word at image offset 44 is the offset of the native stub table. Stubs are 24 bytes
        // apart, and each begins with the 32-bit handle that binding writes.
        const uint32_t natives = uint32_t(img[44]) | uint32_t(img[45]) << 8 |
                                 uint32_t(img[46]) << 16 | uint32_t(img[47]) << 24;
        const uint8_t* p = img + natives + 24 * i;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
               uint32_t(p[3]) << 24;
    }
    // Points native stub i at a test handler (the handle is dropped with the stub's).
    void setNative(int i, ScriptNativeHandler handler) {
        uint8_t* img = image();
        const uint32_t natives = uint32_t(img[44]) | uint32_t(img[45]) << 8 |
                                 uint32_t(img[46]) << 16 | uint32_t(img[47]) << 24;
        uint8_t* p = img + natives + 24 * i;
        // The stub's first field is registered as holding the handler, with the ScriptNative kind,
        // and the handle is stored in that field.
        const PointerHandle h =
            registerField(p, reinterpret_cast<const void*>(handler), HandleKind::ScriptNative);
        // The field and its handle are kept so the registration can be erased when the holder
        // ends.
        handles_.push_back({p, h});
    }

private:
    testsupport::AssembledScript assembled_;
    // This member is declared after assembled_, so it is destroyed after ~BoundScript unbinds the
    // script but before the entry's bytes go. Each kept handle is therefore erased while its field
    // still exists.
    struct HandleList : std::vector<std::pair<const uint8_t*, PointerHandle>> {
        ~HandleList() {
            for (const auto& [field, h] : *this)
                pointerHandleMap().eraseKeptHandle(field, h, HandleKind::ScriptNative);
        }
    } handles_;
};
