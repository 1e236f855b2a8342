#pragma once
// Interim stand-in for the camera globals until the renderer's camera provides them: the
// listener of positional sound.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

extern Vec3 cameraPosition;
// Camera rotation; its first column is the camera's right axis in world space.
extern Matrix33 cameraMatrix;
