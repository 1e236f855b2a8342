// Fuzz target: arbitrary code cells run as a public function of a small script with data,
// strings, natives and a second public, under an instruction budget. The first input byte
// chooses the argument count.
#include "script/action_string.h"
#include "script/script_threads.h"
#include "tests/support/script_assembler.h"

#include "kot/system/bytes.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int argCount = data[0] % 5;
    std::string source = R"(
        native getv
        native setv
        native addv
        native print
        native callScript
        native getTimer
        native setTimer
        native getRand
        data cells 1 2 3 4 5 6 7 8
        packed packedText "karneDead"
        string plainText "other"
        stacksize 512
        public other
        PROC
        CONST.pri 1
        RETN
        public f
    )";
    for (size_t i = 1; i + 4 <= size; i += 4)
        source += ".cell " + std::to_string(int32_t(KOT::loadU32LE(data + i))) + "\n";
    testsupport::AssembledScript script = testsupport::assembleScript(source);
    if (!script.ok()) return 0;
    auto* record = reinterpret_cast<ScriptRuntime*>(script.entry.data());
    bindLevelScript(record, script.entry.size());
    scriptJumpBudget = 20000;
    const int32_t args[4] = {0, script.dataAddress("packedText"), -1, 0x7FFFFFFF};
    int32_t result = 0;
    scriptExec(record, &result, script.publicIndex("f"), argCount, args);
    startScriptThread("f");
    scriptDemon();
    scriptJumpBudget = -1;
    bindLevelScript(nullptr, 0);
    deferredAction[0] = 0;
    return 0;
}
