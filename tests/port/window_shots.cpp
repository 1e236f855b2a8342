/*
 * Scans the program's log for shot lines not yet handled, checks that the program is really
 * stopped, pictures the window for each name not seen before and sends SIGCONT so the program goes
 * on; it also writes a picture out as an RGB PNG.
 */
#include "tests/port/window_shots.h"

#include "tests/support/files.h"
#include "tests/support/png_builder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>

namespace kruxtest {

void WindowShots::take(pid_t pid, const std::string& err) {
    for (size_t at = err.find("krux: shot ", read_); at != std::string::npos; at = err.find("krux: shot ", read_)) {
        const size_t end = err.find('\n', at);
        if (end == std::string::npos) break;
        // The next search starts after this line. A line whose newline has not arrived yet stops
        // the scan and is found again on a later call.
        read_ = end;
        siginfo_t state{};
        if (waitid(P_PID, id_t(pid), &state, WSTOPPED | WEXITED | WNOWAIT) != 0 || state.si_code != CLD_STOPPED) {
            ADD_FAILURE() << "krux did not stop at " << err.substr(at, end - at);
            continue;
        }
        // 11 is the length of "krux: shot ", so the name runs from there to the newline.
        const std::string name = err.substr(at + 11, end - at - 11);
        bool known = false;
        for (const WindowShot& s : shots_) known = known || s.name == name;
        if (!known) {
            WindowShot shot;
            shot.name = name;
            EXPECT_TRUE(windowPictureOf(display_, pid, shot.window)) << name;
            shots_.push_back(std::move(shot));
        }
        kill(pid, SIGCONT);
    }
}

void keepWindowPicture(const std::filesystem::path& file, const WindowPicture& picture) {
    testsupport::keepRgbPicture(file, uint32_t(picture.width), uint32_t(picture.height), picture.rgb.data(), 3);
}

} // namespace kruxtest
