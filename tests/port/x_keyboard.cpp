/*
 * Opens its own connection to an X display and sends fake key and pointer events through the XTest
 * extension, flushing each one so the server gets it at once. The connection lives as long as the
 * object.
 */
#include "tests/port/x_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

XKeyboard::XKeyboard(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    display_ = d;
    int event = 0, error = 0, major = 0, minor = 0;
    // If the display failed to open, xtest_ stays false, so key and movePointer refuse before
    // touching a null display.
    xtest_ = d && XTestQueryExtension(d, &event, &error, &major, &minor);
}

XKeyboard::~XKeyboard() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool XKeyboard::ready() const { return xtest_; }

bool XKeyboard::key(const char* name, bool down) {
    Display* d = static_cast<Display*>(display_);
    if (!xtest_) return false;
    const KeySym sym = XStringToKeysym(name);
    // A name Xlib does not know, or a keysym with no key on this keyboard, ends up as code 0,
    // which is reported as false.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XFlush(d);
    return true;
}

bool XKeyboard::tap(const char* name, int holdMs) {
    if (!key(name, true)) return false;
    if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    return key(name, false);
}

bool XKeyboard::movePointer(int x, int y) {
    Display* d = static_cast<Display*>(display_);
    if (!xtest_) return false;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
    return true;
}

bool XKeyboard::dropFocus() {
    Display* d = static_cast<Display*>(display_);
    if (!d) return false;
    XSetInputFocus(d, None, RevertToNone, CurrentTime);
    // XSync waits until the server has handled the focus change, so a key sent next cannot reach
    // the old focus.
    XSync(d, False);
    return true;
}
