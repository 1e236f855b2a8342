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

// Sparks over the loading model: a sweep front from x = -180 (model space) moving 10 units per
// frame and a chance factor growing by 0.004 per frame up to 0.4, drawn from their own
// generator (the main thread uses the shared one meanwhile).
struct LoadingSparks {
    uint32_t seed = 0x5EED;
    float front = -180.0f;
    float chance = 0.0f;
};
// A vertex of the loading model: position in 1/16 units and its weight.
struct LoadingVertex {
    int16_t x, y, z;
    float weight;
};
// The loading model's vertices (none by default; the game start-up installs the one below).
extern int32_t (*loadingModelVertices)(const uint8_t* model, const LoadingVertex** vertices);
// The vertices of a fixed-up model: positions and the first bone weight, converted once per
// model and kept until another model is asked for. 0 without a vertex buffer.
int32_t loadingVerticesOfModel(const uint8_t* model, const LoadingVertex** vertices);
// One frame of sparks: up to 900 of the first emitter, then up to 236 of the second, at
// randomly chosen vertices placed by the transform (rows x, y, z, then the translation).
// Returns the sparks emitted.
int32_t emitLoadingSparks(LoadingSparks& sparks, const LoadingVertex* vertices, int32_t count,
                          const float transform[12]);

// Starts a showing: the first start makes the thread, each later one wakes it (it waits
// between showings). Sets loadingScreenActive. While a showing runs, the frame state it
// touches is shared only under the render lock (the rule is written out at
// startLoadingScreen).
void startLoadingScreen();
// Stop handshake: fade counter 1, stop byte 1, then 1 ms sleeps until the thread answers 2.
// Nothing when no thread runs. Clears loadingScreenActive.
void stopLoadingScreen();
// The thread routine: one showing per start, until closed.
uint32_t loadingScreenThread(void* unused);
// Ends the thread and closes its handle (after a stop; tests and teardown).
void closeLoadingScreenThread();
