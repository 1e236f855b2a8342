#include "script/action_trigger.h"

#include "objects/game_object.h"
#include "objects/membership.h"
#include "objects/name_table.h"
#include "script/action_string.h"

void triggerObjectsByName(const char* name, int on) {
    GameObject* found[kActionTriggerLimit];
    const int count = findObjectsByName(name, found, kActionTriggerLimit);
    // A trigger may delete a later target: hold them by reference and skip emptied ones.
    ObjectRef targets[kActionTriggerLimit];
    for (int i = 0; i < count; ++i) targets[i].set(found[i]);
    for (int i = 0; i < count; ++i)
        if (GameObject* target = targets[i].get()) target->trigger(on);
}
