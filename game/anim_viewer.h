#pragma once
// The animation viewer, a developer tool: one model lump on an empty stage, its animations
// picked and blended, model parts hidden, variants toggled, the camera orbited, and the sound
// events of an animation edited (which sample plays at which frame, with which volume, pitch,
// randomness and delay) in private copies that are never written back. Four tasks inside an
// ordinary play loop: "animInput" (1), "animCamera" (2), "animFrame" (10), "animMenuDraw"
// (100). The game main starts it when the first pad holds exactly 0x630 before the main menu.
// Main thread only.
#include <cstdint>

// Starts (or restarts, after a lump was chosen) the viewer: mode 2 takes the lump name from
// argv[1] as "./<name>" when it is a plain lump name, else "orb.lmp".
void startAnimationViewer(int32_t mode, char** argv);
// Lets go of the viewer's private copies and lights (the end of its play loop, tests).
void stopAnimationViewer();

void animInput();
void animCamera();
void animFrame();
void animMenuDraw();

// A list menu of the viewer: the selected row, the row names (null-terminated), and optional
// values shown "%s:%d" and changed with left and right.
struct ViewerMenu {
    int32_t selected;
    const char* const* items;
    int32_t* const* values;
};
// Draws the menu and moves its selection and values by the first pad's repeat bits.
void drawViewerMenu(ViewerMenu& menu);

// One sound event as the viewer copies it (the clip's 28-byte row).
struct ViewerEvent {
    int32_t time; // frames; kViewerEventEnd ends a table
    int16_t sound; // private sample row, -1 none, -k-1 the special names
    int8_t randomGroup, pitch, randomPitch, volume, randomVolume, randomDelay;
};
inline constexpr int32_t kViewerEventEnd = 0x7FFFFFFF;
// A private copy holds at most this many bytes, the end marker included.
inline constexpr int32_t kViewerEventBytes = 14000;
inline constexpr int32_t kViewerEventRows = kViewerEventBytes / 28;
inline constexpr int32_t kViewerNameSlots = 1024;
inline constexpr int32_t kViewerNameBytes = 80;

// Sorts events by time (insertion sort, stable) up to the end marker or count.
void sortSoundEvents(ViewerEvent* events, int32_t count);

// What the viewer shows now (tests).
struct ViewerState {
    int32_t page;
    int32_t reloadCountdown;
    int32_t startFlash;
    float zoom;
    int16_t yaw, pitch;
    uint32_t variantMask;
    int32_t modelCount, animationCount, nameCount;
    int32_t selectedAnimation, selectedPart;
    int32_t editMode;
    char title[48];
};
const ViewerState& viewerState();
// The visible flag of model row i (rows from 1 are the other models).
bool viewerPartVisible(int32_t row);
// The part mask the model is drawn with.
uint64_t viewerPartMask();
// The private events of animation a (count without the end marker), null for none.
ViewerEvent* viewerEvents(int32_t animation, int32_t* count);
// The private sample row's name of animation a, null for none.
const char* viewerSampleName(int32_t animation, int32_t row);
// Sets the zoom (tests).
void setViewerZoom(float zoom);
// Runs the editor's menu actions on the selected animation (tests): "new", "copy", "paste".
void viewerEditorAction(const char* item);
// Binds event e of animation a to a collected sample name (the sound chooser).
void viewerChooseSample(int32_t animation, int32_t event, const char* name);
