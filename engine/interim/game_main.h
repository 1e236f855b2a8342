#pragma once
// Interim game main until the game flow lands: pumps events, takes the four pad snapshots and
// clears and swaps the window on the main thread until runningFlag drops to 0. Returns 0.
int gameMain(int argc, char** argv);
