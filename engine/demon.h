#pragma once
// The cooperative tasks ("demons"): routines without arguments run once per frame in
// priority order. Tasks may add and remove tasks, themselves included, during a pass; the
// run cursor keeps the pass from skipping or repeating a row. Main thread only.
#include <cstdint>

using DemonRoutine = void (*)();

struct Demon {
    DemonRoutine routine;
    int32_t priority; // lower runs first
    const char* name; // for identification only
};

inline constexpr int kDemonCapacity = 32;
// Tasks of this priority or more run in the draw pass, the others in the logic pass.
inline constexpr int32_t kDrawPassPriority = 20;

struct DemonTable {
    Demon rows[kDemonCapacity];
    int32_t count;
    int32_t cursor; // the row being run by the current pass
};

extern DemonTable demonTable;

// Adds a task after every task of lower or equal priority. A routine already present keeps
// its first priority and name. A 33rd task is refused with an assertion report.
void addDemon(DemonRoutine routine, int32_t priority, const char* name);
// Removes a task; an absent routine is ignored.
void removeDemon(DemonRoutine routine);
// Runs every task of priority >= 20 (draw pass) or < 20 (logic pass) in table order.
void runDrawPass();
void runLogicPass();
