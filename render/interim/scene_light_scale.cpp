// Interim: scene-light colour scaling does nothing yet.
#include "render/interim/scene_light_scale.h"

void scaleSceneLightColours(float, float, float) {}
