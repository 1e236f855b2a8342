#pragma once
// The renderer's side of the world block's device work: mesh buffers made like the models'
// and list images decoded from their streams and uploaded through the texture cache.

// Installs the world's device hooks (done by initRenderer).
void installWorldDeviceHooks();
