#pragma once
// The camera: eye, world-to-camera matrix, the fixed projection and their products, rebuilt by
// every setCamera; the camera shake and its pad rumble.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

// Eye of the last camera set-up, shake included.
extern Vec3 cameraEye;
extern Angle16 cameraYaw;
extern Angle16 cameraPitch;
// World to camera, row vectors: p_camera = p x R + T.
extern Matrix43 cameraMatrix;
// Camera x and y scaled by 496; depths 4..3000 map to 0..1 after the division by depth.
extern const Matrix44 projectionMatrix;
// cameraMatrix x projection, and the copy its second consumer reads.
extern Matrix44 viewProjection;
extern Matrix44 viewProjectionCopy;
// The same product with the rotation rows scaled by 1/4 (quarter-unit world meshes).
extern Matrix44 quarterViewProjection;
// 600 units ahead of the view's eye along the view direction; set by "drawWorld".
extern Vec3 viewFocusPoint;
// Shake amplitude in world units; may run below 0, which stops the shake.
extern float cameraShake;

// rotation: three rows of three floats, or null to build it from yaw and pitch.
void setCamera(const Vec3& eye, Angle16 yaw, Angle16 pitch, const Matrix33* rotation);
// A world point through viewProjection: x', y' and the depth w (the screen point is x'/w, y'/w
// from the centre).
void transformByView(const Vec3& point, float& x, float& y, float& w);
void startCameraShake(float amount);
// The point of the 640 x 480 virtual screen (x from the centred 640 frame) seen on the
// horizontal plane at `height`, through the eye of the last camera set-up; false when the
// ray through it does not meet the plane ahead of the eye.
bool screenPointOnPlane(float x, float y, float height, Vec3* out);
// Level teardown: the shake stops, the path search queue and the world animation slots empty.
// The water drop countdown comes with its owner.
void resetWorldView();
