#pragma once
// The cut scene player: an action string "=name" starts the ".cut" item name of the current
// level; the task "cutFrame" (priority 300) sets it up in its first frame, then runs its
// events on the cut clock, drives the view along its camera tracks, draws subtitles and the
// letterbox, lets the players skip, and at the end gives the world back and runs the deferred
// action. One cut scene plays at a time. Main thread only.
#include <cstddef>

// Points the "=" action string and the level teardown at the cut scene player (start-up).
void installCutScenePlayer();

// The cut scene start of "=name": checks the item (a refused item does not start and is
// reported once), takes a copy of what a play needs, sets the story flags and adds the task.
// Ignored while a cut scene plays.
void startCutSceneItem(const void* item, size_t size);

// The body of the task "cutFrame"; the settle loop after a level change also runs it.
void cutFrame();

// Level teardown while a cut scene plays: its actors, lump and task go; the story flags,
// the cut's voice and the view are given back without running the end's deferred action.
void abandonCutScene();
