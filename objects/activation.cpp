// Activation near the view: objects close to the point the camera looks at run every frame,
// the others once in sixty frames from a slow bucket.
#include "render/view.h"
#include "objects/game_object.h"
#include "objects/object_tasks.h"

bool GameObject::updateActivation(GameObject* object, bool wasActive, int radius) {
    // The radius is squared as a whole number, then compared as a float.
    const float reach = float(int64_t(radius) * int64_t(radius));
    const bool active = reach > vecDistSq(object->position, viewFocusPoint);
    if (active == wasActive) return active;
    if (active)
        scheduleEveryFrame(object);
    else
        object->scheduleEvery60th();
    return active;
}
