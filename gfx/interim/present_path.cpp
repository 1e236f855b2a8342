#include "gfx/interim/present_path.h"

#include "gfx/gl_device.h"

// Interim: records the binding only; no framebuffers exist yet.
void bindRenderTargets(GlDevice* device, TextureHeader* colour, TextureHeader* depth) {
    device->currentColour = colour;
    device->currentDepth = depth;
}

// Interim: no off-screen targets exist yet.
void presentBlitOffscreen(GlDevice*, uint32_t) {}

// Interim: no framebuffer cache yet.
void forgetCurrentFramebuffer(void*) {}
