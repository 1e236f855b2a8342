#pragma once
// Starting a camera shake: the view's shake amplitude (render/view.h) and the rumble of the
// pads of the living heroes.

void startCameraShake(float amount);
