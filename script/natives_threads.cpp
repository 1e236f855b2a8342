// Commands on the script threads and the game variables.
#include "script/native_commands.h"

#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/script_strings.h"
#include "script/script_threads.h"

int32_t nativeCallScript(ScriptRuntime* record, const int32_t* params) {
    char action[kScriptStringBuffer];
    readScriptString(record, params[1], action);
    // A non-zero second argument queues the action as a new script thread and returns 0 at once.
    // Zero runs it immediately and returns runActionNow's result.
    if (params[2] != 0) {
        startScriptThread(action);
        return 0;
    }
    return runActionNow(action);
}

// Outside a thread (index -1) the thread commands read 0 and write nothing.
int32_t nativeGetScriptState(ScriptRuntime*, const int32_t*) {
    const ScriptThread* t = currentScriptThread();
    return t ? t->state : 0;
}

int32_t nativeCheckNewState(ScriptRuntime*, const int32_t*) {
    const ScriptThread* t = currentScriptThread();
    return t ? t->changed : 0;
}

int32_t nativeGetTimer(ScriptRuntime*, const int32_t*) {
    const ScriptThread* t = currentScriptThread();
    return t ? t->timer : 0;
}

int32_t nativeSetTimer(ScriptRuntime*, const int32_t* params) {
    // Outside a thread the timer value is dropped.
    if (ScriptThread* t = currentScriptThread()) t->timer = params[1];
    return 0;
}

int32_t nativeGetv(ScriptRuntime* record, const int32_t* params) {
    char name[kScriptStringBuffer];
    readScriptString(record, params[1], name);
    return getGameVar(name);
}

int32_t nativeSetv(ScriptRuntime* record, const int32_t* params) {
    char name[kScriptStringBuffer];
    readScriptString(record, params[1], name);
    setGameVar(name, params[2]);
    return 0;
}

int32_t nativeAddv(ScriptRuntime* record, const int32_t* params) {
    char name[kScriptStringBuffer];
    readScriptString(record, params[1], name);
    // The sum is done in unsigned arithmetic so overflow wraps: 2147483647 plus 1 gives
    // -2147483648. An unknown name reads 0 and its set is ignored, yet the sum is still returned,
    // so adding 5 to one returns 5.
    const int32_t v = int32_t(uint32_t(getGameVar(name)) + uint32_t(params[2]));
    setGameVar(name, v);
    return v;
}
