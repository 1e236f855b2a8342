/*
 * Starts a private Xvfb server for each OwnDisplay and reads back what a process's largest
 * top-level window shows, as RGB. The constructor forks Xvfb, learns the display number it picks
 * through a pipe, and stores it as ":N". The destructor stops and reaps that server.
 * windowPictureOf opens any named display, finds windows whose _NET_WM_PID matches the pid, and
 * copies the biggest viewable one pixel by pixel.
 */
#include "tests/port/own_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A window listed by XQueryTree may be gone when it is read; such a window is passed over.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

OwnDisplay::OwnDisplay(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // dup2 gives descriptor 3 no close-on-exec flag, so it survives exec while both original
        // pipe ends close.
        dup2(fds[1], 3); // not close-on-exec: Xvfb writes the display number to it
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
        // Reached only when Xvfb cannot be run; the parent then reads end of file, and name_ stays
        // empty.
        _exit(127);
    }
    // Once the parent's write end is closed, read returns 0 as soon as the child exits, instead of
    // waiting out the poll bound.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb answers within a second or two; the bound only ends a hang.
    while (pid_ > 0 && poll(&p, 1, 30000) > 0) {
        char c = 0;
        // Xvfb ends the number with a newline; end of file or a read error also stops the loop,
        // keeping what was read.
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

OwnDisplay::~OwnDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool windowPictureOf(const std::string& displayName, pid_t pid, WindowPicture& out) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    // Passing True means the atom is not created; None means no client ever set a pid, so the
    // search is skipped.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0, parent = 0, *children = nullptr, best = 0;
    unsigned int count = 0;
    long bestArea = 0;
    if (pidAtom != None && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            XWindowAttributes a{};
            // Xlib returns format-32 property data as an array of long, hence the unsigned long
            // read.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success &&
                value && items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(value)) == pid &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                long(a.width) * a.height > bestArea) {
                best = children[i];
                bestArea = long(a.width) * a.height;
            }
            if (value) XFree(value);
        }
        if (children) XFree(children);
    }
    bool taken = false;
    XWindowAttributes a{};
    if (best && XGetWindowAttributes(display, best, &a)) {
        // For a 4x3 window, rgb holds 36 bytes, and pixel (1,2) starts at byte (2*4+1)*3 = 27.
        if (XImage* image = XGetImage(display, best, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
            out.width = a.width;
            out.height = a.height;
            out.rgb.resize(size_t(a.width) * size_t(a.height) * 3);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const unsigned long px = XGetPixel(image, x, y);
                    uint8_t* o = &out.rgb[(size_t(y) * size_t(a.width) + size_t(x)) * 3];
                    o[0] = uint8_t(px >> 16), o[1] = uint8_t(px >> 8), o[2] = uint8_t(px);
                }
            XDestroyImage(image);
            taken = true;
        }
    }
    // Syncing first lets errors for still-queued requests reach ignoreXErrors before the previous
    // handler comes back.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return taken;
}
