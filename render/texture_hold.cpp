/*
 * Defines the upload hold, starting at zero so uploads run from the start.
 */
#include "render/texture_hold.h"

uint8_t textureUploadHold = 0;
