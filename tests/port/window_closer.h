#pragma once
// Closing another program's window the way a window manager's close button does. Apart from
// the tests that use it: Xlib's macros do not mix with gtest's headers.
#include <sys/types.h>

// Sends WM_DELETE_WINDOW to the top-level windows of process `pid` on the display. False when
// the process has no window there.
bool closeWindowsOf(pid_t pid);
