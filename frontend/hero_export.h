#pragma once
// Hero export (the load/save task's kLoadSaveExport): the running game written as a save file onto
// a memory unit chosen in the save browser (memory units only). On this platform memory units are
// listed but never usable, so a player can only back out; the flow is whole nonetheless and commits
// the file as a save does (new folder, temporary file, read-back, rename, flushes, then the
// overwritten export removed), so no failure loses the old export. Main thread only.
#include <cstdint>

// The export's start: refused (false) unless the task is idle and the export cool-down is 0;
// pushes a pause.
bool requestHeroExport(int32_t player);
// kLoadSaveExport, one call per frame.
void exportHero();

// The export's steps.
enum ExportStep : int32_t {
    kExportPrepare = 0,
    kExportWrite = 1,
    kExportWait = 4,
    kExportDone = 5,
    kExportError = 9,
    kExportBrowseAgain = 10,
};
inline constexpr int32_t kExportCooldownFrames = 15;
