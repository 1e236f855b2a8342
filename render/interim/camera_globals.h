#pragma once
// Interim stand-in for the camera globals until the renderer's camera provides them: the
// listener of positional sound.
#include "engine/interim/vec3.h"

extern Vec3 cameraPosition;
// Camera rotation rows; the first column is the camera's right axis in world space.
struct CameraRotation {
    float m[3][3];
};
extern CameraRotation cameraMatrix;
