/*
 * Keeps the script camera's rotation, which starts as the identity.
 */
#include "script/interim/script_camera.h"

Matrix33 scriptCameraRotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
