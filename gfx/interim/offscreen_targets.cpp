// Interim: see the header.
#include "gfx/interim/offscreen_targets.h"

// Each of these is empty, so device creation makes nothing and keeps the window surfaces as
// targets.
void createQuadIndexBuffer(GlDevice*) {}
void fillQuadIndexBuffer(GlDevice*, uint32_t) {}
void addWindowFramebuffer(GlDevice*) {}
void createOffscreenTargets(GlDevice*, uint32_t, uint32_t, uint32_t, bool, uint32_t) {}
