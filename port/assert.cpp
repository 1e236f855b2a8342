/*
 * Assertion failures go to one replaceable report routine, whose result assertFailed returns.
 * Until a routine is installed, reports are dropped and return 0.
 */
#include "kot/system/assert.h"

namespace KOT {
namespace {
int silentReport(const char*, const char*, int, const char*, va_list) { return 0; }
AssertReportRoutine g_reportRoutine = silentReport;
} // namespace

int assertFailed(const char* expression, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = g_reportRoutine(expression, file, line, format, args);
    va_end(args);
    return result;
}

AssertReportRoutine setAssertReportRoutine(AssertReportRoutine routine) {
    AssertReportRoutine previous = g_reportRoutine;
    // Null restores the silent default. The previous routine is returned so a caller can put it
    // back.
    g_reportRoutine = routine ? routine : silentReport;
    return previous;
}

} // namespace KOT
