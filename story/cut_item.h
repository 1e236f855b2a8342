#pragma once
// ".cut" items: a cut scene's flags, its time-ordered events (camera keys, commands and actor
// events), its actor rows and the names of its subtitle block, voice clip and music clip.
// The item is data: readCutItem checks it whole and copies what a play needs; nothing ever
// writes the lump entry.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int32_t kCutHeaderSize = 156;
inline constexpr int32_t kCutEventSize = 20;
inline constexpr int32_t kCutActorSize = 44;
inline constexpr int32_t kCutNameSize = 40;
inline constexpr int32_t kCutClassNameSize = 20;
// Events later than an hour are refused: the skip runs the clock up to the last one.
inline constexpr float kCutLongestTime = 3600.0f;
// Camera events a set-up adds at the start and at the end.
inline constexpr int32_t kCutAddedCameraEvents = 3;

enum CutItemFlags : int32_t {
    kCutPrepared = 0x01,      // the list already holds the added camera events
    kCutStartCamera = 0x02,   // three camera keys from the game camera at time 0
    kCutEndCamera = 0x04,     // three keys back to the game camera 2 s after the last event
    kCutHideOthers = 0x08,    // every creature that is no actor is hidden and held
    kCutLetterbox = 0x10,     // the bottom bar grows while subtitles show
};

// CutEvent::kind: an actor index (0 or more), or one of these.
inline constexpr int16_t kCutCameraKey = -100;
inline constexpr int16_t kCutCommand = -99;

// Tracks of the camera keys.
enum CutCameraTrack : int16_t {
    kTrackPosition = 0,
    kTrackYaw = 1,
    kTrackPitch = 2,
    kTrackLookAt = 3,
    kTrackCorner = 4,
    kTrackCut = 5,
    kTrackFarClip = 6,
};

enum CutCommandType : int16_t {
    kCutNextLine = 0,
    kCutHideLine = 1,
    kCutStartVoice = 2,
    kCutWaitVoice = 3,
    kCutStartMusic = 7,
};

enum CutActorEventType : int16_t {
    kActorWalk = 0,
    kActorTarget = 1,
    kActorAnimate = 2,
    kActorTriggerOn = 3,
    kActorTriggerOff = 4,
    kActorHide = 7,
};

// An animation event's c selecting the clip by the hash in a.
inline constexpr int32_t kCutClipByHash = 0xBADFEED;
// An animation event's b: the talking form.
inline constexpr int32_t kCutTalkBlend = 4;

struct CutEvent {
    float time; // seconds from the start of the cut
    int16_t kind;
    int16_t type;
    int32_t a, b, c;
};

struct CutActorRow {
    char className[kCutClassNameSize]; // terminated
    Vec3 position;
    Angle16 heading;
    uint8_t aiSerial;
    uint8_t create; // 1 create the actor, else claim the nearest object
};

struct CutItem {
    int32_t flags = 0;
    std::vector<CutEvent> events; // as stored (a prepared item's list includes its camera keys)
    std::vector<CutActorRow> actors;
    char subtitleBlock[kCutNameSize] = {};
    char voiceClip[kCutNameSize] = {};
    char musicClip[kCutNameSize] = {};
    int32_t lightScale = 10; // tenths; a stored 0 reads as 10
};

// Reads an item of `size` bytes. False, with the reason in *problem, when a table lies outside
// the item, a count is negative, a name runs past its field, an event time is not finite or
// beyond an hour, an actor's position is not finite, or a prepared item's list is too short
// for its camera events.
bool readCutItem(const uint8_t* data, size_t size, CutItem& out, const char** problem);

// The events one play runs: the stored list, with three start keys in front and three end
// keys behind it (unless the item is prepared: then the list holds them already), the start
// keys at time 0 and the end keys 2 s after the last other event, all from the given view.
void completeCutEvents(const CutItem& item, const Vec3& eye, Angle16 yaw, Angle16 pitch,
                       std::vector<CutEvent>& out);
