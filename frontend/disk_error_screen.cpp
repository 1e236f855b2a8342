#include "frontend/disk_error_screen.h"

#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/render_lock.h"
#include "engine/text_table.h"
#include "play/front_end_state.h"
#include "frontend/message_box.h"
#include "play/play_state.h"
#include "port/running_flag.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "port/winemu/windows_thread.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kBucket = 7;
constexpr int32_t kDrawerParkWaitMs = 2000;

std::atomic<int32_t> exitClaimed{0};
std::atomic<int32_t> drawerRunning{0};
std::atomic<int32_t> drawerParked{0};

// The thread that set up video pumps the events; without a main thread record, this one.
bool onEventThread() {
    const MainThread* main = MainThread::s_pInstance;
    return !main || KOT::currentThread() == main;
}

[[noreturn]] void parkForever() {
    for (;;) WINEMU::Sleep(1000);
}

// The first thread here ends the process; any other waits for it. The exit skips the exit
// handlers: they tear down the OpenGL libraries while the render thread may still be inside a
// frame (the screen can interrupt the loading screen between a present and its hand-off, so
// the render thread cannot be stopped cleanly). Nothing is left to write by then.
[[noreturn]] void endWithFailure() {
    if (exitClaimed.exchange(1) != 0) parkForever();
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

void queueDiskErrorScreen() {
    const uint8_t* font = modalScreenFont();
    queueTextBegin(font, kBucket, 1, 0x801E6464u);
    selectTextFont(font);
    const int32_t height =
        drawWrappedCentredText16(320, 200, lookupText("diskErrorMessage"), 460, -100, 580, 21);
    queueTextEnd();
    queueWindowFrame(82, 192, 476, height + 21, kBucket, 0x80808080u,
                     frontEndActive ? "frontend.lmp" : nullptr, 0, 0);
}

void runDiskErrorScreen() {
    const bool pumping = onEventThread();
    if (!pumping) drawerRunning.store(1);
    for (;;) {
        if (pumping) pumpEvents();
        if (!runningFlag) {
            if (pumping) endWithFailure();
            // The pumping thread ends the process once this one stands still.
            drawerParked.store(1);
            parkForever();
        }
        {
            RenderLockScope lock;
            beginFrame();
            queueDiskErrorScreen();
            endFrame(0);
        }
        ++gameTick;
    }
}

void waitAfterDiscError() {
    for (;;) {
        pumpEvents();
        if (!runningFlag) {
            for (int32_t waited = 0; drawerRunning.load() && !drawerParked.load() && waited < kDrawerParkWaitMs;
                 ++waited)
                WINEMU::Sleep(1);
            endWithFailure();
        }
        WINEMU::Sleep(1);
    }
}
