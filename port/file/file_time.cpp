/*
 * Splits the 100-ns count into whole seconds for localtime_r and a remainder for the milliseconds.
 */
#include "port/file/file_time.h"

#include <cstring>
#include <ctime>

namespace WINEMU {

int32_t fileTimeToLocalTime(uint64_t time, CalendarTime* calendar) {
    if (!calendar) return 0;
    std::memset(calendar, 0, sizeof *calendar);
    const time_t seconds = time_t(time / 10000000u);
    struct tm local;
    if (!localtime_r(&seconds, &local)) return 0;
    calendar->year = uint16_t(local.tm_year + 1900);
    calendar->month = uint16_t(local.tm_mon + 1);
    calendar->dayOfWeek = uint16_t(local.tm_wday);
    calendar->day = uint16_t(local.tm_mday);
    calendar->hour = uint16_t(local.tm_hour);
    calendar->minute = uint16_t(local.tm_min);
    calendar->second = uint16_t(local.tm_sec);
    // For example, time 12345678 gives 1 second and a remainder of 2345678, so millisecond is 234.
    calendar->millisecond = uint16_t((time % 10000000u) / 10000u);
    return 1;
}

} // namespace WINEMU
