#pragma once
// Interim: the per-frame input work of the hand-off, until the port's pad snapshots,
// virtual controllers and event pump land.
class PlatformWindow;

// The four pad snapshots, then every virtual controller's update.
void updatePadsForFrame();
// Drains SDL's queue; a size change goes to the window.
void pumpFrameEvents(PlatformWindow& window);
// Both axes of the input record's mouse scale.
void setInputMouseScale(float x, float y);
extern float interimMouseScale[2];
