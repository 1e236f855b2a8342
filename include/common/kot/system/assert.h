#pragma once
// Assertion sites report once through one hook and then carry on: no check stops the game.
#include <cstdarg>

namespace KOT {

// The report routine gets what the site passed; its result becomes the site's report word.
using AssertReportRoutine = int (*)(const char* expression, const char* file, int line,
                                    const char* format, va_list args);

int assertFailed(const char* expression, const char* file, int line, const char* format, ...);

// Replaces the report routine; returns the previous one. The default reports nothing.
AssertReportRoutine setAssertReportRoutine(AssertReportRoutine routine);

} // namespace KOT

// A site whose report word is non-zero stays silent; the default routine returns 0, so every
// failure reaches the hook.
#define KOT_ASSERT_TEXT(cond, text)                                                          \
    do {                                                                                     \
        static int kotAssertReportWord_ = 0;                                                 \
        if (!(cond) && kotAssertReportWord_ == 0)                                            \
            kotAssertReportWord_ = ::KOT::assertFailed(text, __FILE__, __LINE__, nullptr);   \
    } while (0)
#define KOT_ASSERT(cond) KOT_ASSERT_TEXT(cond, #cond)
