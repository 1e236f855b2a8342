#pragma once
// The save browser: the one screen through which the player picks where to save, what to
// load, which save to continue or import from and where to export a hero. The running
// operation calls it once per frame until it returns a choice. It may first offer the
// storage devices, lists the device's saves five rows at a time with a sliding selection
// bar, shows the highlighted save's details, asks before overwriting, loading over a running
// game or deleting, refuses saves the game cannot use and deletes saves; by pad, keys or
// mouse. Main thread only.
#include <cstdint>

// Returned by saveBrowser.
inline constexpr int32_t kBrowserRunning = 0;
inline constexpr int32_t kBrowserChosen = 1;
inline constexpr int32_t kBrowserCancelled = -1;
inline constexpr int32_t kBrowserDeleteFailed = -2;

// One frame. title: drawn at the top; chooseDevice: offer the devices first; deviceFlags:
// kListHardDisk, kListMemoryUnits. On kBrowserChosen the selected device and slot are set.
int32_t saveBrowser(const char16_t* title, int32_t chooseDevice, int32_t deviceFlags);

// The browser's steps.
enum BrowserStep : int32_t {
    kBrowseStart = 0,
    kBrowseDevices = 1,
    kBrowseDeviceChoice = 2,
    kBrowseScanStart = 3,
    kBrowseScan = 4,
    kBrowseList = 5,
    kBrowseConfirmOverwrite = 6,
    kBrowseConfirmLoad = 7,
    kBrowseNoMorvan = 8,
    kBrowseWrongHeroCount = 9,
    kBrowseNeedController = 10,
    kBrowseNewSave = 11,
    kBrowseBack = 12,
    kBrowseConfirmDelete = 13,
    kBrowseRedraw = 14,
    kBrowseTooMany = 15,
    kBrowseChosen = 16,
    kBrowseDeleteFailedEnd = 17,
    kBrowseCancelled = 18,
    kBrowseDeleteError = 19,
};

// The list rows: five visible, 16 high from y 145, clickable from x 50 to 572.
inline constexpr int32_t kBrowserVisibleRows = 5;
inline constexpr int32_t kBrowserRowTop = 145;
inline constexpr int32_t kBrowserRowHeight = 16;
inline constexpr int32_t kBrowserRowLeft = 50;
inline constexpr int32_t kBrowserRowRight = 572;

// The scroll arrows: the up arrow's corner; the down arrow stands below it.
inline constexpr int32_t kBrowserArrowX = 590;
inline constexpr int32_t kBrowserArrowY = 172;

// The buttons of a frame: newly pressed, and pressed or repeating.
struct BrowserButtons {
    uint32_t pressed;
    uint32_t repeat;
};

// Moves the cursor by the up and down bits (only while the bar stands still) and slides the
// bar toward its row; returns the slide progress.
float stepBrowserCursor(int32_t rowCount, bool allowDown, uint32_t buttons);
// The browser's move sound.
void playBrowseSound();

struct SaveBrowserState {
    int32_t step;
    int32_t lastStep;
    int32_t highlightedDevice;
    int32_t scrollTop;
    int32_t cursorRow; // 0..4 within the visible rows
    int32_t targetRow;
    int32_t targetScrollTop;
    float slide;          // 0..1 while the selection bar moves
    int32_t selectedSlot; // scrollTop + cursorRow; the save count for the new-save row
    int32_t deleting;
    int64_t unitWaitStart;   // ms: the memory-unit loading box
    int32_t exportCountdown; // frames; 60 when a new save is chosen
    int32_t cameThroughDevices;
};
extern SaveBrowserState saveBrowserState;
