/*
 * Replaces the assert report routine with one that appends each report to a process-wide list
 * under a mutex, and puts the earlier routine back when the recorder is destroyed. The list and
 * the saved routine are file-level globals that every recorder shares.
 */
#include "tests/support/testing/assert_recorder.h"

#include "kot/system/assert.h"

#include <mutex>

namespace testsupport {
namespace {
std::mutex g_mutex;
std::vector<AssertReport> g_reports;
KOT::AssertReportRoutine g_previous = nullptr;

// A null expression or file is stored as an empty string. The message format and its arguments are
// ignored.
int record(const char* expression, const char* file, int line, const char*, va_list) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reports.push_back({expression ? expression : "", file ? file : "", line});
    return 0; // keep every site reporting, as the game's routine does
}
} // namespace

AssertRecorder::AssertRecorder() {
    // Cleared before the routine is installed, so reports left by an earlier recorder do not show.
    clear();
    g_previous = KOT::setAssertReportRoutine(record);
}

AssertRecorder::~AssertRecorder() { KOT::setAssertReportRoutine(g_previous); }

const std::vector<AssertReport>& AssertRecorder::reports() const { return g_reports; }

std::vector<std::string> AssertRecorder::expressions() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> out;
    for (auto& r : g_reports) out.push_back(r.expression);
    return out;
}

void AssertRecorder::clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reports.clear();
}

} // namespace testsupport
