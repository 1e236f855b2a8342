#pragma once
// Interim: the rotation the script camera commands keep, until they land; the "camera" task
// hands it to setCamera while the script owns the camera.
#include "engine/math/matrix.h"

extern Matrix33 scriptCameraRotation;
