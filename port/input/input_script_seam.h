#pragma once
// The krux program's input script (a test seam): when KRUX_INPUT_SCRIPT names a file, its
// lines (port/input/input_script.h) are played through the event pump as real SDL events and
// virtual controllers, one script frame per pump. Each "wait <milestone>" line holds the lines
// after it until the program reports that milestone; their frames count from that moment. The
// lines before it not played by then are dropped, except that what they let go (keys, mouse
// and pad buttons) is let go at once.
// When KRUX_INPUT_SCRIPT_STOP_AT is set, a "say" text that begins with it stops the program
// (SIGSTOP) right after it is reported, until its watcher continues it (SIGCONT).
// Main thread only.
#include <cstdint>

// Reads the script the variable names. Without the variable: true, nothing plays. A file that
// cannot be read or a bad line: a message on stderr and false (start-up stops).
bool loadInputScriptFromEnvironment();
// From the event pump, before it drains SDL's queue: the events of the current frame.
void playInputScriptFrame();
// Prints "krux: <text>" on stderr (the program's milestones); a script waiting for a milestone
// that the text contains starts its next part.
void reportMilestone(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether a script was loaded (a test run: the program logs more, e.g. missing texts).
bool inputScriptLoaded();
// Drops the script (tests; the controllers it attached are detached).
void endInputScript();
