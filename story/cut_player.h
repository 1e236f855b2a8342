#pragma once
// The state of the cut scene that plays, and the steps of its playback (cut_setup.cpp,
// cut_playback.cpp, cut_camera.cpp). Main thread only.
#include "audio/clip_index.h"
#include "engine/math/angle16.h"
#include "engine/math/vector.h"
#include "objects/membership.h"
#include "story/cut_item.h"

#include <cstdint>
#include <memory>
#include <vector>

// One actor of the playing cut: the object the row made or claimed, held by a weak
// reference (an actor deleted during the cut leaves it empty).
struct CutActor {
    CutActorRow row;
    ObjectRef object;
};

struct CutPlayer {
    const uint8_t* itemData = nullptr; // the lump entry (identity only: never written)
    CutItem item;                      // the checked copy
    int32_t flags = 0;                 // the item's flags, with kCutLetterbox added by the set-up
    std::vector<CutEvent> events;      // this play's list, camera keys included
    std::unique_ptr<CutActor[]> actors;
    int32_t actorCount = 0;
    int32_t nextEvent = 0;
    int32_t frameCount = 1;
    bool setUpDone = false;
    bool skipping = false;

    // Subtitles: the "_cut" text entry and the offset of the current record in it.
    const uint8_t* subtitles = nullptr;
    size_t subtitlesSize = 0;
    int32_t subtitleEntry = -1; // -1: no line
    int32_t subtitleWait = 2;   // 2 before the first line, 1 hidden, 0 shown

    // Voice and music on the stream channels.
    ClipIndexView clipIndex;
    int32_t voicePosition = 0;
    int32_t musicPosition = 0;
    int32_t voiceStartedEvent = 0; // the highest event number that started a voice clip
    int32_t voiceStart = 0;        // channel 1's position when that clip was released
    int32_t lastVoicePosition = 0;
    float lipSyncStep = 0.0f;
    ObjectRef talking;
    int32_t talkWaitFrames = 0;    // frames a talking event has waited for its voice

    // The cut camera.
    Vec3 cameraPosition{0, 0, 0};
    Angle16 cameraYaw = 0;
    Angle16 cameraPitch = 0;
    float lastCameraCut = 0.0f;
};

extern CutPlayer cutPlayer;

void setupCutScene();
// One step of the cut clock at time t (seconds); gives the time the camera is evaluated at.
float advanceCutEvents(float t);
void runCutEvent(const CutEvent& event);
// Sets the cut camera from its tracks at time t; may set cutBlackFrames.
void updateCutCamera(float t);
// The view takes the cut camera (eye and rotation).
void applyCutCameraView();
// The object of actor i, or null.
class GameObject;
GameObject* cutActorObject(int32_t index);
