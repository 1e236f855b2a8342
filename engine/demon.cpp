/*
 * Keeps a fixed table of tasks sorted by priority and runs it in two passes split at
 * kDrawPassPriority. addDemon and removeDemon move the shared cursor along with the rows they
 * shift.
 */
#include "engine/demon.h"

#include "kot/system/assert.h"

DemonTable demonTable;

void addDemon(DemonRoutine routine, int32_t priority, const char* name) {
    DemonTable& t = demonTable;
    for (int32_t i = 0; i < t.count; ++i)
        if (t.rows[i].routine == routine) return;
    KOT_ASSERT_TEXT(t.count < kDemonCapacity, "demon table full");
    if (t.count >= kDemonCapacity) return;
    int32_t at = 0;
    while (at < t.count && t.rows[at].priority <= priority) ++at;
    for (int32_t i = t.count; i > at; --i) t.rows[i] = t.rows[i - 1];
    t.rows[at] = Demon{routine, priority, name};
    // A row inserted at or before the running task pushes that task down one row. Moving the
    // cursor with it keeps the new row from running until the next pass.
    if (at <= t.cursor) ++t.cursor;
    ++t.count;
}

void removeDemon(DemonRoutine routine) {
    DemonTable& t = demonTable;
    int32_t at = 0;
    while (at < t.count && t.rows[at].routine != routine) ++at;
    if (at == t.count) return;
    // When a task removes itself, the cursor steps back so that the loop's increment lands on the
    // row that slid into its place.
    if (at <= t.cursor) --t.cursor;
    for (int32_t i = at; i + 1 < t.count; ++i) t.rows[i] = t.rows[i + 1];
    --t.count;
    t.rows[t.count] = Demon{};
}

namespace {
void runPass(bool drawPass) {
    DemonTable& t = demonTable;
    for (t.cursor = 0; t.cursor < t.count; ++t.cursor) {
        const Demon& d = t.rows[t.cursor];
        if ((d.priority >= kDrawPassPriority) == drawPass) d.routine();
    }
}
} // namespace

void runDrawPass() { runPass(true); }
void runLogicPass() { runPass(false); }
