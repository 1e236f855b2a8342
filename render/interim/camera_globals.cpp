#include "render/interim/camera_globals.h"

Vec3 cameraPosition = {0, 0, 0};
CameraRotation cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
