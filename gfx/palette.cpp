#include "gfx/device.h"

#include "gfx/gl_device.h"
#include "gfx/resource.h"
#include "port/file/tables.h"

ResourceHeader* makePaletteResource(void* block) {
    auto* words = static_cast<uint32_t*>(block);
    auto* palette = static_cast<ResourceHeader*>(block);
    // Unlike the device's own objects, an empty stack is no fatal error here.
    const int32_t handle = gDevice ? takeFreeDeviceHandle(gDevice) : -1;
    words[0] = kResourcePalette | 1;
    words[1] = handle > 0 ? uint32_t(handle) : 0;
    words[2] = 0;
    if (handle > 0) setDeviceHandleObject(gDevice, uint32_t(handle), paletteEntries(palette));
    return palette;
}
