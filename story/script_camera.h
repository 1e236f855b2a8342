#pragma once
// The script camera: the state of a camera move set by setCameraSpline, setCameraSplineT or
// setTalkTarget and advanced one step per call of moveCameraOnSpline or moveTalkTarget. The
// commands themselves are native commands (script/native_commands.h). Main thread only.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"

struct ScriptCameraMove {
    Vec3 startPoint;     // P0
    Vec3 startTangent;   // T0
    Vec3 endPoint;       // P1 (the talk shot's target point)
    Vec3 endTangent;     // T1
    Vec3 lookTarget;
    Vec3 startDirection; // the view direction when the move was set
    Vec3 side;           // the last side vector of a spline step (kept when the view is vertical)
    Angle16 startYaw, endYaw, startPitch, endPitch;
    float t;             // 0 at the start, 1 at the end
};

// Survives until the next set command; a new game starts from zeros.
extern ScriptCameraMove scriptCameraMove;
