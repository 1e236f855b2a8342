#pragma once
// File times (100-ns units since 1 January 1970) to local calendar time.
#include <cstdint>

namespace WINEMU {

struct CalendarTime {
    uint16_t year;
    uint16_t month;     // 1-12
    uint16_t dayOfWeek; // 0 Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t millisecond;
};

// 1 with the calendar filled; 0 (calendar zeroed) when the time has no local form.
int32_t fileTimeToLocalTime(uint64_t time, CalendarTime* calendar);

} // namespace WINEMU
