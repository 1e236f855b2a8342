#pragma once
// Seeded random input scripts for a soak of the krux program (the input script format of
// tests/support/input_script.h): a player's hands over minutes. Bursts of play press keys,
// mouse buttons and pad buttons, move the mouse and tilt the sticks in random rhythms (taps,
// holds, chords); between them the pause menu (by Escape or the pad's start), its options, the
// inventory and the automap are opened, browsed and left. The quit rows are never chosen: the
// pause menu opens on its first row and the script's moves stay above "menu_exittomenu"; every
// episode ends with taps of the pad's B (cancel in a menu, a spell in play), so a menu left open
// by a key the game did not take is closed before the next burst.
//
// Every `sayEvery` frames the script prints "krux: soak line L", L that line's own number in
// the script, so a watcher knows the program still plays and how far it came.
#include <cstdint>
#include <string>

namespace testsupport {

struct SoakScript {
    std::string text;
    int32_t frames = 0; // frames after the start milestone that the script covers
    int32_t lines = 0;
};

struct SoakScriptOptions {
    uint32_t seed = 1;
    int32_t frames = 3600;
    // The milestone the script waits for before its first line (empty: none).
    std::string startMilestone;
    int32_t sayEvery = 15;
    // The window the mouse moves in.
    int32_t width = 1280, height = 720;
};

// The same options give the same text.
SoakScript soakScript(const SoakScriptOptions& options);

// The line number of the last "krux: soak line L" in a program's stderr; 0 when there is none.
int32_t soakLineReached(const std::string& err);
// How many "krux: soak line" milestones the output holds.
int32_t soakSaysIn(const std::string& err);

} // namespace testsupport
