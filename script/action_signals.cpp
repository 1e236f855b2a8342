#include "script/action_signals.h"

#include "objects/game_object.h"
#include "objects/membership.h"
#include "script/action_string.h"
#include "script/script_threads.h"

#include <string>

int32_t activePlayer = 0;

void GameObject::runActions(int on) {
    // The search restarts for every k, so actions fire in list order whatever stands between.
    // An action may delete this object: the firing stops with it.
    ObjectRef self(this);
    for (int k = 0;; ++k) {
        if (self.get() != this) return;
        const char* value = findParam(params, "action", k);
        if (!value) return;
        currentThreadIndex = -1;
        if (on) {
            runActionString(currentScript, value);
        } else {
            // Built to the value's length: a long value keeps its "!" whatever it holds.
            const std::string off = std::string("!") + value;
            runActionString(currentScript, off.c_str());
        }
    }
}
