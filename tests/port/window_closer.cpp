#include "tests/port/window_closer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Other test programs open and close windows on the same Xvfb meanwhile: a window listed by
// XQueryTree may be gone when its property is read. Xlib's default handler would end this
// process over that BadWindow; the walk passes over such a window instead.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

bool closeWindowsOf(pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    bool sent = false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (pidAtom != None &&
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &value) == Success &&
                value && items == 1 && format == 32 &&
                pid_t(*reinterpret_cast<unsigned long*>(value)) == pid) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = long(deleteWindow);
                event.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0 || sent;
            }
            if (value) XFree(value);
        }
        if (children) XFree(children);
    }
    XSync(display, False); // errors of the walk arrive while the handler still ignores them
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return sent;
}
