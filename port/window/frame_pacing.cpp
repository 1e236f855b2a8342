/*
 * Paces frames to the window's refresh rate: framePeriodFor turns a rate into a period in
 * microseconds, nextFrameWake moves the window's stored deadline on against the current time, and
 * waitFramePeriod sleeps until the wake point it returns, then stamps the frame time.
 */
#include "port/time/port_time.h"
#include "port/window/platform_window.h"

#include <thread>

int64_t framePeriodFor(int32_t refreshRate) {
    if (refreshRate <= 0) return 0;
    // Rounds to the nearest microsecond: 60 gives (1000000 + 30) / 60 = 16667.
    return (1000000 + refreshRate / 2) / refreshRate;
}

std::optional<std::chrono::steady_clock::time_point> nextFrameWake(
    int64_t periodMicroseconds, std::chrono::steady_clock::time_point& deadline,
    std::chrono::steady_clock::time_point now) {
    if (periodMicroseconds <= 0) return std::nullopt;
    const std::chrono::microseconds period(periodMicroseconds);
    if (now >= deadline) {
        deadline = now + period;
        return std::nullopt;
    }
    const auto wake = deadline;
    deadline += period;
    return wake;
}

int64_t waitFramePeriod(PlatformWindow& window) {
    const auto now = std::chrono::steady_clock::now();
    if (auto wake = nextFrameWake(window.framePeriod, window.frameDeadline, now))
        std::this_thread::sleep_until(*wake);
    window.lastFrameTime = portMicroseconds();
    return window.lastFrameTime;
}
