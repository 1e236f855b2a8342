#include "gfx/interim/texture_release.h"

// Interim: textures have no device objects yet, so there is nothing to delete.
void deleteDeviceTexture(TextureHeader*, int) {}
