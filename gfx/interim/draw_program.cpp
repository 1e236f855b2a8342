#include "gfx/interim/draw_program.h"

#include "gfx/gl_device.h"

// Interim: no program linking yet; the caller's program is used as bound.
bool selectDrawProgram(GlDevice* d, DrawProgram& out) {
    out = {};
    for (uint32_t i = 0; i < uint32_t(kTextureStages); ++i)
        if (d->stages[i].texture) out.samplerKinds |= 1u << (2 * i);
    return d->cache.program != 0 || d->cache.pipelineBound;
}
