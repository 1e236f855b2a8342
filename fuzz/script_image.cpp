// Fuzz target: a "script.scr" entry bound as the level script (header checks, compact
// expansion, the code walk, native binding), then each of its first publics run once.
#include "script/action_string.h"
#include "script/script_threads.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> entry(data, data + size);
    if (entry.empty()) entry.push_back(0);
    auto* record = reinterpret_cast<ScriptRuntime*>(entry.data());
    bindLevelScript(record, size);
    if (currentScript) {
        bindLevelScript(record, size);  // a second binding changes nothing
        scriptJumpBudget = 20000;
        static const char* const kNames[] = {"preStart", "start", "f", "main", "!start"};
        for (const char* name : kNames) runActionNow(name);
        int32_t result = 0;
        scriptExec(record, &result, -1, 0, nullptr);
        scriptJumpBudget = -1;
    }
    bindLevelScript(nullptr, 0);
    deferredAction[0] = 0;
    return 0;
}
