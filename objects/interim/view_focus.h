#pragma once
// Interim: the camera's view focus point until the camera tasks land.
#include "engine/math/vector.h"

// 600 units ahead of the view's eye along the view direction, set each frame by "drawWorld".
extern Vec3 viewFocusPoint;
