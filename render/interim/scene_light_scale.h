#pragma once
// Interim: the scene-light colour scaling that creature draws make around a model (the
// frozen look), until the lit world lands. It does nothing.

// Scales the scene light's drawing colours by the factors.
void scaleSceneLightColours(float red, float green, float blue);
