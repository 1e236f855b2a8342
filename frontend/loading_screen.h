#pragma once
// The loading-screen thread: draws the loading model of the language with sparks while the main
// thread loads a level, and fades out over 30 frames when asked to stop. The handshake words
// are atomics: the main thread stores the fade counter first, then the stop byte.
#include <atomic>
#include <cstdint>

// 0 run, 1 stop requested (main thread), 2 stopped (the thread's last act).
extern std::atomic<uint8_t> loadStopByte;
// 0 while the scene shows; 1 with the stop request, then one more per frame up to 30.
extern std::atomic<int32_t> loadFadeFrames;
// Frames the thread has drawn since its start (inspection).
extern std::atomic<int32_t> loadingFramesDrawn;
// Frames drawn after the stop request, counted by the thread (inspection).
extern std::atomic<int32_t> loadingFadeFramesDrawn;

// Starts the thread (closing the previous handle first); sets loadingScreenActive.
void startLoadingScreen();
// Stop handshake: fade counter 1, stop byte 1, then 1 ms sleeps until the thread answers 2.
// Nothing when no thread runs. Clears loadingScreenActive.
void stopLoadingScreen();
// The thread routine.
uint32_t loadingScreenThread(void* unused);
// Closes the last thread handle (after a stop; tests and teardown).
void closeLoadingScreenThread();
