#pragma once
// Flags of the story that every folder reads: whether a cut scene plays, who drives the
// camera, and the rotation the story hands the view. The cut scene player (story/) and the
// script camera commands write them. Main thread only.
#include "engine/math/matrix.h"

#include <cstdint>

// Non-zero while a cut scene plays.
extern uint8_t cutScenePlaying;
// 1 lets the keyboard's skip binding act as pad bit 0x2000 (cut scenes, logos, act movies).
extern uint8_t cutSceneInput;
// Extra height of the bottom letterbox bar of a letterboxed cut scene (32 or 47), else 0.
extern int32_t letterboxExtra;
// Set while a cut scene's camera drives the view (a cut keeps it apart from the script's hold).
extern uint8_t cutCameraActive;
// Set while a script drives the camera; every script binding clears it.
extern int32_t scriptOwnsCamera;
// The rotation given to the view while a script or a cut scene drives the camera.
extern Matrix33 scriptCameraRotation;

// A script or a cut scene drives the camera: the "camera" task hands the view over.
inline bool storyOwnsCamera() { return scriptOwnsCamera != 0 || cutCameraActive != 0; }

// Level teardown ends a cut scene that still plays (its lump and actors go with the level);
// the cut scene player installs it. Null does nothing.
extern void (*abandonCutSceneHook)();
