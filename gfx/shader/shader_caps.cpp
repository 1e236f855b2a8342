/*
 * Copies the device's capability flags and driver values into a ShaderCaps, and points its
 * attribute table at the state cache's slot locations.
 */
#include "gfx/shader/shader_caps.h"

#include "gfx/gl_device.h"

static_assert(kCapabilityCount == kShaderCapCount);

ShaderCaps shaderCapsOf(GlDevice* d) {
    ShaderCaps caps;
    if (!d) return caps;
    caps.flags = d->caps;
    caps.fragmentSubPrecision = int32_t(d->fragmentSubPrecision);
    caps.driverVersion = d->driverVersion;
    caps.sampleCount = int32_t(d->sampleCount);
    caps.attributeLocations =
        AttributeLocationTable{&d->cache.attributes[0].location, sizeof(VertexAttributeSlot)};
    return caps;
}
