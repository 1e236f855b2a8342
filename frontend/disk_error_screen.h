#pragma once
// The disk error screen that an unrecoverable disc read shows forever: "diskErrorMessage" in a
// window frame, frame after frame, until the program is closed; a quit then ends the process
// with status 1 (a failed read is never a success). It runs on the thread that hit the error:
// the main thread, or the loading-screen thread while the main thread waits. Exactly one
// thread ends the process: the one that pumps the events.

// Never returns.
[[noreturn]] void runDiskErrorScreen();
// The main thread's wait while the loading-screen thread shows the screen. Never returns.
[[noreturn]] void waitAfterDiscError();
// One frame's items of the screen (queued on the draw list).
void queueDiskErrorScreen();
