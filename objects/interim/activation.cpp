// Interim: activation by distance from the view focus point.
#include "objects/interim/activation.h"

#include "camera/camera.h"
#include "objects/game_object.h"
#include "objects/object_tasks.h"

int updateActivation(GameObject* object, int active, int radius) {
    const float reach = static_cast<float>(radius * radius);
    // The comparison is strict, so an object lying exactly at the radius counts as inactive.
    const int now = reach > vecDistSq(object->position, viewFocusPoint) ? 1 : 0;
    // Any non-zero active counts as 1. When the state is unchanged, nothing is rescheduled.
    if (now == (active != 0 ? 1 : 0)) return now;
    if (now)
        scheduleEveryFrame(object);
    else
        object->scheduleEvery60th();
    return now;
}
