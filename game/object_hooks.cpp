// The object model's calls up into the class families, the renderer and the view.
#include "game/object_hooks.h"

#include "creatures/eldrith.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_tasks.h"
#include "render/scene_light.h"
#include "render/view.h"
#include "render/view_frustum.h"

// Points the object model's hooks at the game: the factory's row and zap calls, the scene light
// setter, a cull that packs the six bounds into a CullBox, and an eye height that reads the camera
// eye on each call.
void installObjectHooks() {
    objectFactoryHooks.registerRows = registerLevelObjectRows;
    objectFactoryHooks.addZapPoint = addZapPoint;
    setSceneLightHook = setSceneLight;
    objectViewHooks.cullBox = [](float minX, float maxX, float minY, float maxY, float minZ,
                                 float maxZ, int mask) {
        return cullBox(CullBox{minX, maxX, minY, maxY, minZ, maxZ}, mask);
    };
    objectViewHooks.eyeHeight = [] { return cameraEye.z; };
}
