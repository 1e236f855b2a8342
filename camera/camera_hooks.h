#pragma once
// Calls from the camera up into the HUD and the save flows: installed by the game's start-up
// (installCameraHooks, game/), so the camera code includes nothing above it. Absent hooks do
// nothing.
#include <cstdint>

struct CameraHooks {
    // Shows the player's "no camera" indicator for that many frames (0 hides it).
    void (*showNoCameraHint)(int32_t player, int32_t frames) = nullptr;
    // The death countdown ran out: the death menu starts for the player the save flows serve.
    void (*startDeathMenu)() = nullptr;
};
extern CameraHooks cameraHooks;
