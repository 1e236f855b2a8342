/*
 * Camera starts at the origin, unrotated: its right axis is world x.
 */
#include "render/interim/camera_globals.h"

Vec3 cameraPosition = {0, 0, 0};
Matrix33 cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
