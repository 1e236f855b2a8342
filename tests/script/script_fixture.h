#pragma once
// An assembled script held in memory and initialised on its own record, its handles dropped
// when the test ends.
#include "script/script_runtime.h"
#include "tests/support/script_assembler.h"

#include <gtest/gtest.h>

#include <string_view>

class LoadedScript {
public:
    explicit LoadedScript(std::string_view source, const testsupport::ScriptBuildOptions& o = {})
        : assembled_(testsupport::assembleScript(source, o)) {}
    ~LoadedScript() {
        if (!assembled_.entry.empty()) scriptReleaseHandles(record());
    }
    LoadedScript(const LoadedScript&) = delete;
    LoadedScript& operator=(const LoadedScript&) = delete;

    const testsupport::AssembledScript& assembled() const { return assembled_; }
    std::vector<uint8_t>& entry() { return assembled_.entry; }
    ScriptRuntime* record() { return reinterpret_cast<ScriptRuntime*>(assembled_.entry.data()); }
    uint8_t* image() { return assembled_.entry.data() + kScriptRecordSize; }
    size_t imageSize() const { return assembled_.entry.size() - kScriptRecordSize; }
    int32_t init() { return scriptInit(record(), image(), imageSize()); }
    int32_t publicIndex(std::string_view name) const { return assembled_.publicIndex(name); }
    // Runs a public function by name; the result starts at `start`.
    int32_t run(std::string_view name, int32_t* result, const std::vector<int32_t>& args = {}) {
        return scriptExec(record(), result, publicIndex(name), int32_t(args.size()), args.data());
    }
    int32_t cellAt(std::string_view dataName, int index = 0);
    int32_t cellAtAddress(int32_t address);

private:
    testsupport::AssembledScript assembled_;
};

inline int32_t LoadedScript::cellAtAddress(int32_t address) {
    const uint8_t* image = this->image();
    uint32_t dat = uint32_t(image[16]) | uint32_t(image[17]) << 8 | uint32_t(image[18]) << 16 |
                   uint32_t(image[19]) << 24;
    const uint8_t* p = image + dat + address;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

inline int32_t LoadedScript::cellAt(std::string_view dataName, int index) {
    return cellAtAddress(assembled_.dataAddress(dataName) + 4 * index);
}
