#pragma once
// The game camera: a follow controller that looks down on the heroes from behind, frames one
// or two of them, keeps off the level edges, turns on request and tilts away from walls; the
// all-heroes-dead countdown to the death menu; the settling reset after a level change; the
// four screen-edge planes that keep the heroes on screen; and the body of the task "camera"
// (priority 1). One camera per game: module variables.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#include <cstdint>

// The controller's own heading, tilt and basis. The renderer keeps the view's copies under
// the same names (render/view.h): they are what setCamera was last given, which differ
// while the script owns the camera.
namespace followCamera {
extern Angle16 cameraYaw;   // 0 looks along +y, 0x4000 along +x
extern Angle16 cameraPitch; // 10000..13000
// Rows from yaw and pitch; translation row always zero. Columns: R right, D screen-down,
// F view direction.
extern Matrix43 cameraMatrix;
} // namespace followCamera

inline constexpr Angle16 kCameraHomeYaw = Angle16(int16_t(-0x2000)); // 0xE000
inline constexpr int32_t kCameraPitchMin = 10000;
inline constexpr int32_t kCameraPitchMax = 13000;
inline constexpr int32_t kDeathCountdownFrames = 180;

extern Vec3 cameraPosition;         // the controller's eye
extern Vec3 cameraGoal;             // where the eye moves toward this frame
extern Angle16 cameraYawRef;        // the follow heading is clamped around it
extern Angle16 cameraPrevYaw;
extern Angle16 cameraTargetYaw;     // unsmoothed heading of the last step
extern float cameraTurnSpeed;       // -1..1
extern int32_t cameraAutoTurn;      // 0, -1, +1: turning back to 0xE000
extern float cameraBlend;           // 1 after the followed count changes, down by 1/120
extern int32_t cameraSnapFrames;    // steps that move without smoothing
extern float cameraFollowFactor;    // how strongly the last step followed; scales the tilt
extern float cameraHeightRef;       // the framed height
extern float cameraExtraDistance;   // added to the viewing distance of 400
extern float cameraPitchSpeed;      // Angle16 units per frame
extern uint8_t occlusionSamples[2][16];
extern int32_t occlusionCounter;
extern int16_t activeHeroCount;
extern int16_t prevActiveHeroCount;
extern int32_t lastActiveHero;
extern Vec3 heroTrack[2];
extern int32_t livingHeroCount;
extern int32_t lastLivingHero;
extern int32_t deathCountdown;

struct WorldBounds {
    float min[3];
    float max[3];
};
// The box of the level's world surfaces, set by the level loader.
extern WorldBounds worldBounds;

struct ScreenEdgePlane {
    Vec3 normal; // horizontal, pointing inward
    Vec3 point;
};
// Left, right, bottom and top: a position p is inside when (p - point) . normal >= 0.
extern ScreenEdgePlane screenEdgePlanes[4];

struct CameraRestore {
    int32_t pending;
    Angle16 yaw;
    Angle16 pitch;
};
// A heading and tilt for the next resetCamera (set by the save loader).
extern CameraRestore cameraRestore;

void buildCameraMatrix();
// One step of the follow camera on `position` (always cameraPosition). True when the followed
// point lies in an edge margin. `settling` only from resetCamera.
bool updateCameraController(Vec3& position, bool settling);
// One camera frame: living heroes and the death countdown, the controller, the occlusion
// sample and tilt, then setCamera.
void updateCameraAndDeath(bool settling);
// Resets the controller and runs 180 settling frames.
void resetCamera();
// The four screen-edge planes for a hero at `point`, from the view's side planes.
void updateViewPlanes(const Vec3& point);
// Task body "camera" (1).
void camera();
